/*
 * Holds the state that callers of the Focus feature read, with setters that put most of it in
 * place directly. Clock samples reach the session through the function it is given, and intents
 * are plain values, one of which the notifications object keeps as the desired one. Hardly
 * anything is derived: the running and visible flags matter only to startTicker(), the decision
 * flag only to checkpoint(). The preferences, the session and the notifications are not linked, so
 * a caller must carry a changed setting from one to the other.
 */
#pragma once

#include "sound/InteractionSound.h"
#include "app/standins/StandInCallLog.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
struct AppPaths;
} // namespace plenk::platform

namespace plenk {

// Stand-ins for the Focus feature until it lands: the operations the store and the composition
// root call, with the state their guards read.

struct FocusClockSampleStandIn {
    double wallDate = 0.0; // seconds since 2001-01-01
    double continuousSeconds = 0.0; // sleep-inclusive
    // Empty in a default-made sample, which thereby differs from one whose boot is known.
    std::optional<QString> bootID;
};

// Reads the real clocks, so that the composition root's closures already work.
class SystemFocusClockStandIn final {
public:
    [[nodiscard]] FocusClockSampleStandIn sample() const;
};

// Carries a location and nothing more: it opens, reads and writes no file, and keeps the path as
// given, unchecked.
class FocusRecoveryFileStorageStandIn final {
public:
    explicit FocusRecoveryFileStorageStandIn(QString fileURL)
        : m_fileURL(std::move(fileURL))
    {
    }
    // The Focus folder under the application's data folder.
    [[nodiscard]] static QString defaultDirectory(const platform::AppPaths &paths);
    [[nodiscard]] QString fileURL() const { return m_fileURL; }

private:
    QString m_fileURL;
};

struct FocusNotificationIntentStandIn {
    enum class Kind { running, liveCompleted, cancel };
    // The default makes an untouched intent a cancellation, with an empty identifier and a
    // deadline of 0.
    Kind kind = Kind::cancel;
    QString identifier;
    double continuousDeadline = 0.0;

    [[nodiscard]] static FocusNotificationIntentStandIn cancel() { return {}; }

    // Compares kind, identifier and deadline exactly. A NaN deadline makes an intent unequal even
    // to its own copy.
    friend bool operator==(const FocusNotificationIntentStandIn &, const FocusNotificationIntentStandIn &) = default;
};

class FocusPreferencesStandIn final {
    Q_DISABLE_COPY_MOVE(FocusPreferencesStandIn)
public:
    // Reads both flags at once; writes a flag only when it changes.
    explicit FocusPreferencesStandIn(platform::UserDefaults &defaults);
    ~FocusPreferencesStandIn() = default;

    [[nodiscard]] bool completionSoundEnabled() const { return m_completionSoundEnabled; }
    void setCompletionSoundEnabled(bool enabled);
    [[nodiscard]] bool notificationsEnabled() const { return m_notificationsEnabled; }
    void setNotificationsEnabled(bool enabled);

private:
    // Held by reference, so the store must outlive this object.
    platform::UserDefaults &m_defaults;
    bool m_completionSoundEnabled = true;
    bool m_notificationsEnabled = false;
};

// The fields are independent of each other: switching notifications on or off, or calling
// scheduleSync(), leaves the desired intent, the last outcome and the revision as they were.
class FocusNotificationsStandIn final : public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(FocusNotificationsStandIn)
public:
    FocusNotificationsStandIn(bool isEnabled, std::function<double()> now);
    ~FocusNotificationsStandIn() = default;

    [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }
    [[nodiscard]] const FocusNotificationIntentStandIn &desired() const { return m_desired; }
    void setDesired(const FocusNotificationIntentStandIn &intent) { m_desired = intent; }
    [[nodiscard]] bool lastSucceeded() const { return m_lastSucceeded; }
    // Stands for the outcome of the last reconcile pass.
    void setLastSucceeded(bool succeeded) { m_lastSucceeded = succeeded; }
    [[nodiscard]] std::optional<QString> authorizationError() const { return m_authorizationError; }
    void setAuthorizationError(std::optional<QString> error) { m_authorizationError = std::move(error); }
    [[nodiscard]] quint64 authorizationRevision() const { return m_authorizationRevision; }
    // startAuthorizationTask() does not raise the revision; it moves only when set here.
    void setAuthorizationRevision(quint64 revision) { m_authorizationRevision = revision; }
    // Gives 0 when no time function was passed.
    [[nodiscard]] double now() const { return m_now ? m_now() : 0.0; }

