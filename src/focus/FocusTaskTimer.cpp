/*
 * Forwards start and stop to a boot-time timer that the object owns and relays its expiry as the
 * base class's signal.
 */
#include "focus/FocusTaskTimer.h"

#include "platform/BootTimeTimer.h"

namespace plenk {

BootTimeFocusTaskTimer::BootTimeFocusTaskTimer(QObject *parent)
    : FocusTaskTimer(parent)
    , m_timer(std::make_unique<platform::BootTimeTimer>())
{
    // Connected once here, so each later startAfter() reuses this relay.
    connect(m_timer.get(), &platform::BootTimeTimer::timeout, this, &FocusTaskTimer::timeout);
}

BootTimeFocusTaskTimer::~BootTimeFocusTaskTimer() = default;

bool BootTimeFocusTaskTimer::startAfter(double seconds)
{
    return m_timer->startAfter(seconds);
}

void BootTimeFocusTaskTimer::stop()
{
    m_timer->stop();
}

} // namespace plenk
