#pragma once

#include "app/AppServices.h"
#include "app/ShellRules.h"
#include "focus/FocusSession.h"

#include <QString>

#include <functional>

class QObject;

namespace plenk {

// What the status bar shows of the Focus session.
struct FocusStatusReading {
    bool needsRecoveryDecision = false;
    FocusSession::Phase phase = FocusSession::Phase::idle;
    QString clockText;
    QString statusTitle; // what a screen reader says as the pill's value

    [[nodiscard]] QString text() const { return focusStatusText(needsRecoveryDecision, phase, clockText); }
    friend bool operator==(const FocusStatusReading &, const FocusStatusReading &) = default;
};

[[nodiscard]] FocusStatusReading readFocusStatus(const FocusSession &session);

// Calls `changed` (in `context`) whenever anything the reading depends on may have changed.
void observeFocusStatus(FocusSession &session, QObject *context, const std::function<void()> &changed);

} // namespace plenk
