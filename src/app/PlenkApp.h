#pragma once

#include "app/AppServices.h"
#include "focus/notifications/NotificationCentre.h"

#include <QtGlobal>

#include <memory>

namespace plenk::platform {
class UserDefaults;
struct AppPaths;
} // namespace plenk::platform

namespace plenk {

class NotificationCentre;
class PlenkAppDelegate;
class PlenkStore;
class QuitCoordinator;

// The composition root: builds every long-lived service in start-up order, before any window
// exists, and hands them to the store. Windows and the application delegate are built on top.
class PlenkApp final {
    Q_DISABLE_COPY_MOVE(PlenkApp)
public:
    static constexpr double focusDuration = 1500.0;
    static constexpr double welcomePreviewDuration = 6.0;

    // Every service that reads or writes settings is given `defaults`; the Focus snapshot lives
    // under `paths.dataRoot`.
    // Sound plays through the audio engine from the application's resources.
    PlenkApp(std::unique_ptr<platform::UserDefaults> defaults, const platform::AppPaths &paths);
    // Sound goes to `soundBackend` instead (none: the audio engine).
    PlenkApp(std::unique_ptr<platform::UserDefaults> defaults, const platform::AppPaths &paths,
        std::unique_ptr<SoundBackend> soundBackend);
    ~PlenkApp();

    [[nodiscard]] PlenkStore &store() const { return *m_store; }
    // The desktop notification centre that the Focus alert goes through; its clicks and
    // arrivals are routed to the delegate at launch.
    [[nodiscard]] NotificationCentre &notificationCentre() const { return *m_notificationCentre; }
    // Holds the store and the coffee mug weakly; the window shell installs its hooks.
    [[nodiscard]] PlenkAppDelegate &delegate() const { return *m_delegate; }
    [[nodiscard]] QuitCoordinator &quitCoordinator() const { return *m_quitCoordinator; }

private:
    std::unique_ptr<SystemFocusClock> m_focusClock; // read by closures held inside the store
    std::unique_ptr<NotificationCentre> m_notificationCentre; // outlives the notifications inside the store
    std::unique_ptr<PlenkStore> m_store;
    std::unique_ptr<PlenkAppDelegate> m_delegate;
    std::unique_ptr<QuitCoordinator> m_quitCoordinator;
};

// How the application presents itself to the desktop's notification server.
[[nodiscard]] NotificationCentreOptions plenkNotificationCentreOptions();

// The closures the composition root hands to services.

// The notifications' time source: the sleep-inclusive reading of the Focus clock.
[[nodiscard]] double focusClockNow(const FocusClockReading &clock);
// The session's intents reach the notifications unless the same intent already succeeded;
// after a failed pass the same intent is passed on again.
void forwardFocusNotificationIntent(FocusNotifications *notifications, const FocusNotificationIntent &intent);
// The completion sound has voices of its own that ignore the interaction volume.
void playFocusSound(SoundService &sound, FocusCue cue);
void playKeepAwakeSound(SoundService &sound, KeepAwakeSound keepAwakeSound);

} // namespace plenk
