#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <expected>
#include <optional>

namespace plenk {

// The lengths a coffee mug can run; the raw value is minutes.
enum class KeepAwakeDuration { fifteenMinutes = 15, thirtyMinutes = 30, oneHour = 60, twoHours = 120 };

inline constexpr std::array<KeepAwakeDuration, 4> allKeepAwakeDurations {KeepAwakeDuration::fifteenMinutes,
    KeepAwakeDuration::thirtyMinutes, KeepAwakeDuration::oneHour, KeepAwakeDuration::twoHours};

[[nodiscard]] constexpr int rawValue(KeepAwakeDuration duration)
{
    return static_cast<int>(duration);
}
[[nodiscard]] constexpr double seconds(KeepAwakeDuration duration)
{
    return rawValue(duration) * 60.0;
}
[[nodiscard]] QString title(KeepAwakeDuration duration);
// None for any number of minutes that is not a case.
[[nodiscard]] std::optional<KeepAwakeDuration> keepAwakeDurationFromRawValue(int minutes);

enum class KeepAwakePhase { idle, running, completed, stopped };

[[nodiscard]] QString rawValue(KeepAwakePhase phase);
[[nodiscard]] std::optional<KeepAwakePhase> keepAwakePhaseFromRawValue(QStringView raw);

// What the session reports to its sound callback.
enum class KeepAwakeSound { start, stop, complete };

enum class KeepAwakeError { invalidDuration, alreadyActive, notActive, creationFailed, releaseFailed };

[[nodiscard]] QString message(KeepAwakeError error);

// The hold that keeps the computer from idle sleep. Starting answers later (the desktop's
// services are asked over D-Bus); isActive and release answer at once.
class KeepAwakeProviding {
public:
    virtual ~KeepAwakeProviding() = default;

    // Whether the hold is still in force.
    [[nodiscard]] virtual bool isActive() const = 0;
    // Takes the hold for at most `seconds` (1...7200).
    [[nodiscard]] virtual QCoro::Task<std::expected<void, KeepAwakeError>> start(double seconds) = 0;
    // Gives the hold up; succeeds at once when none is held.
    virtual std::expected<void, KeepAwakeError> release() = 0;

protected:
    KeepAwakeProviding() = default;
    KeepAwakeProviding(const KeepAwakeProviding &) = default;
    KeepAwakeProviding &operator=(const KeepAwakeProviding &) = default;
};

} // namespace plenk
