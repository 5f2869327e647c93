#pragma once

#include <functional>
#include <memory>

namespace plenk {

// A call waiting on a SoundClock; destroying the handle cancels it.
class ScheduledCall {
public:
    virtual ~ScheduledCall() = default;
};

// The sound backend's clock in seconds and its pause between fade steps. Tests drive both by
// hand; the application uses ContinuousSoundClock.
class SoundClock {
public:
    virtual ~SoundClock() = default;

    [[nodiscard]] virtual double now() = 0;
    // Calls `callback` once, on the main thread, `seconds` from now, unless the handle is
    // destroyed first.
    [[nodiscard]] virtual std::unique_ptr<ScheduledCall> callAfter(double seconds, std::function<void()> callback) = 0;
};

// Time since boot including suspend, and waits on the same clock, so a fade neither stalls nor
// stretches across a sleep of the machine.
class ContinuousSoundClock final : public SoundClock {
public:
    [[nodiscard]] double now() override;
    [[nodiscard]] std::unique_ptr<ScheduledCall> callAfter(double seconds, std::function<void()> callback) override;
};

} // namespace plenk
