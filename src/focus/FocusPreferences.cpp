/*
 * Keeps the focus settings in memory and writes changes through to the user defaults. Each setter
 * ignores an unchanged value, then updates its member, emits the signal and stores, in that order;
 * a directly connected slot therefore sees the new value here before it is in the defaults.
 */
#include "focus/FocusPreferences.h"

#include "platform/UserDefaults.h"

namespace plenk {

// Absent keys give an empty intention, sound on and notifications off. The defaults are held by
// reference and must outlive this object.
FocusPreferences::FocusPreferences(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_intention(defaults.stringValue(intentionKey).value_or(QString()))
    , m_completionSoundEnabled(defaults.boolValue(completionSoundEnabledKey).value_or(true))
    , m_notificationsEnabled(defaults.boolValue(notificationsEnabledKey).value_or(false))
{
}

void FocusPreferences::setIntention(const QString &intention)
{
    if (intention == m_intention)
        return;
    m_intention = intention;
    Q_EMIT intentionChanged(m_intention);
    m_defaults.setValue(intentionKey, m_intention);
}

void FocusPreferences::setCompletionSoundEnabled(bool enabled)
{
    if (enabled == m_completionSoundEnabled)
        return;
    m_completionSoundEnabled = enabled;
    Q_EMIT completionSoundEnabledChanged(enabled);
    m_defaults.setValue(completionSoundEnabledKey, enabled);
}

void FocusPreferences::setNotificationsEnabled(bool enabled)
{
    if (enabled == m_notificationsEnabled)
        return;
    m_notificationsEnabled = enabled;
    Q_EMIT notificationsEnabledChanged(enabled);
    m_defaults.setValue(notificationsEnabledKey, enabled);
}

void FocusPreferences::migrateLegacyIntention(const QString &legacyIntention)
{
    // An absent flag does not equal true, so the first run goes on.
    if (m_defaults.boolValue(intentionMigratedKey) == true)
        return;
    // An intention already stored wins over the legacy one.
    if (!m_defaults.stringValue(intentionKey)) {
        setIntention(legacyIntention);
        // Written in any case so that the key exists afterwards, even for an empty intention.
        m_defaults.setValue(intentionKey, m_intention);
    }
    // The flag is set last: if the work stops before it, the next run repeats the check and keeps
    // an intention already stored.
    m_defaults.setValue(intentionMigratedKey, true);
}

} // namespace plenk
