/*
 * Copies the Focus session's state into a plain value and tells a listener when that copy may be
 * stale. The notification carries no data, so the listener calls readFocusStatus again.
 */
#include "app/FocusStatus.h"

#include "focus/FocusSession.h"

#include <QObject>

namespace plenk {

FocusStatusReading readFocusStatus(const FocusSession &session)
{
    return {
        .needsRecoveryDecision = session.needsRecoveryDecision(),
        .phase = session.phase(),
        .clockText = session.clockText(),
        .statusTitle = session.statusTitle(),
    };
}

void observeFocusStatus(FocusSession &session, QObject *context, const std::function<void()> &changed)
{
    // One step of the session can emit more than one of these signals, so `changed` must tolerate
    // repeated calls. The connections end with `context`.
    QObject::connect(&session, &FocusSession::phaseChanged, context, changed);
    QObject::connect(&session, &FocusSession::remainingChanged, context, changed);
    QObject::connect(&session, &FocusSession::pendingRecoveryChanged, context, changed);
    QObject::connect(&session, &FocusSession::blockedRecoveryChanged, context, changed);
    QObject::connect(&session, &FocusSession::hasUnacknowledgedCompletionChanged, context, changed);
}

} // namespace plenk
