// Renders the utility drawer with a photo chosen and after saving a JPEG copy, on the window
// background, for the documentation: drawer-screenshot <output folder>. Run it on a real display
// (under Xvfb with QT_QPA_PLATFORM=xcb) so the fonts are the desktop's. The file dialogs are
// answered at once with a generated photo and a destination in a temporary folder.

#include "utilities/views/UtilityDrawerModule.h"

#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"
#include "utilities/UtilityImageController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace plenk;

// Both overrides call done before they return, so a click that asks for a file already has its
// answer when click() comes back. What is left to wait for is the reading or writing that follows.
class ImmediatePresenter final : public UtilityFilePresenter {
public:
    ImmediatePresenter(QString source, QString destination)
        : m_source(std::move(source))
        , m_destination(std::move(destination))
    {
    }
    void chooseImage(QWidget *, std::function<void(std::optional<QUrl>)> done) override
    {
        done(QUrl::fromLocalFile(m_source));
    }
    void chooseDestination(
        QWidget *, const QString &name, UtilityImageFormat, std::function<void(std::optional<QUrl>)> done) override
    {
        // Keeps the name the module suggested and changes only the folder, so the saved panel
        // shows a realistic file name.
        done(QUrl::fromLocalFile(QDir(m_destination).filePath(name)));
    }

private:
    QString m_source;
    QString m_destination;
};

// A small evening landscape, so the preview shows something worth resizing.
bool writePhoto(const QString &path)
{
    // A new QImage holds undefined pixels; the sky's fillRect below covers the whole rectangle, so
    // no separate fill is needed.
    QImage photo(2400, 1600, QImage::Format_RGB32);
    QPainter painter(&photo);
    // The gradient ends at y 1100, where the hills begin at the left edge; below that the last
    // colour simply carries on. The stop at 0.7 falls at y 770.
    QLinearGradient sky(0, 0, 0, 1100);
    sky.setColorAt(0, QColor(u"#2d3a63"_qs));
    sky.setColorAt(0.7, QColor(u"#e58a5a"_qs));
    sky.setColorAt(1, QColor(u"#f4c27a"_qs));
    painter.fillRect(photo.rect(), sky);
    QRadialGradient sun(QPointF(1500, 1000), 220);
    sun.setColorAt(0, QColor(255, 236, 180));
    // Alpha 0 at the rim lets the disc fade into the sky instead of ending in a hard edge.
    sun.setColorAt(1, QColor(255, 200, 120, 0));
    painter.setBrush(sun);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(1500, 1000), 220, 220);
    painter.setBrush(QColor(u"#3b4a3f"_qs));
    painter.drawPolygon(QPolygonF(
        {{0, 1100}, {500, 760}, {900, 1000}, {1400, 700}, {2000, 1050}, {2400, 880}, {2400, 1600}, {0, 1600}}));
    painter.fillRect(QRectF(0, 1250, 2400, 350), QColor(u"#24384a"_qs));
    painter.end();
    return photo.save(path, "JPEG", 90);
}

// Handles events until done() holds, or gives up with false after ten seconds. The condition is
// tested before the time, so one that already holds returns true without handling an event.
template<typename Done> bool waitUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(10000))
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool render(SpacePreset space, const QDir &folder)
{
    // Declared first, so the folder with the photo and the saved copy is removed last, after the
    // window and the controller are gone.
    QTemporaryDir files;
    const QString source = files.filePath(u"Lake at dusk.jpg"_qs);
    if (!writePhoto(source))
        return false;
    auto defaults = platform::UserDefaults::inMemory();
    QStringList calls;
    SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    UtilityImageController controller;

    // The window comes after the controller and the sound service because locals are destroyed in
    // reverse: it takes the module, its child, down while both still exist.
    PlenkBackground window;
    ui::Environment environment;
    environment.setPalette(PlenkPalette::forSpace(space));
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *module = new UtilityDrawerModule(
        controller, sound, [] {}, std::make_unique<ImmediatePresenter>(source, files.path()), &window);
    layout->addWidget(module);
    window.resize(860, 1700);
    window.show();

    // Down to the last panel shown, once the layouts have settled.
    const auto shot = [&](const QString &name, const QString &lastPanel) {
        // Always runs the full 300 ms, as there is no single condition that tells when the layouts
        // are done.
        QElapsedTimer settle;
        settle.start();
        while (!settle.hasExpired(300))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        const QWidget *last = module->findChild<QWidget *>(lastPanel);
        if (!last)
            return false;
        // The panel's lower edge in window coordinates plus 32, the layout's bottom margin, but
        // never past the window: an edge at 1200 gives 1232, one at 1690 gives 1700 rather than
        // 1722.
        const int bottom = std::min(window.height(), last->mapTo(&window, QPoint(0, last->height())).y() + 32);
        const QString path = folder.filePath(u"drawer-"_qs + name + u'-' + rawValue(space) + QStringLiteral(".png"));
        return window.grab(QRect(0, 0, window.width(), bottom)).save(path);
    };

    module->findChild<QAbstractButton *>(u"utility.choose"_qs)->click();
    // Both halves are needed: before the read starts the controller may be idle with nothing
    // selected.
    if (!waitUntil([&] { return controller.selected().has_value() && !controller.isBusy(); }))
        return false;
    // A copy for sharing: JPEG at the large size.
    auto *format = module->findChild<QComboBox *>(u"utility.format"_qs);
    auto *size = module->findChild<QComboBox *>(u"utility.resizeMode"_qs);
    if (!format || !size)
        return false;
    format->setCurrentIndex(format->findText(u"JPEG"_qs));
    // Changing the index from code does not emit activated, which Qt keeps for a user's choice, so
    // it is sent by hand for the module to store the option.
    Q_EMIT format->activated(format->currentIndex());
    size->setCurrentIndex(2);
    Q_EMIT size->activated(2);
    if (!shot(u"chosen"_qs, u"utility.outputPanel"_qs))
        return false;

    module->findChild<QAbstractButton *>(u"utility.export"_qs)->click();
    // The export has to be finished before the second picture, whose last panel is the one for the
    // saved copy.
    if (!waitUntil([&] { return controller.lastExport().has_value() && !controller.isBusy(); }))
        return false;
    return shot(u"saved"_qs, u"utility.success"_qs);
}

} // namespace

// The first palette that fails ends the run with exit code 1, so a calling script can tell that
// the pictures are incomplete.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    for (const SpacePreset space : {SpacePreset::morningCafe, SpacePreset::midnightDesk}) {
        if (!render(space, folder))
            return 1;
    }
    return 0;
}
