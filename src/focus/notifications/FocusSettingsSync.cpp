/*
 * Carries a changed setting to the preferences first, then to the session or the reconciler, and
 * sounds the cue last. The stored preference decides whether anything changed, so a repeated value
 * stays silent.
 */
#include "focus/notifications/FocusSettingsSync.h"

#include "focus/FocusPreferences.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"

#include <QPointer>

namespace plenk {

namespace {

QCoro::Task<> recheck(QPointer<FocusNotifications> notifications, std::optional<FocusNotificationIdentity> expected)
{
    if (!notifications)
        co_return;
    (void)co_await notifications->reconcileLaunch(expected);
    // The wait also ends when the reconciler is destroyed, with empty evidence, so the pointer is
    // tested again.
    if (!notifications)
        co_return;
    co_await notifications->refreshAuthorization();
}

} // namespace

FocusSettingsSync::FocusSettingsSync(FocusPreferences &preferences, FocusSession &session,
    FocusNotifications *notifications, std::function<void()> playToggleCue)
    : m_preferences(preferences)
    , m_session(session)
    , m_notifications(notifications)
    , m_playToggleCue(std::move(playToggleCue))
{
    m_session.setCompletionSoundEnabled(m_preferences.completionSoundEnabled());
}

void FocusSettingsSync::setNotificationsEnabled(bool enabled)
{
    if (enabled == m_preferences.notificationsEnabled())
        return;
    m_preferences.setNotificationsEnabled(enabled);
    if (m_notifications) {
        m_notifications->setEnabled(enabled);
        m_notifications->setAuthorizationError(std::nullopt);
        // Must come before startAuthorizationTask(), which captures this number. A permission task
        // begun at 3 finds 4 when it resumes, drops its answer and starts afresh if alerts are on.
        m_notifications->setAuthorizationRevision(m_notifications->authorizationRevision() + 1);
        m_notifications->scheduleSync();
        if (enabled)
            m_notifications->startAuthorizationTask();
    }
    if (m_playToggleCue)
        m_playToggleCue();
}

void FocusSettingsSync::setCompletionSoundEnabled(bool enabled)
{
    if (enabled == m_preferences.completionSoundEnabled())
        return;
    m_preferences.setCompletionSoundEnabled(enabled);
    m_session.setCompletionSoundEnabled(enabled);
    if (m_playToggleCue)
        m_playToggleCue();
}

void FocusSettingsSync::recheckNotifications()
{
    // Once a launch pass has succeeded, its stored evidence returns at once and only the
    // permission is read again.
    recheck(m_notifications, m_session.recoveryNotificationIdentity());
}

} // namespace plenk
