/*
 * Loads the welcome flag at construction, then answers from memory and stores its change.
 */
#include "settings/WelcomeState.h"

#include "platform/UserDefaults.h"

namespace plenk {

WelcomeState::WelcomeState(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hasCompleted(defaults.boolValue(QString::fromLatin1(completedKey)).value_or(false))
{
}

void WelcomeState::markCompleted()
{
    if (m_hasCompleted)
        return;
    // Set before the signal, so listeners read true and nested calls return.
    m_hasCompleted = true;
    m_defaults.setValue(QString::fromLatin1(completedKey), true);
    Q_EMIT hasCompletedChanged(true);
}

} // namespace plenk
