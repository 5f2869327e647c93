#include "app/PlenkApp.h"
#include "app/SingleInstance.h"
#include "app/views/AppWindows.h"

#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plenk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plenk"));
    QApplication::setDesktopFileName(QStringLiteral("plenk"));
    // The main window decides what closing it means (it quits while no tray icon exists).
    QApplication::setQuitOnLastWindowClosed(false);

    const auto paths = plenk::platform::AppPaths::fromEnvironment();
    plenk::SingleInstance instance(paths.runtimeDir);
    if (!instance.claim())
        return 0;

    // Every long-lived service exists before the first window.
    const plenk::PlenkApp plenkApp(plenk::platform::UserDefaults::open(paths.defaultsDatabase()), paths);

    plenk::AppWindows windows(plenkApp.store());
    instance.setActivationHandler([&windows] { windows.presentMainWindow(); });
    windows.start();
    return QApplication::exec();
}
