/*
 * Stores three display switches and emits a switch's signal only when its value really changes;
 * the new value is stored first, so a handler that reads it back sees it.
 */
#include "ui/AccessibilitySettings.h"

namespace plenk {

void AccessibilitySettings::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    Q_EMIT reduceMotionChanged(on);
}

void AccessibilitySettings::setIncreaseContrast(bool on)
{
    if (on == m_increaseContrast)
        return;
    m_increaseContrast = on;
    Q_EMIT increaseContrastChanged(on);
}

void AccessibilitySettings::setReduceTransparency(bool on)
{
    if (on == m_reduceTransparency)
        return;
    m_reduceTransparency = on;
    Q_EMIT reduceTransparencyChanged(on);
}

} // namespace plenk
