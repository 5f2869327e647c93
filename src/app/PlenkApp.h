#pragma once

#include "app/AppServices.h"

#include <QtGlobal>

#include <memory>

namespace plenk::platform {
class UserDefaults;
struct AppPaths;
} // namespace plenk::platform

namespace plenk {

class PlenkStore;

// The composition root: builds every long-lived service in start-up order, before any window
// exists, and hands them to the store. Windows and the application delegate are built on top.
class PlenkApp final {
    Q_DISABLE_COPY_MOVE(PlenkApp)
public:
    static constexpr double focusDuration = 1500.0;
    static constexpr double welcomePreviewDuration = 6.0;

    // Every service that reads or writes settings is given `defaults`; the Focus snapshot lives
    // under `paths.dataRoot`.
    PlenkApp(std::unique_ptr<platform::UserDefaults> defaults, const platform::AppPaths &paths);
    ~PlenkApp();

    [[nodiscard]] PlenkStore &store() const { return *m_store; }

private:
    std::unique_ptr<SystemFocusClock> m_focusClock; // read by closures held inside the store
    std::unique_ptr<PlenkStore> m_store;
};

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
