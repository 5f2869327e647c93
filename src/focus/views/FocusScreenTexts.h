#pragma once

#include "focus/FocusSession.h"

#include <QString>

#include <optional>

namespace plenk {

class FocusNotifications;

// The words of the Focus screen, worked out from the services' state so that the widgets only
// show them.

// The status line: what the session is doing, in a sentence.
[[nodiscard]] QString focusStatusText(const FocusSession &session);

// The caption under the clock, from the session's length (not the time left): whole minutes,
// or whole seconds for a session shorter than a minute. It has no singular form.
[[nodiscard]] QString focusDurationCaption(double duration);

// A saved session's time left as "mm:ss" ("1440:00" at most): clamped to 0…86,400 seconds
// and rounded up to a whole second.
[[nodiscard]] QString formattedRecoveryRemaining(double remaining);

// The explanation under a saved session's time left.
[[nodiscard]] QString recoveryExplanation(FocusRecoveryOffer::Reason reason);

// What closing the window does to a session: with a tray icon Plenk keeps running; without one
// closing the window quits.
[[nodiscard]] QString focusClosingExplanation(bool keepsRunningWhenClosed);

// The sentence under the completion-alert switch. `notifications` is the store's reconciler,
// absent when the session has none.
[[nodiscard]] QString focusNotificationStatusText(
    bool notificationsEnabled, const FocusNotifications *notifications, bool keepsRunningWhenClosed);

} // namespace plenk