    void scheduleSync();
    void startAuthorizationTask();

private:
    bool m_isEnabled = false;
    std::function<double()> m_now;
    FocusNotificationIntentStandIn m_desired;
    // True before any outcome is set, so a fresh object reads as having succeeded.
    bool m_lastSucceeded = true;
    std::optional<QString> m_authorizationError;
    quint64 m_authorizationRevision = 0;
};

// A fresh session is displayed but not running, so startTicker() makes no ticker until
// setRunning(true) has been called. Once hasTicker() is true, setRunning(false) and
// setDisplayVisible(false) do not change it; only cancelTicker() does.
class FocusSessionStandIn final : public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(FocusSessionStandIn)
public:
    FocusSessionStandIn(double duration, std::function<FocusClockSampleStandIn()> sampleClock,
        std::unique_ptr<FocusRecoveryFileStorageStandIn> storage,
        std::function<void(const FocusNotificationIntentStandIn &)> onNotificationIntent,
        std::function<void(InteractionSound)> onSound);
    ~FocusSessionStandIn() = default;

    // Records the call and restores nothing: the duration and the flags stay as they are.
    void restoreSavedSession();
    [[nodiscard]] FocusClockSampleStandIn sampleClock() const;
    void tick(const FocusClockSampleStandIn &sample);
    // Refused while a saved-session decision is pending.
    bool checkpoint(const std::optional<FocusClockSampleStandIn> &sample);
    // Creates the display ticker only while running and displayed.
    void startTicker();
    void cancelTicker();
    [[nodiscard]] bool hasTicker() const { return m_hasTicker; }

    [[nodiscard]] double duration() const { return m_duration; }
    // The session keeps ownership, so the pointer is good only while the session lives. It is null
    // when the session was built without storage.
    [[nodiscard]] const FocusRecoveryFileStorageStandIn *storage() const { return m_storage.get(); }
    [[nodiscard]] bool displayVisible() const { return m_displayVisible; }
    void setDisplayVisible(bool visible) { m_displayVisible = visible; }
    [[nodiscard]] bool completionSoundEnabled() const { return m_completionSoundEnabled; }
    // The session has its own copy of this flag, which starts true. With a stored preference of
    // false it stays true until the caller passes the preference on here.
    void setCompletionSoundEnabled(bool enabled) { m_completionSoundEnabled = enabled; }
    [[nodiscard]] bool needsRecoveryDecision() const { return m_needsRecoveryDecision; }
    [[nodiscard]] bool isPreparingToQuit() const { return m_preparingToQuit; }
    [[nodiscard]] bool isRunning() const { return m_running; }

    // Stand for the session's own state changes.
    void setRunning(bool running) { m_running = running; }
    // While this is true, checkpoint() returns false; once it is false again, checkpoint() returns
    // true.
    void setNeedsRecoveryDecision(bool needed) { m_needsRecoveryDecision = needed; }
    // Only read back through isPreparingToQuit(); neither checkpoint() nor startTicker() looks at
    // it.
    void setPreparingToQuit(bool preparing) { m_preparingToQuit = preparing; }

private:
    double m_duration;
    // May be empty; sampleClock() tests it before the call.
    std::function<FocusClockSampleStandIn()> m_sampleClock;
    std::unique_ptr<FocusRecoveryFileStorageStandIn> m_storage;
    std::function<void(const FocusNotificationIntentStandIn &)> m_onNotificationIntent;
    std::function<void(InteractionSound)> m_onSound;
    bool m_displayVisible = true;
    bool m_hasTicker = false;
    bool m_completionSoundEnabled = true;
    bool m_needsRecoveryDecision = false;
    bool m_preparingToQuit = false;
    bool m_running = false;
};

} // namespace plenk
