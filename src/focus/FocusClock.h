#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace plenk {

// One reading of all the Focus clocks, taken together.
struct FocusClockSample {
    double wallDate = 0.0; // seconds since 2001-01-01 UTC; stored for reference, never used to measure time
    double continuousSeconds = 0.0; // sleep-inclusive monotonic seconds
    std::optional<QString> bootID; // canonical upper-case UUID of the boot session, when it could be read

    // Doubles compare numerically, so a NaN reading never equals anything, itself included.
    friend bool operator==(const FocusClockSample &, const FocusClockSample &) = default;
};

// The type under which a Focus clock is handed over.
class FocusClockReading {
public:
    virtual ~FocusClockReading() = default;
    // Current sleep-inclusive reading in seconds, taken afresh; NaN when the clock cannot be read.
    [[nodiscard]] virtual double readContinuous() const = 0;
    // The boot session the readings belong to; fixed for the life of the clock.
    [[nodiscard]] virtual std::optional<QString> bootID() const = 0;
};

// The Focus clock on CLOCK_BOOTTIME, which keeps counting through suspend and does not jump
// when the date is changed, with the boot id from the kernel. When the boot-time clock cannot
// be read at creation, readings count from the creation instant on a fallback clock and carry
// no boot id, so a saved running countdown is never trusted across runs.
class SystemFocusClock final : public FocusClockReading {
public:
    struct Sources {
        std::function<std::optional<double>()> bootTime;
        std::function<std::optional<double>()> fallback;
        std::function<std::optional<QString>()> bootId;
    };
    [[nodiscard]] static Sources systemSources();

    // Chooses the reader and reads the boot id once; cannot fail.
    explicit SystemFocusClock(Sources sources = systemSources());

    [[nodiscard]] double readContinuous() const override;
    [[nodiscard]] std::optional<QString> bootID() const override { return m_bootID; }
    // One sample of this clock (sampleFocusClock).
    [[nodiscard]] FocusClockSample sample() const;
    // Whether the fallback reader was chosen at creation.
    [[nodiscard]] bool usesFallback() const { return m_usesFallback; }

private:
    Sources m_sources;
    bool m_usesFallback = false;
    double m_fallbackOrigin = 0.0;
    std::optional<QString> m_bootID;
};

// Takes one sample from a clock: the wall-clock date first, then the continuous reading, then
// the boot id.
[[nodiscard]] FocusClockSample sampleFocusClock(const FocusClockReading &clock);

// Canonical upper-case UUID text of a boot id, or nullopt when the text is not one UUID.
[[nodiscard]] std::optional<QString> canonicalBootID(QStringView text);

} // namespace plenk
