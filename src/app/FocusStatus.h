#pragma once

#include "app/AppServices.h"
#include "app/ShellRules.h"

#include <QString>

#include <functional>

class QObject;

namespace plenk {

// What the status bar shows of the Focus session, read through the session's public face only,
// so that the pill keeps working whichever session type the store holds.
struct FocusStatusReading {
    bool needsRecoveryDecision = false;
    FocusStatusPhase phase = FocusStatusPhase::idle;
    QString clockText;
    QString statusTitle; // what a screen reader says as the pill's value

    [[nodiscard]] QString text() const { return focusStatusText(needsRecoveryDecision, phase, clockText); }
    friend bool operator==(const FocusStatusReading &, const FocusStatusReading &) = default;
};

[[nodiscard]] FocusStatusReading readFocusStatus(const FocusSession &session);

// Calls `changed` (in `context`) whenever anything the reading depends on may have changed.
// A session without change notifications is read once and never again.
void observeFocusStatus(FocusSession &session, QObject *context, const std::function<void()> &changed);

// "25:00": whole minutes (at least two digits) and seconds, of the remaining time rounded up.
[[nodiscard]] QString focusClockText(double remainingSeconds);

} // namespace plenk
