#pragma once

#include <functional>

namespace plenk {

class FocusNotifications;
class FocusPreferences;
class FocusSession;

// Keeps the two Focus settings equal in the preferences, the session and the notification
// reconciler, whichever screen changes them, and runs the user's "check notifications again".
// Owned by the store next to the three services it keeps in step; the screens act through it.
class FocusSettingsSync final {
public:
    // `notifications` may be absent. `playToggleCue` sounds the switch's cue after a change.
    FocusSettingsSync(FocusPreferences &preferences, FocusSession &session, FocusNotifications *notifications,
        std::function<void()> playToggleCue);

    // Each does nothing when the preference already has the value.
    void setNotificationsEnabled(bool enabled);
    void setCompletionSoundEnabled(bool enabled);

    // Runs the launch pass again and then re-reads the permission. Several calls start several
    // checks; each outlives the caller and holds the reconciler only weakly between its steps.
    void recheckNotifications();

private:
    FocusPreferences &m_preferences;
    FocusSession &m_session;
    FocusNotifications *m_notifications;
    std::function<void()> m_playToggleCue;
};

} // namespace plenk
