#include "app/FocusStatus.h"

#include <QObject>

namespace plenk {

namespace {

FocusStatusPhase statusPhase(FocusSession::Phase phase)
{
    switch (phase) {
    case FocusSession::Phase::idle:
        return FocusStatusPhase::idle;
    case FocusSession::Phase::running:
        return FocusStatusPhase::running;
    case FocusSession::Phase::paused:
        return FocusStatusPhase::paused;
    case FocusSession::Phase::completed:
        return FocusStatusPhase::completed;
    }
    return FocusStatusPhase::idle;
}

} // namespace

FocusStatusReading readFocusStatus(const FocusSession &session)
{
    return {
        .needsRecoveryDecision = session.needsRecoveryDecision(),
        .phase = statusPhase(session.phase()),
        .clockText = session.clockText(),
        .statusTitle = session.statusTitle(),
    };
}

void observeFocusStatus(FocusSession &session, QObject *context, const std::function<void()> &changed)
{
    QObject::connect(&session, &FocusSession::phaseChanged, context, changed);
    QObject::connect(&session, &FocusSession::remainingChanged, context, changed);
    QObject::connect(&session, &FocusSession::pendingRecoveryChanged, context, changed);
    QObject::connect(&session, &FocusSession::blockedRecoveryChanged, context, changed);
    QObject::connect(&session, &FocusSession::hasUnacknowledgedCompletionChanged, context, changed);
}

} // namespace plenk
