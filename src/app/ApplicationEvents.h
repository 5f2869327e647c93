#pragma once

class QGuiApplication;

namespace plenk {

class PlenkApp;
class PlenkAppDelegate;
class QuitCoordinator;

// Feeds the Qt application's events to the delegate and the quit coordinator: activation and
// deactivation, the session manager's request to save before logout, and a quit that bypassed
// the coordinator.
void connectApplicationEvents(QGuiApplication &application, PlenkAppDelegate &delegate, QuitCoordinator &quit);

// Everything the application's life needs once the composition root exists, in order: the
// events above, SIGTERM and SIGINT, the shutdown inhibitor, then the delegate's launch over the
// application's notification centre. Call before the event loop starts.
void startApplicationLife(QGuiApplication &application, const PlenkApp &plenkApp);

} // namespace plenk
