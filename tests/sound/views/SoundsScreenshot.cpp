// Renders the Sounds screen and the top bar's sound controls on the window background in two
// palettes, for the documentation: sounds-screenshot <output folder>. Run it on a real display
// (under Xvfb with QT_QPA_PLATFORM=xcb) so the fonts and icon theme are the desktop's.

#include "sound/views/QuickSoundControls.h"
#include "sound/views/SoundsModule.h"

#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

bool render(plenk::SpacePreset space, const QDir &folder)
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    sound.selectSpace(space, false);
    // A mix of two layers, so both level variants show.
    sound.setLayer(
        space == plenk::SpacePreset::morningCafe ? plenk::AmbientTrack::rain : plenk::AmbientTrack::vinyl, true);
    sound.setLayerVolume(
        space == plenk::SpacePreset::morningCafe ? plenk::AmbientTrack::rain : plenk::AmbientTrack::vinyl, 0.45);

    plenk::PlenkBackground window;
    plenk::ui::Environment environment;
    environment.setPalette(plenk::PlenkPalette::forSpace(space));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    layout->setSpacing(24);
    auto *topBar = new QHBoxLayout;
    topBar->addStretch(1);
    auto *controls = new plenk::QuickSoundControls(
        sound, [] {}, &window);
    topBar->addWidget(controls);
    layout->addLayout(topBar);
    auto *module = new plenk::SoundsModule(
        sound, [] {}, {}, &window);
    layout->addWidget(module);

    // Laid out tall, then cut just below the last panel, as a scrolled module area would show it.
    window.resize(860, 2400);
    window.show();
    QApplication::processEvents();
    const QWidget *lastPanel = module->findChild<QWidget *>(QStringLiteral("sounds.cues"));
    const int bottom = lastPanel->mapTo(&window, QPoint(0, lastPanel->height())).y() + 24;

    const QString name = plenk::rawValue(space);
    const bool screen = window.grab(QRect(0, 0, window.width(), bottom))
                            .save(folder.filePath(QStringLiteral("sounds-%1.png").arg(name)));
    const bool bar = window.grab(controls->geometry().adjusted(-16, -12, 16, 12))
                         .save(folder.filePath(QStringLiteral("sounds-topbar-%1.png").arg(name)));
    return screen && bar;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: sounds-screenshot <output folder>\n";
        return 2;
    }
    const QDir folder(arguments.at(1));
    bool saved = true;
    for (const plenk::SpacePreset space : {plenk::SpacePreset::morningCafe, plenk::SpacePreset::midnightDesk})
        saved = render(space, folder) && saved;
    return saved ? 0 : 1;
}
