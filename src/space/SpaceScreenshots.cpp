// Renders each Space's backdrop, drawn and illustrated, with its atmosphere, as the living scene
// shows it: plenk-space-screenshots <output folder> [resources folder].

#include "space/SpaceIllustration.h"
#include "space/SpaceSceneDrawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

// Returns 2 when the output folder is not given, 1 at the first picture that can't be written,
// leaving the rest undone, and 0 once all of them are saved.
int main(int argc, char **argv)
{
    // QGuiApplication picks its platform plugin while it is constructed, so this default has to be
    // in the environment first. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: plenk-space-screenshots <output folder> [resources folder]\n", stderr);
        return 2;
    }
    const QString output = arguments.at(1);
    QDir().mkpath(output);
    const plenk::platform::ResourceBundle bundle = arguments.size() > 2
        ? plenk::platform::ResourceBundle(arguments.at(2))
        : plenk::platform::ResourceBundle::main();
    const plenk::SpaceIllustrations illustrated(bundle);
    const plenk::SpaceIllustrations drawn {plenk::platform::ResourceBundle(QString())};
    const QSize size(900, 340);
    for (const plenk::SpacePreset space : plenk::allSpacePresets) {
        for (const auto &[kind, illustrations] :
            {std::pair {QStringLiteral("drawn"), &drawn}, std::pair {QStringLiteral("illustrated"), &illustrated}}) {
            QImage image(size, QImage::Format_RGB32);
            // A new QImage holds uninitialised pixels, so it is filled before anything is drawn
            // over it.
            image.fill(Qt::black);
            QPainter painter(&image);
            plenk::drawSpaceSceneDrawing(painter, space, QSizeF(size), *illustrations);
            plenk::drawSpaceAtmosphere(
                painter, space, QSizeF(size), 7.5, false, illustrations->layout(space, QSizeF(size)));
            painter.end();
            // Two files come out for each Space. With the folder "out" and a raw value of
            // "stillwater" they are out/space-stillwater-drawn.png and
            // out/space-stillwater-illustrated.png.
            const QString path = output + u"/space-" + plenk::rawValue(space) + u'-' + kind + u".png";
            if (!image.save(path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
