/*
 * Routes Qt's application signals to the delegate and the quit coordinator. The connections are
 * made before the delegate launches, so an activation change or logout request that arrives during
 * launch already has a handler. Each connection has its receiver as context and ends when that
 * object is destroyed.
 */
#include "app/ApplicationEvents.h"

#include "app/PlenkApp.h"
#include "app/PlenkAppDelegate.h"
#include "app/QuitCoordinator.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace plenk {

void connectApplicationEvents(QGuiApplication &application, PlenkAppDelegate &delegate, QuitCoordinator &quit)
{
    QObject::connect(
        &application, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            // Qt has several states besides active, such as inactive and hidden. Checking the
            // delegate's own flag as well means that moving between two of them does not resign
            // twice, once the delegate has recorded the first.
            if (active && !delegate.isApplicationActive())
                delegate.applicationDidBecomeActive();
            else if (!active && delegate.isApplicationActive())
                delegate.applicationDidResignActive();
        });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &quit, [&quit](QSessionManager &manager) {
        const bool interaction = manager.allowsInteraction();
        const bool proceed = quit.sessionEnding(interaction);
        if (!interaction)
            return;
        if (!proceed)
            manager.cancel();
        // Ends the interaction that allowsInteraction() opened, so the session manager can turn to
        // other applications; it follows cancel() because the answer must be given first.
        manager.release();
    });
    // Someone quit the event loop directly: the last words still run, once.
    QObject::connect(
        &application, &QCoreApplication::aboutToQuit, &delegate, &PlenkAppDelegate::applicationWillTerminate);
}

void startApplicationLife(QGuiApplication &application, const PlenkApp &plenkApp)
{
    connectApplicationEvents(application, plenkApp.delegate(), plenkApp.quitCoordinator());
    plenkApp.quitCoordinator().watchTerminationSignals();
    // Connecting to the system bus waits on it: the shutdown watch starts once the first window
    // is up.
    QuitCoordinator &quit = plenkApp.quitCoordinator();
    QMetaObject::invokeMethod(
        &quit, [&quit] { quit.watchShutdown(); }, Qt::QueuedConnection);
    plenkApp.delegate().launch(&plenkApp.notificationCentre());
}

} // namespace plenk
