/*
 * Supplies clock samples, stored preferences and call-recording objects for Focus notifications
 * and the Focus session. The recording methods pass their own name to record() and, the two ticker
 * calls aside, leave the fields declared beside them alone; those are changed through the setters
 * in the header. The preferences read UserDefaults once, on construction, and write to it
 * afterwards.
 */
#include "app/standins/FocusStandIns.h"

#include "platform/AppPaths.h"
#include "platform/Clocks.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <limits>

namespace plenk {

namespace {
// Both keys serve reading and writing; under a renamed key the saved choice would no longer be
// found and the default would apply.
const QString completionSoundKey = QStringLiteral("plenk.focus.completionSoundEnabled");
const QString notificationsKey = QStringLiteral("plenk.focus.notificationsEnabled");
} // namespace

FocusClockSampleStandIn SystemFocusClockStandIn::sample() const
{
    // Without a boot time the field is NaN rather than 0, so that it cannot pass for a real
    // reading: every ordered comparison with NaN is false.
    return {platform::unixToReference(platform::realTimeSeconds()),
        platform::bootTimeSeconds().value_or(std::numeric_limits<double>::quiet_NaN()), platform::bootSessionId()};
}

QString FocusRecoveryFileStorageStandIn::defaultDirectory(const platform::AppPaths &paths)
{
    return paths.dataRoot + u"/Focus";
}

// With nothing stored, the sound is on and notifications are off.
FocusPreferencesStandIn::FocusPreferencesStandIn(platform::UserDefaults &defaults)
    : m_defaults(defaults)
    , m_completionSoundEnabled(defaults.boolValue(completionSoundKey).value_or(true))
    , m_notificationsEnabled(defaults.boolValue(notificationsKey).value_or(false))
{
}

void FocusPreferencesStandIn::setCompletionSoundEnabled(bool enabled)
{
    // Compared with the value in memory, not with the store, so a change written to the store
    // elsewhere goes unnoticed here.
    if (enabled == m_completionSoundEnabled)
        return;
    m_completionSoundEnabled = enabled;
    m_defaults.setValue(completionSoundKey, enabled);
}

void FocusPreferencesStandIn::setNotificationsEnabled(bool enabled)
{
    if (enabled == m_notificationsEnabled)
        return;
    m_notificationsEnabled = enabled;
    m_defaults.setValue(notificationsKey, enabled);
}

FocusNotificationsStandIn::FocusNotificationsStandIn(bool isEnabled, std::function<double()> now)
    : m_isEnabled(isEnabled)
    , m_now(std::move(now))
{
}

void FocusNotificationsStandIn::scheduleSync()
{
    record(QStringLiteral("notifications.scheduleSync"));
}

void FocusNotificationsStandIn::startAuthorizationTask()
{
    record(QStringLiteral("notifications.startAuthorizationTask"));
}

FocusSessionStandIn::FocusSessionStandIn(double duration, std::function<FocusClockSampleStandIn()> sampleClock,
    std::unique_ptr<FocusRecoveryFileStorageStandIn> storage,
    std::function<void(const FocusNotificationIntentStandIn &)> onNotificationIntent,
    std::function<void(InteractionSound)> onSound)
    : m_duration(duration)
    , m_sampleClock(std::move(sampleClock))
    , m_storage(std::move(storage))
    , m_onNotificationIntent(std::move(onNotificationIntent))
    , m_onSound(std::move(onSound))
{
}

void FocusSessionStandIn::restoreSavedSession()
{
    record(QStringLiteral("focus.restoreSavedSession"));
}

FocusClockSampleStandIn FocusSessionStandIn::sampleClock() const
{
    // Without a clock function the sample has both times at 0 and no boot ID.
    return m_sampleClock ? m_sampleClock() : FocusClockSampleStandIn {};
}

void FocusSessionStandIn::tick(const FocusClockSampleStandIn &)
{
    record(QStringLiteral("focus.tick"));
}

bool FocusSessionStandIn::checkpoint(const std::optional<FocusClockSampleStandIn> &)
{
    // Recorded before the answer is worked out, so a refused checkpoint is recorded too. The
    // sample plays no part in the result.
    record(QStringLiteral("focus.checkpoint"));
    return !m_needsRecoveryDecision;
}

void FocusSessionStandIn::startTicker()
{
    record(QStringLiteral("focus.startTicker"));
    // When this does not hold, m_hasTicker keeps its value: a ticker from an earlier call is not
    // removed.
    if (m_displayVisible && m_running)
        m_hasTicker = true;
}

void FocusSessionStandIn::cancelTicker()
{
    record(QStringLiteral("focus.cancelTicker"));
    m_hasTicker = false;
}

} // namespace plenk
