/*
 * Counts scene seconds by banking each finished stretch in `accumulated` and measuring the open
 * one from `anchor`, whose presence is itself the running state.
 */
#include "space/LivingSpaceClock.h"

#include "platform/Clocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenk {

namespace {

// One running stretch, never negative; an overflowing sum stays the greatest finite double.
double addStretch(double accumulated, double anchor, double now)
{
    const double sum = accumulated + std::max(std::max(now, 0.0) - anchor, 0.0);
    return std::isfinite(sum) ? sum : std::numeric_limits<double>::max();
}

} // namespace

double LivingSpaceClock::elapsed(double now) const
{
    if (!anchor || !std::isfinite(now))
        return accumulated;
    return addStretch(accumulated, *anchor, now);
}

void LivingSpaceClock::setRunning(bool running, double now)
{
    if (running == isRunning())
        return;
    if (running) {
        if (std::isfinite(now))
            anchor = std::max(now, 0.0);
        return;
    }
    // The early return leaves just a running clock here, so the anchor is set. With an unreadable
    // time the open stretch is not counted, yet the clock still stops.
    if (std::isfinite(now))
        accumulated = addStretch(accumulated, *anchor, now);
    anchor.reset();
}

double livingSpaceUptime()
{
    return platform::monotonicSeconds().value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace plenk
