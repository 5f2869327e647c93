// Draws the main window in its wide and compact layouts, in two Spaces, into PNG files for
// people to look at. Not a test: run it by hand with the output folder as its argument.
#include "ShellFixture.h"

#include "app/DashboardNavigation.h"
#include "app/MainWindowScene.h"
#include "app/views/MainWindow.h"
#include "ui/AccessibilitySettings.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace plenk;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    struct Shot {
        const char *name;
        SpacePreset space;
        QSize size;
        bool drawerOpen;
        PlenkModule module;
    };
    const Shot shots[] = {
        {"shell-wide-morningCafe", SpacePreset::morningCafe, {1180, 850}, false, PlenkModule::home},
        {"shell-wide-midnightDesk", SpacePreset::midnightDesk, {1180, 850}, false, PlenkModule::focus},
        {"shell-compact-morningCafe", SpacePreset::morningCafe, {760, 720}, true, PlenkModule::system},
        {"shell-compact-midnightDesk", SpacePreset::midnightDesk, {760, 720}, false, PlenkModule::coffee},
    };
    for (const Shot &shot : shots) {
        ShellFixture fixture;
        PlenkStore &store = fixture.store();
        AccessibilitySettings accessibility;
        accessibility.setReduceMotion(true); // no fades half way
        MainWindowScene scene(store);
        MainWindow window(store, scene, accessibility, PlenkCommands::Actions {});
        store.selectSpace(shot.space);
        store.select(shot.module);
        window.resize(shot.size);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        if (shot.drawerOpen)
            store.navigation().toggle();
        QTest::qWait(300);
        const QString path = folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        if (!window.grab().save(path))
            return 1;
    }
    // The first launch: the welcome sheet over the window.
    ShellFixture fixture(false);
    AccessibilitySettings accessibility;
    MainWindowScene scene(fixture.store());
    MainWindow window(fixture.store(), scene, accessibility, PlenkCommands::Actions {});
    scene.presentDashboardOnce([&window] { window.show(); });
    if (!QTest::qWaitForWindowExposed(&window) || !window.welcomeSheet())
        return 1;
    QTest::qWait(300);
    if (!window.welcomeSheet()->grab().save(folder + QStringLiteral("/shell-welcome-morningCafe.png")))
        return 1;
    return 0;
}
