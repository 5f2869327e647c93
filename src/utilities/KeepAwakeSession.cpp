/*
 * Runs one keep-awake timer on top of a provider, a clock and a one-second ticker. A start waits
 * for the provider, then begin records the deadline; ticks compare the clock with it until finish
 * releases the hold, or reset clears the timer because the hold has already gone. The deadline and
 * the latest time are set together in begin and cleared together in reset. Observable state
 * changes through setters that signal only real changes.
 */
#include "utilities/KeepAwakeSession.h"

#include "platform/BootTimeTimer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenk {

namespace {

// Bounds in seconds for a start, an override included. The longest equals the two-hour case, 120 *
// 60 = 7200.
constexpr double shortestDuration = 1.0;
constexpr double longestDuration = 7200.0;
constexpr double tickInterval = 1.0;

} // namespace

const QString KeepAwakeSession::rejectedStartSentence = message(KeepAwakeError::creationFailed);
const QString KeepAwakeSession::uncleanStartSentence
    = QStringLiteral("The coffee mug could not start cleanly. Try again, or use Stop if it is still active.");
const QString KeepAwakeSession::earlyEndSentence
    = QStringLiteral("The system ended the coffee mug early. Your normal sleep settings apply again.");
const QString KeepAwakeSession::stillActiveSentence = message(KeepAwakeError::releaseFailed);
const QString KeepAwakeSession::stopProblemSentence = QStringLiteral(
    "Stopping reported a problem, but the coffee mug is no longer active. Your normal sleep settings apply again.");

KeepAwakeSession::KeepAwakeSession(KeepAwakeDuration selectedDuration, std::unique_ptr<KeepAwakeProviding> provider,
    Clock now, SoundCallback onSound, std::optional<double> durationOverride, QObject *parent)
    : QObject(parent)
    , m_selectedDuration(selectedDuration)
    , m_remainingInterval(seconds(selectedDuration))
    , m_activeDuration(seconds(selectedDuration))
    , m_provider(std::move(provider))
    , m_now(std::move(now))
    , m_onSound(std::move(onSound))
    , m_durationOverride(durationOverride)
    , m_ticker(std::make_unique<platform::BootTimeTimer>())
{
    Q_ASSERT(m_provider);
    connect(m_ticker.get(), &platform::BootTimeTimer::timeout, this, [this] {
        tick();
        // Each wait starts when the previous tick ended; the remaining time comes from the clock.
        if (m_phase == KeepAwakePhase::running && m_deadline)
            startTicker();
    });
}

KeepAwakeSession::~KeepAwakeSession()
{
    stopTicker();
    (void)m_provider->release();
}

bool KeepAwakeSession::isTicking() const
{
    return m_ticker->isActive();
}

double KeepAwakeSession::readClock() const
{
    // An unset clock and an unreadable one both become NaN, which the callers catch with isfinite.
    const std::optional<double> reading = m_now ? m_now() : std::nullopt;
    return reading.value_or(std::numeric_limits<double>::quiet_NaN());
}

QCoro::Task<> KeepAwakeSession::start()
{
    // The phase is not yet running while the provider is being asked, so m_starting has to keep
    // out a second start.
    if (m_phase == KeepAwakePhase::running || m_starting)
        co_return;
    setError(std::nullopt);

    const double duration = m_durationOverride.value_or(seconds(m_selectedDuration));
    // Read before the provider is asked, so the wait for its answer counts towards the timer: with
    // 900 seconds and an answer after 2, a tick one second later shows 897.
    const double startTime = readClock();
    const double end = startTime + duration;
    // The last test fails for a reading so large that the duration is lost in rounding: 1e20 + 900
    // is again 1e20 as a double.
    const bool accepted = std::isfinite(duration) && duration >= shortestDuration && duration <= longestDuration
        && std::isfinite(startTime) && std::isfinite(end) && startTime < end;
    if (!accepted) {
        setError(rejectedStartSentence);
        co_return;
    }

    m_quitWhileStarting = false;
    setStarting(true);
    // The session can be destroyed while the coroutine is suspended, so this pointer is tested
    // before any member is touched again.
    const QPointer<KeepAwakeSession> self(this);
    const std::expected<void, KeepAwakeError> started = co_await m_provider->start(duration);
    if (!self)
        co_return;
    setStarting(false);

    if (m_quitWhileStarting) {
        // The application is quitting: whatever the reply granted goes at once, silently.
        m_quitWhileStarting = false;
        (void)m_provider->release();
        co_return;
    }
    if (started && m_provider->isActive()) {
        begin(duration, startTime);
        if (m_onSound)
            m_onSound(KeepAwakeSound::start);
        co_return;
    }
    (void)m_provider->release();
    // A hold that stays in force is adopted, so that Stop and the timer can end it.
    if (m_provider->isActive())
        begin(duration, startTime);
    // Set whether or not a hold was adopted; an adopted one runs with this error showing and
    // without the start sound.
    setError(uncleanStartSentence);
}

void KeepAwakeSession::begin(double duration, double startTime)
{
    setActiveDuration(duration);
    setRemainingInterval(duration);
    // Both times are in place before the phase changes, so a slot reacting to phaseChanged finds
    // them set.
    m_deadline = startTime + duration;
    m_latestTime = startTime;
    setPhase(KeepAwakePhase::running);
    startTicker();
}

