#pragma once

#include <optional>

namespace plenk {

// A pausable clock of the living scene: seconds counted only while it runs, against uptime
// readings the scene passes in. A reading that is not finite never starts it or adds time, a
// negative one counts as 0, and a reading before the anchor adds nothing.
struct LivingSpaceClock {
    double accumulated = 0;
    std::optional<double> anchor; // uptime at which the current running stretch began

    [[nodiscard]] bool isRunning() const { return anchor.has_value(); }
    [[nodiscard]] double elapsed(double now) const;
    void setRunning(bool running, double now);

    friend bool operator==(const LivingSpaceClock &, const LivingSpaceClock &) = default;
};

// The uptime the scene reads for its clocks: monotonic seconds awake, NaN when unreadable.
[[nodiscard]] double livingSpaceUptime();

// What decides whether the scene animates at all and whether the mascot walks.
struct LivingSpacePolicy {
    bool visible = false;
    bool isActive = false;
    bool reduceMotion = false;
    bool isPaused = false;
    bool wanderEnabled = false;
    bool isFocusing = false;
    bool isGreeting = false;

    [[nodiscard]] bool isAnimating() const { return visible && isActive && !reduceMotion && !isPaused; }
    [[nodiscard]] bool isWandering() const { return isAnimating() && wanderEnabled && !isFocusing && !isGreeting; }

    friend bool operator==(const LivingSpacePolicy &, const LivingSpacePolicy &) = default;
};

} // namespace plenk
