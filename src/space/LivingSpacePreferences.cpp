/*
 * Keeps both scene settings in memory and sends each real change to listeners and to the user
 * defaults, which must outlive this object.
 */
#include "space/LivingSpacePreferences.h"

#include "platform/UserDefaults.h"

namespace plenk {

LivingSpacePreferences::LivingSpacePreferences(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_paused(defaults.boolValue(pausedKey).value_or(false))
    , m_wanderingEnabled(defaults.boolValue(wanderingKey).value_or(true))
{
}

LivingSpacePreferences::~LivingSpacePreferences() = default;

void LivingSpacePreferences::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    // Assigned before the signal, so that a slot calling isPaused() already gets the new value.
    m_paused = paused;
    Q_EMIT isPausedChanged(paused);
    m_defaults.setValue(pausedKey, paused);
}

void LivingSpacePreferences::setWanderingEnabled(bool enabled)
{
    if (enabled == m_wanderingEnabled)
        return;
    m_wanderingEnabled = enabled;
    Q_EMIT wanderingEnabledChanged(enabled);
    m_defaults.setValue(wanderingKey, enabled);
}

} // namespace plenk