void KeepAwakeSession::reset(KeepAwakePhase phase)
{
    // Both callers have just seen that the provider holds nothing, so only the timer's own state
    // is cleared here.
    setPhase(phase);
    setRemainingInterval(0);
    m_deadline.reset();
    m_latestTime.reset();
    stopTicker();
}

void KeepAwakeSession::startTicker()
{
    m_ticker->stop();
    m_ticker->startAfter(tickInterval);
}

void KeepAwakeSession::stopTicker()
{
    m_ticker->stop();
}

void KeepAwakeSession::finish(KeepAwakePhase phase, std::optional<KeepAwakeSound> sound)
{
    // isActive decides the outcome, not the result of the release. A hold still in force leaves
    // phase, deadline and ticker alone, so an expired timer tries again on its next tick.
    const bool releaseFailed = !m_provider->release().has_value();
    const bool active = m_provider->isActive();
    if (active) {
        setError(stillActiveSentence);
        return;
    }
    reset(phase);
    // The hold is gone in spite of the reported failure, so the phase has changed but no sound is
    // played.
    if (releaseFailed) {
        setError(stopProblemSentence);
        return;
    }
    setError(std::nullopt);
    if (sound && m_onSound)
        m_onSound(*sound);
}

void KeepAwakeSession::stop()
{
    if (m_phase == KeepAwakePhase::running)
        finish(KeepAwakePhase::stopped, KeepAwakeSound::stop);
}

void KeepAwakeSession::tick()
{
    if (m_phase != KeepAwakePhase::running || !m_deadline)
        return;
    const double reading = readClock();
    double time = 0;
    if (std::isfinite(reading)) {
        // Time does not run backwards here: readings of 100 and then 98 both count as 100, so the
        // remaining time cannot grow.
        time = m_latestTime ? std::max(reading, *m_latestTime) : reading;
        m_latestTime = time;
    } else {
        // An unreadable clock repeats the latest known time. With none known the deadline stands
        // in, which leaves 0 and ends the timer.
        time = m_latestTime.value_or(*m_deadline);
    }
    double remaining = *m_deadline - time;
    if (!(remaining > 0))
        remaining = 0;
    setRemainingInterval(remaining);

    // Expiry is tested before the hold, so a hold that is gone by the deadline is finished as
    // completed and not reported as an early end.
    if (remaining <= 0) {
        finish(KeepAwakePhase::completed, KeepAwakeSound::complete);
        return;
    }
    if (!m_provider->isActive()) {
        reset(KeepAwakePhase::stopped);
        setError(earlyEndSentence);
    }
}

void KeepAwakeSession::stopForQuit()
{
    stopTicker();
    if (m_starting)
        m_quitWhileStarting = true;
    // The provider is asked as well, because a hold can be granted before the waiting start has
    // resumed and set the phase.
    if (m_phase == KeepAwakePhase::running || m_provider->isActive())
        finish(KeepAwakePhase::stopped, std::nullopt);
}

QString KeepAwakeSession::remainingText() const
{
    const double remaining = std::isfinite(m_remainingInterval) ? std::max(m_remainingInterval, 0.0) : 0.0;
    // 899.2 becomes 900 and reads 15:00; 7200 reads 120:00, since the width of 2 is only a
    // minimum.
    const auto whole = static_cast<long long>(std::ceil(remaining));
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

double KeepAwakeSession::progress() const
{
    switch (m_phase) {
    case KeepAwakePhase::idle:
        return 1;
    case KeepAwakePhase::completed:
    case KeepAwakePhase::stopped:
        return 0;
    case KeepAwakePhase::running:
        break;
    }
    if (!(m_activeDuration > 0))
        return 0;
    const double ratio = m_remainingInterval / m_activeDuration;
    if (std::isnan(ratio))
        return 0;
    return std::clamp(ratio, 0.0, 1.0);
}

void KeepAwakeSession::setSelectedDuration(KeepAwakeDuration duration)
{
    if (duration == m_selectedDuration)
        return;
    m_selectedDuration = duration;
    Q_EMIT selectedDurationChanged();
    // A running timer keeps its own length. In any other phase a new choice clears the last
    // outcome and returns to idle.
    if (m_phase == KeepAwakePhase::running)
        return;
    setRemainingInterval(seconds(duration));
    setPhase(KeepAwakePhase::idle);
    setError(std::nullopt);
}

void KeepAwakeSession::setPhase(KeepAwakePhase phase)
{
    if (phase == m_phase)
        return;
    // Stored before the signal, so a slot that reads the phase back gets the new one; the other
    // setters keep this order.
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void KeepAwakeSession::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void KeepAwakeSession::setRemainingInterval(double interval)
{
    if (interval == m_remainingInterval)
        return;
    m_remainingInterval = interval;
    Q_EMIT remainingIntervalChanged();
}

void KeepAwakeSession::setActiveDuration(double duration)
{
    if (duration == m_activeDuration)
        return;
    m_activeDuration = duration;
    Q_EMIT activeDurationChanged();
}

void KeepAwakeSession::setStarting(bool starting)
{
    if (starting == m_starting)
        return;
    m_starting = starting;
    Q_EMIT isStartingChanged();
}

} // namespace plenk
