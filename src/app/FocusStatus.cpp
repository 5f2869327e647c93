#include "app/FocusStatus.h"

#include <QObject>

#include <cmath>
#include <type_traits>

namespace plenk {

namespace {

template<class Session> FocusStatusReading read(const Session &session)
{
    FocusStatusReading reading;
    reading.needsRecoveryDecision = session.needsRecoveryDecision();
    if constexpr (requires {
                      session.phase();
                      session.clockText();
                      session.statusTitle();
                  }) {
        using Phase = decltype(session.phase());
        switch (session.phase()) {
        case Phase::idle:
            reading.phase = FocusStatusPhase::idle;
            break;
        case Phase::running:
            reading.phase = FocusStatusPhase::running;
            break;
        case Phase::paused:
            reading.phase = FocusStatusPhase::paused;
            break;
        case Phase::completed:
            reading.phase = FocusStatusPhase::completed;
            break;
        }
        reading.clockText = session.clockText();
        reading.statusTitle = session.statusTitle();
    } else {
        // A session that only knows whether it runs.
        reading.phase = session.isRunning() ? FocusStatusPhase::running : FocusStatusPhase::idle;
        reading.clockText = focusClockText(session.duration());
        reading.statusTitle = reading.text();
    }
    return reading;
}

template<class Session> void observe(Session &session, QObject *context, const std::function<void()> &changed)
{
    if constexpr (std::is_base_of_v<QObject, Session>) {
        QObject::connect(&session, &Session::phaseChanged, context, changed);
        QObject::connect(&session, &Session::remainingChanged, context, changed);
        QObject::connect(&session, &Session::pendingRecoveryChanged, context, changed);
        QObject::connect(&session, &Session::blockedRecoveryChanged, context, changed);
        QObject::connect(&session, &Session::hasUnacknowledgedCompletionChanged, context, changed);
    } else {
        (void)session;
        (void)context;
        (void)changed;
    }
}

} // namespace

FocusStatusReading readFocusStatus(const FocusSession &session)
{
    return read(session);
}

void observeFocusStatus(FocusSession &session, QObject *context, const std::function<void()> &changed)
{
    observe(session, context, changed);
}

QString focusClockText(double remainingSeconds)
{
    const double rounded = std::isfinite(remainingSeconds) ? std::ceil(std::max(0.0, remainingSeconds)) : 0.0;
    const auto seconds = static_cast<qint64>(rounded);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace plenk
