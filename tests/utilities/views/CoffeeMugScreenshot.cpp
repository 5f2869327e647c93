// Renders the coffee mug screen, running, on the window background in two palettes, for the
// documentation: coffee-screenshot <output folder>. Run it on a real display (under Xvfb with
// QT_QPA_PLATFORM=xcb) so the fonts and icon theme are the desktop's.

#include "utilities/views/CoffeeMugModule.h"

#include "sound/RecordingSoundBackend.h"
#include "utilities/FakeKeepAwakeProvider.h"

#include "platform/UserDefaults.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/PlenkPalette.h"
#include "ui/views/PlenkBackground.h"
#include "utilities/KeepAwakeSession.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

namespace {

bool render(plenk::SpacePreset space, const QDir &folder)
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    QStringList calls;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
    double now = 1000;
    plenk::KeepAwakeSession session(
        plenk::KeepAwakeDuration::thirtyMinutes, std::make_unique<plenk::test::FakeKeepAwakeProvider>(),
        [&now] { return std::optional(now); }, [](plenk::KeepAwakeSound) {});
    (void)session.start();
    now += 7 * 60 + 48; // a while into the half hour

    plenk::PlenkBackground window;
    plenk::ui::Environment environment;
    environment.setPalette(plenk::PlenkPalette::forSpace(space));
    environment.setKeepsRunningWhenClosed(true);
    environment.attachTo(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(32, 24, 32, 32);
    auto *module = new plenk::CoffeeMugModule(
        session, sound, [] {}, &window);
    layout->addWidget(module);
    window.resize(860, 1000);
    window.show();
    QApplication::processEvents();
    const QWidget *note = module->findChild<QWidget *>(QStringLiteral("coffee.trayNote"));
    const int bottom = note->mapTo(&window, QPoint(0, note->height())).y() + 32;
    const QString path = folder.filePath(QStringLiteral("coffee-") + plenk::rawValue(space) + QStringLiteral(".png"));
    return window.grab(QRect(0, 0, window.width(), bottom)).save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    for (const plenk::SpacePreset space : {plenk::SpacePreset::morningCafe, plenk::SpacePreset::midnightDesk}) {
        if (!render(space, folder))
            return 1;
    }
    return 0;
}
