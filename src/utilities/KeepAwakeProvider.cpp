/*
 * Gives the keep-awake durations, phases and errors their texts and turns raw values back into
 * enum cases. Both reading functions search the cases and compare through rawValue, so reading
 * cannot drift from writing. A raw value that matches no case comes back as none.
 */
#include "utilities/KeepAwakeProvider.h"

namespace plenk {

QString title(KeepAwakeDuration duration)
{
    switch (duration) {
    case KeepAwakeDuration::fifteenMinutes:
        return QStringLiteral("15 minutes");
    case KeepAwakeDuration::thirtyMinutes:
        return QStringLiteral("30 minutes");
    case KeepAwakeDuration::oneHour:
        return QStringLiteral("1 hour");
    case KeepAwakeDuration::twoHours:
        return QStringLiteral("2 hours");
    }
    // Reached only by a value that is no case of the enum; it gives a null text.
    return {};
}

std::optional<KeepAwakeDuration> keepAwakeDurationFromRawValue(int minutes)
{
    // 60 finds oneHour; 45 lies within the range but is no case, so the search runs out and gives
    // none.
    for (const KeepAwakeDuration duration : allKeepAwakeDurations) {
        if (rawValue(duration) == minutes)
            return duration;
    }
    return std::nullopt;
}

QString rawValue(KeepAwakePhase phase)
{
    switch (phase) {
    case KeepAwakePhase::idle:
        return QStringLiteral("idle");
    case KeepAwakePhase::running:
        return QStringLiteral("running");
    case KeepAwakePhase::completed:
        return QStringLiteral("completed");
    case KeepAwakePhase::stopped:
        return QStringLiteral("stopped");
    }
    return {};
}

std::optional<KeepAwakePhase> keepAwakePhaseFromRawValue(QStringView raw)
{
    // A new phase has to join this list too, or its raw value could be written but not read back.
    for (const KeepAwakePhase phase :
        {KeepAwakePhase::idle, KeepAwakePhase::running, KeepAwakePhase::completed, KeepAwakePhase::stopped}) {
        // The comparison is exact and case-sensitive: "running" is found, "Running" is not.
        if (rawValue(phase) == raw)
            return phase;
    }
    return std::nullopt;
}

QString message(KeepAwakeError error)
{
    switch (error) {
    case KeepAwakeError::invalidDuration:
        return QStringLiteral("Choose a coffee mug timer between 15 minutes and 2 hours.");
    case KeepAwakeError::alreadyActive:
        return QStringLiteral("The coffee mug is already active. Stop it before starting another timer.");
    case KeepAwakeError::notActive:
        return QStringLiteral("The system could not confirm the coffee mug had started. Please try again.");
    case KeepAwakeError::creationFailed:
        return QStringLiteral("The coffee mug could not keep this computer awake. Please try again.");
    case KeepAwakeError::releaseFailed:
        return QStringLiteral(
            "The coffee mug could not finish stopping yet. Try Stop again; its original timer still applies.");
    }
    return {};
}

} // namespace plenk
