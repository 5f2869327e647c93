#include "app/ApplicationEvents.h"
#include "app/PlenkApp.h"
#include "app/QuitCoordinator.h"
#include "app/SingleInstance.h"
#include "app/StartupWarmUp.h"
#include "app/TerminationSignalWatcher.h"
#include "app/views/AppWindows.h"

#include "platform/AppPaths.h"
#include "platform/ApplicationId.h"
#include "platform/UserDefaults.h"

#include "ui/views/PlenkStyle.h"

#include <QApplication>
#include <QPixmapCache>
#include <QThreadPool>

int main(int argc, char *argv[])
{
    // Before anything is built: a SIGTERM or SIGINT in the first moments waits for the event loop
    // and goes through the quit path instead of killing Plenk mid-way.
    plenk::TerminationSignalWatcher::installHandlers();
    QApplication app(argc, argv);
    const plenk::StartupWarmUp warmUp;
    QApplication::setStyle(new plenk::ui::PlenkStyle);
    QApplication::setApplicationName(QStringLiteral("plenk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plenk"));
    QApplication::setDesktopFileName(plenk::platform::applicationId);
    // The main window decides what closing it means (it quits while no tray icon exists).
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's raster engine hands every larger fill to the global thread pool in slices, one thread
    // per core, and waits for them: a large repaint woke every core several times over. Plenk's own
    // work runs on pools of its own, so one helper thread is plenty here.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Qt's shared pixmap cache sweeps itself on a timer half a minute after each use, which woke a
    // hidden, idle Plenk. Our views paint themselves and keep the few images they reuse; the
    // stock controls drawn by the style are cheap to draw afresh.
    QPixmapCache::setCacheLimit(0);

    const auto paths = plenk::platform::AppPaths::fromEnvironment();
    plenk::SingleInstance instance(paths.runtimeDir);
    if (!instance.claim())
        return 0;

    // The settings are nobody else's business, whatever the umask.
    plenk::platform::ensurePrivateFolder(paths.configDir);
    // Every long-lived service exists before the first window.
    const plenk::PlenkApp plenkApp(plenk::platform::UserDefaults::open(paths.defaultsDatabase()), paths);

    // Every way out, the Quit command and closing the last window included, goes through the
    // quit coordinator.
    plenk::AppWindows windows(plenkApp.store(), [&plenkApp] { plenkApp.quitCoordinator().requestQuit(); });
    windows.connectDelegate(plenkApp.delegate());
    plenk::startApplicationLife(app, plenkApp);
    instance.setActivationHandler([&windows] { windows.presentMainWindow(); });
    windows.start();
    return QApplication::exec();
}
