/*
 * Completing the welcome is logged, then kept both in memory and in the user defaults.
 */
#include "app/standins/WelcomeStandIns.h"

#include "platform/UserDefaults.h"

namespace plenk {

void WelcomeStateStandIn::markCompleted()
{
    record(QStringLiteral("welcome.markCompleted"));
    m_hasCompleted = true;
    m_defaults.setValue(QStringLiteral("plenk.welcome.completed.v1"), true);
}

} // namespace plenk
