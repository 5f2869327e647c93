/*
 * Turns session, offer and notification state into the sentences and times shown to the user.
 * These are free functions that keep no state and change nothing, so callers simply call them
 * again after a change. Where several conditions hold at once, the order of the checks decides
 * which sentence wins. The two number formatters also accept NaN, infinite and negative input.
 */
#include "focus/views/FocusScreenTexts.h"

#include "focus/notifications/FocusNotifications.h"

#include <cmath>
#include <limits>

namespace plenk {

// A pending decision outranks quitting, and quitting outranks the phase, so a running session
// shows the quitting sentence as soon as the quit begins.
QString focusStatusText(const FocusSession &session)
{
    if (session.needsRecoveryDecision())
        return QStringLiteral("A saved session needs your choice.");
    if (session.isPreparingToQuit())
        return QStringLiteral("Saving your session before quitting…");
    switch (session.phase()) {
    case FocusSession::Phase::idle:
        return QStringLiteral("Ready when you are.");
    case FocusSession::Phase::running:
        return QStringLiteral("A little focus, in progress.");
    case FocusSession::Phase::paused:
        return QStringLiteral("Paused. Take your time.");
    case FocusSession::Phase::completed:
        return QStringLiteral("Session complete. A little time, well spent.");
    }
    // Reached only by a value outside the four phases, which gives an empty line.
    return {};
}

// Fractions are dropped, so 1500 gives 25 MINUTES, 90 gives 1 MINUTES and 59.9 gives 59 SECONDS.
// Negative input gives 0 SECONDS. NaN fails the comparison with 60 and therefore ends up as 0
// MINUTES, as does positive infinity.
QString focusDurationCaption(double duration)
{
    // A duration that is not a number, or too large for an integer, must not reach the cast.
    const auto whole = [](double value) -> qint64 {
        if (!std::isfinite(value) || value <= 0)
            return 0;
        // The largest qint64 is about 9.22e18, and casting a double beyond it is undefined, so the
        // limit sits slightly below.
        if (value >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        return static_cast<qint64>(value); // fraction dropped
    };
    if (duration < 60)
        return QString::number(whole(duration)) + QStringLiteral(" SECONDS, JUST FOR THIS");
    return QString::number(whole(duration / 60)) + QStringLiteral(" MINUTES, JUST FOR THIS");
}

// Rounding up keeps a sliver of time from reading as zero: 0.3 gives 00:01 and 61.2 becomes 62
// seconds, shown as 01:02. The width of 2 is a minimum, which is why 86400 can print as 1440:00.
// Clamping first keeps the value within the range of int.
QString formattedRecoveryRemaining(double remaining)
{
    // NaN is treated like "nothing left" rather than passed to the rounding.
    const double clamped = std::isnan(remaining) ? 0.0 : std::clamp(remaining, 0.0, 86400.0);
    const auto seconds = static_cast<int>(std::ceil(clamped));
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Only clockUncertain has its own text; any other reason, including one added later, gets the
// general sentence.
QString recoveryExplanation(FocusRecoveryOffer::Reason reason)
{
    if (reason == FocusRecoveryOffer::Reason::clockUncertain) {
        return QStringLiteral(
            "The computer restarted or its timing could not be verified. This is the last saved time; "
            "resume only when you’re ready.");
    }
    return QStringLiteral("Your session is waiting here. Resume when you’re ready, or begin with a fresh timer.");
}

QString focusClosingExplanation(bool keepsRunningWhenClosed)
{
    if (keepsRunningWhenClosed)
        return QStringLiteral("Closing the window keeps Focus running. Quit saves it paused, ready for you to resume "
                              "next time.");
    return QStringLiteral("Closing the window quits Plenk; Focus is saved paused for next time.");
}

// The checks run from the outside in: the preference, then the service, then an open permission
// request, and only then the permission itself. The service pointer is read only after the null
// check, so null is valid input.
QString focusNotificationStatusText(
    bool notificationsEnabled, const FocusNotifications *notifications, bool keepsRunningWhenClosed)
{
    if (!notificationsEnabled) {
        if (keepsRunningWhenClosed)
            return QStringLiteral("Optional and silent. Your completed session also stays visible in the tray.");
        return QStringLiteral("Optional and silent. Your completed session also stays visible on this screen.");
    }
    if (!notifications)
        return QStringLiteral("Notifications are unavailable in this session.");
    if (notifications->isRequestingAuthorization())
        return QStringLiteral("Choose whether to allow notifications in the system prompt.");
    switch (notifications->authorization()) {
    case FocusNotificationAuthorization::authorized:
    case FocusNotificationAuthorization::provisional:
        if (keepsRunningWhenClosed)
            return QStringLiteral("A silent notification follows system notification settings. Closing the "
                                  "dashboard keeps it active; Quit cancels it.");
        return QStringLiteral("A silent notification follows system notification settings. Closing the window "
                              "quits Plenk, which cancels it.");
    case FocusNotificationAuthorization::denied:
        return QStringLiteral("Notifications are blocked in system settings. Focus and its completed indicator still "
                              "work.");
    // Leaves the switch for the closing sentence, which also catches a value not listed here.
    case FocusNotificationAuthorization::notDetermined:
        break;
    }
    // There is no permission to grant on this system: undetermined means no server answers.
    return QStringLiteral("No notification service is running, so Plenk cannot show notifications. Focus and its "
                          "completed indicator still work. Turn this off and on to look again once one runs.");
}

} // namespace plenk
