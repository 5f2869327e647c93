#pragma once

#include <functional>
#include <memory>

namespace plenk {

// A pending wake-up; destroying it cancels the wake.
class PreviewWait {
public:
    virtual ~PreviewWait() = default;
};

// The sleep-inclusive wait behind the welcome preview, so tests can end a preview by hand.
class PreviewClock {
public:
    virtual ~PreviewClock() = default;
    // Calls `wake` once, `seconds` from now, counting time spent suspended. Nothing when the wait
    // could not be armed.
    [[nodiscard]] virtual std::unique_ptr<PreviewWait> wait(double seconds, std::function<void()> wake) = 0;
};

// The default: a boot-time timer, which keeps counting while the computer sleeps.
class BootTimePreviewClock final : public PreviewClock {
public:
    [[nodiscard]] std::unique_ptr<PreviewWait> wait(double seconds, std::function<void()> wake) override;
};

} // namespace plenk
