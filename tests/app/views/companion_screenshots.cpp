// Draws the tray companion idle, busy (Focus and the coffee mug running) and with the welcome
// still due, into PNG files for people to look at. Not a test: run it by hand with the output
// folder as its argument.
#include "app/StoreFixture.h"

#include "app/views/MenuCompanionView.h"
#include "ui/Environment.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace plenk;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    enum class State { idle, busy, welcome };
    struct Shot {
        const char *name;
        State state;
        SpacePreset space;
    };
    const Shot shots[] = {
        {"companion-idle-morningCafe", State::idle, SpacePreset::morningCafe},
        {"companion-busy-midnightDesk", State::busy, SpacePreset::midnightDesk},
        {"companion-welcome-morningCafe", State::welcome, SpacePreset::morningCafe},
    };
    for (const Shot &shot : shots) {
        StoreFixture fixture({}, shot.state != State::welcome);
        PlenkStore &store = *fixture.store;
        store.selectSpace(shot.space);
        if (shot.state == State::busy) {
            fixture.focus->start();
            fixture.clock.continuous += 7 * 60 + 12;
            (void)store.coffee().start();
        }
        MenuCompanionView view(store, nullptr, {});
        view.environment().setReduceMotion(true); // no fades half way
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return 1;
        QTest::qWait(200);
        const QString path = folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        if (!view.grab().save(path))
            return 1;
    }
    return 0;
}
