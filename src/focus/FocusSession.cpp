/*
 * Runs the focus countdown through idle, running, paused and completed, and saves it as it
 * changes. While it runs, m_deadline on the continuous clock is the truth and m_remaining is only
 * what tick() last derived from it. Timer loops for the display, the deadline and periodic saves
 * call tick(). Saves pass through writeSnapshot(), which expects the file to hold m_storedBytes.
 * At launch restoreSavedSession() loads a state or makes an offer, settled by resumeSavedSession()
 * or startFresh(); prepareToQuit() saves before it awaits the cancellation step.
 */
#include "focus/FocusSession.h"

#include "platform/StrictJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenk {

using namespace Qt::StringLiterals;

// One background loop of a running session: arm a wait, wake, do the work, arm again. The
// session owns it; cancelling stops the timer, so a cancelled loop can never deliver a late tick,
// even when it is cancelled from inside its own work.
class FocusSessionTask final : public QObject {
public:
    using NextWait = std::function<std::optional<double>()>;
    using AfterWake = std::function<bool()>;

    // Arms at once, so nextWait runs before the caller has stored the pointer to the new task. The
    // session state it reads must already be in place.
    FocusSessionTask(std::unique_ptr<FocusTaskTimer> timer, NextWait nextWait, AfterWake afterWake, QObject *parent)
        : QObject(parent)
        , m_timer(std::move(timer))
        , m_nextWait(std::move(nextWait))
        , m_afterWake(std::move(afterWake))
    {
        connect(m_timer.get(), &FocusTaskTimer::timeout, this, &FocusSessionTask::wake);
        arm();
    }

    void cancel()
    {
        // Stopping the timer is not enough: when cancel() is called from inside m_afterWake,
        // wake() goes on to arm(), and only this flag keeps it from starting the timer again.
        m_cancelled = true;
        m_timer->stop();
    }
    // False once cancelled or ended by itself.
    [[nodiscard]] bool isActive() const { return !m_cancelled; }

private:
    void arm()
    {
        if (m_cancelled)
            return;
        const auto wait = m_nextWait();
        // A missing wait and a timer that refuses to start both end the loop.
        if (!wait || !m_timer->startAfter(*wait))
            m_cancelled = true; // the loop has ended by itself
    }

    void wake()
    {
        if (m_cancelled)
            return;
        // The work may cancel this very task. That is why cancelTask() uses deleteLater(): the
        // object still exists when the flag is read afterwards.
        if (!m_afterWake())
            m_cancelled = true;
        arm();
    }

    std::unique_ptr<FocusTaskTimer> m_timer;
    NextWait m_nextWait;
    AfterWake m_afterWake;
    bool m_cancelled = false;
};

namespace {

FocusRecoveryPhase recoveryPhase(FocusSession::Phase phase)
{
    switch (phase) {
    case FocusSession::Phase::idle:
        return FocusRecoveryPhase::idle;
    case FocusSession::Phase::running:
        return FocusRecoveryPhase::running;
    case FocusSession::Phase::paused:
        return FocusRecoveryPhase::paused;
    case FocusSession::Phase::completed:
        return FocusRecoveryPhase::completed;
    }
    return FocusRecoveryPhase::idle;
}

// Seconds between saves of a running session. When the clock cannot be trusted at the next launch,
// the saved remaining time is offered as it stands, so successful saves keep it about a minute old
// at most.
constexpr double checkpointInterval = 60.0;

} // namespace

// Touches no storage; restoreSavedSession() has to be called to load a saved session. The duration
// must lie between 1 and 86400 seconds, or snapshots of this session fail validation. Without
// storage the session runs unsaved.
FocusSession::FocusSession(double duration, SampleClock sampleClock, std::unique_ptr<FocusRecoveryStorage> storage,
    IntentSink onNotificationIntent, CueSink onSound, FocusTaskTimerFactory timers, QObject *parent)
    : QObject(parent)
    , m_duration(duration)
    , m_remaining(duration)
    , m_sampleClock(std::move(sampleClock))
    , m_storage(std::move(storage))
    , m_onNotificationIntent(std::move(onNotificationIntent))
    , m_onSound(std::move(onSound))
    , m_timers(std::move(timers))
    , m_sessionID(platform::newUuid())
    , m_generationID(platform::newUuid())
{
}

FocusSession::~FocusSession()
{
    // Stops the timers while the members used by their callbacks still exist; the task objects
    // themselves are children and go with QObject.
    cancelTasks();
}

FocusSession::SampleClock FocusSession::sampleSystemClock(const FocusClockReading &clock)
{
    // Captures the clock by reference, so the clock must outlive the returned function and the
    // session holding it.
    return [&clock] { return sampleFocusClock(clock); };
}

// MARK: observed fields

void FocusSession::setDuration(double duration)
{
    // This setter and those below stay silent when nothing changes, and store the new value before
    // emitting, so a slot reads the new state.
    if (duration == m_duration)
        return;
    m_duration = duration;
    Q_EMIT durationChanged();
}

void FocusSession::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void FocusSession::setRemaining(double remaining)
{
    if (remaining == m_remaining)
        return;
    m_remaining = remaining;
    Q_EMIT remainingChanged();
}

void FocusSession::setPendingRecovery(const std::optional<FocusRecoveryOffer> &offer)
{
    if (offer == m_pendingRecovery)
        return;
    m_pendingRecovery = offer;
    Q_EMIT pendingRecoveryChanged();
}

void FocusSession::setHasUnacknowledgedCompletion(bool value)
{
    if (value == m_hasUnacknowledgedCompletion)
        return;
    m_hasUnacknowledgedCompletion = value;
    Q_EMIT hasUnacknowledgedCompletionChanged();
}

void FocusSession::setRecoveryError(const std::optional<QString> &error)
{
    if (error == m_recoveryError)
        return;
    m_recoveryError = error;
    Q_EMIT recoveryErrorChanged();
}

void FocusSession::setPreparingToQuit(bool value)
{
    if (value == m_isPreparingToQuit)
        return;
    m_isPreparingToQuit = value;
    Q_EMIT isPreparingToQuitChanged();
}

void FocusSession::setRecoveryNotificationIdentity(const std::optional<FocusNotificationIdentity> &identity)
{
    if (identity == m_recoveryNotificationIdentity)
        return;
    m_recoveryNotificationIdentity = identity;
    Q_EMIT recoveryNotificationIdentityChanged();
}

void FocusSession::setCompletionSoundEnabled(bool enabled)
{
    if (enabled == m_completionSoundEnabled)
        return;
    m_completionSoundEnabled = enabled;
    Q_EMIT completionSoundEnabledChanged();
}

void FocusSession::setBlockedRecovery(bool value)
{
    if (value == m_blockedRecovery)
        return;
    m_blockedRecovery = value;
    Q_EMIT blockedRecoveryChanged();
}

// MARK: derived values

qint64 FocusSession::wholeSecondsRemaining(double remaining)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // NaN and both infinities give the largest value, even minus infinity, because they must not
    // reach the integer conversion.
    if (!std::isfinite(remaining))
        return largest;
    // Rounds up, so 0.2 seconds left still counts as 1 and zero appears only when the time is
    // really over.
    const double ceiling = std::ceil(remaining);
    if (ceiling >= 9223372036854775808.0) // 2^63: beyond it the conversion is undefined
        return largest;
    if (ceiling < 0.0)
        return 0;
    return static_cast<qint64>(ceiling);
}

QString FocusSession::clockText(double remaining)
{
    const qint64 seconds = wholeSecondsRemaining(remaining);
    // Minutes are not folded into hours: 1500 gives "25:00" and 86400 gives "1440:00". Because of
    // the rounding, 59.2 gives "01:00".
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString FocusSession::clockText() const
{
    return clockText(m_remaining);
}

QString FocusSession::statusTitle() const
{
    // The order is the priority: an open recovery decision hides the quit title, and that one
    // hides the phase.
    if (needsRecoveryDecision())
        return u"Review saved session"_s;
    if (m_isPreparingToQuit)
        return u"Saving before quit"_s;
    switch (m_phase) {
    case Phase::idle:
        return u"Ready"_s;
    case Phase::running:
        return u"Focusing"_s;
    case Phase::paused:
        return u"Paused"_s;
    case Phase::completed:
        return u"Complete"_s;
    }
    return {};
}

QString focusMenuBarStatusText(const FocusSession &session, bool coffeeMugRunning)
{
    QString text = session.hasUnacknowledgedCompletion() ? u"Focus complete"_s : session.statusTitle();
    if (coffeeMugRunning)
        text += u"; Coffee mug active"_s;
    return text;
}

double FocusSession::currentRemaining(const FocusClockSample &sample) const
{
    // Kept within 0 and the duration because validate() refuses anything else. With a duration of
    // 600 and a deadline of 1600, a clock reading of 990 would give 610 and is cut to 600. When
    // the clock is unreadable, the last derived value is used.
    if (m_phase == Phase::running && m_deadline && std::isfinite(sample.continuousSeconds))
        return std::min(m_duration, std::max(0.0, *m_deadline - sample.continuousSeconds));
    return m_remaining;
}

bool FocusSession::isUsable(const FocusClockSample &sample)
{
    // Negative zero compares equal to zero, so it is usable.
    return std::isfinite(sample.continuousSeconds) && sample.continuousSeconds >= 0.0;
}

// MARK: intents and cues

void FocusSession::sendIntent(const FocusNotificationIntent &intent)
{
    if (m_onNotificationIntent)
        m_onNotificationIntent(intent);
}

void FocusSession::sendRunningIntent()
{
    // The intent carries an absolute deadline on the continuous clock, so it means nothing unless
    // a countdown is really running.
    if (m_phase != Phase::running || !m_deadline || !std::isfinite(*m_deadline))
        return;
    sendIntent(FocusNotificationIntent::running(identity(), *m_deadline));
}

void FocusSession::playCue(FocusCue cue)
{
    if (m_onSound)
        m_onSound(cue);
}

// MARK: user operations

void FocusSession::start()
{
    if (userOperationsRefused() || m_phase == Phase::running)
        return;
    const FocusClockSample sample = m_sampleClock();
    // Tested before any state changes, so an unreadable clock leaves the session as it was.
    if (!isUsable(sample)) {
        setRecoveryError(clockUnreadableMessage);
        return;
    }
    // A completed session has nothing left, so it gets the full duration and counts as a new
    // session. A paused one continues with its remaining time and sessionID.
    if (m_phase == Phase::completed) {
        setRemaining(m_duration);
        m_sessionID = platform::newUuid();
    }
    m_generationID = platform::newUuid();
    // Started at 1000 with 1500 seconds left, the deadline is 2500. The same sample goes into the
    // snapshot, so the saved and the live deadline agree.
    m_deadline = sample.continuousSeconds + m_remaining;
    setPhase(Phase::running);
    // Has to come before the save, since validate() refuses a running session with an
    // unacknowledged completion.
    setHasUnacknowledgedCompletion(false);
    checkpoint(sample); // a failed save leaves its sentence; the countdown runs regardless
    sendRunningIntent();
    playCue(FocusCue::buttonPress);
    startTasks();
}

void FocusSession::pause()
{
    if (userOperationsRefused() || m_phase != Phase::running)
        return;
    // Brings m_remaining up to the moment of pausing. The deadline is dropped next, and from then
    // on m_remaining alone holds the time left.
    tick(m_sampleClock());
    if (m_phase != Phase::running)
        return; // the countdown completed in that tick
    m_deadline.reset();
    setPhase(Phase::paused);
    cancelTasks();
    checkpoint(m_sampleClock());
    sendIntent(FocusNotificationIntent::cancel());
    playCue(FocusCue::buttonPress);
}

void FocusSession::reset()
{
    if (userOperationsRefused() || m_phase == Phase::idle)
        return;
    cancelTasks();
    m_deadline.reset();
    // An idle snapshot is valid only with the full duration and no open completion, so these
    // fields are set before the checkpoint below.
    setRemaining(m_duration);
    setPhase(Phase::idle);
    setHasUnacknowledgedCompletion(false);
    m_sessionID = platform::newUuid();
    m_generationID = platform::newUuid();
    checkpoint(m_sampleClock());
    sendIntent(FocusNotificationIntent::cancel());
    playCue(FocusCue::buttonPress);
}

void FocusSession::acknowledgeCompletion()
{
    if (userOperationsRefused() || !m_hasUnacknowledgedCompletion)
        return;
    // The phase stays completed and only the flag changes; saving it keeps the completion from
    // being presented as unacknowledged at the next launch.
    setHasUnacknowledgedCompletion(false);
    checkpoint(m_sampleClock());
    sendIntent(FocusNotificationIntent::cancel());
}

void FocusSession::refresh()
{
    if (userOperationsRefused())
        return;
    const FocusClockSample sample = m_sampleClock();
    tick(sample);
    checkpoint(sample);
    // The tick may just have completed the countdown and sent its own intent. If it still runs,
    // the loops are restarted so their waits are computed from the present clock.
    if (m_phase == Phase::running) {
        sendRunningIntent();
        startTasks();
    }
}

// A live countdown completes only here, whichever loop or user call brings the sample. The
// deadline is compared with the clock each time, so late or skipped ticks cause no drift.
void FocusSession::tick(const FocusClockSample &sample)
{
    if (m_isPreparingToQuit || m_phase != Phase::running || !m_deadline)
        return;
    // The deadline is kept, so the countdown picks up correctly with the next readable sample.
    if (!std::isfinite(sample.continuousSeconds)) {
        setRecoveryError(tickClockUnreadableMessage);
        return;
    }
    // With a deadline of 2500, a sample of 2487.7 leaves 12.3 seconds, and a sample of 2512 leaves
    // 0 and completes the session.
    const double left = std::max(0.0, *m_deadline - sample.continuousSeconds);
    setRemaining(std::min(m_duration, left));
    // The exact comparison holds because max() yields precisely 0.0 at or after the deadline.
    if (m_remaining != 0.0)
        return;
    m_deadline.reset();
    setPhase(Phase::completed);
    setHasUnacknowledgedCompletion(true);
    cancelTasks();
    // Saved after the phase and the flag are set, so the file records a completion that is still
    // to be acknowledged.
    checkpoint(sample);
    sendIntent(FocusNotificationIntent::liveCompleted(identity()));
    // The preference governs only this sound; button cues are played regardless.
    if (m_completionSoundEnabled)
        playCue(FocusCue::success);
}

void FocusSession::tickNow()
{
    tick(m_sampleClock());
}

void FocusSession::tickAndCheckpoint()
{
    if (userOperationsRefused())
        return;
    // One sample serves both calls, so the saved remaining time belongs to the saved clock
    // reading.
    const FocusClockSample sample = m_sampleClock();
    tick(sample);
    checkpoint(sample);
}

// MARK: saving

FocusRecoverySnapshot FocusSession::snapshotFor(
    const FocusClockSample &sample, FocusRecoveryPhase phase, double remaining) const
{
    // Phase and remaining come from the caller because resuming, starting fresh and quitting write
    // a state the session has not entered yet. The other fields describe the session as it is, and
    // callers overwrite those that will differ.
    FocusRecoverySnapshot snapshot;
    snapshot.sessionID = m_sessionID;
    snapshot.generationID = m_generationID;
    snapshot.phase = phase;
    snapshot.duration = m_duration;
    snapshot.remaining = remaining;
    snapshot.savedAt = sample.wallDate;
    snapshot.continuousAtSave = sample.continuousSeconds;
    snapshot.bootID = sample.bootID;
    snapshot.completionAcknowledged = !m_hasUnacknowledgedCompletion;
    return snapshot;
}

bool FocusSession::checkpoint(std::optional<FocusClockSample> sample)
{
    // Until the user has decided, the file must keep what the decision is about. The shown error
    // is left alone.
    if (needsRecoveryDecision())
        return false;
    const FocusClockSample taken = sample ? *sample : m_sampleClock();
    // A running session is saved as running: its deadline is continuousAtSave plus remaining.
    return writeSnapshot(snapshotFor(taken, recoveryPhase(m_phase), currentRemaining(taken)), false);
}

bool FocusSession::writeSnapshot(const FocusRecoverySnapshot &snapshot, bool preserveUnreadable)
{
    // Having no storage counts as a successful save, so resuming, starting fresh and quitting
    // still work.
    if (!m_storage) {
        setRecoveryError(std::nullopt);
        return true;
    }
    const auto encoded = snapshot.encode();
    std::expected<void, FocusRecoveryError> written;
    // Cleared on each attempt; startFresh() reads it afterwards to choose its sentence.
    m_lastWriteError.reset();
    if (!encoded) {
        written = std::unexpected(encoded.error());
    } else if (preserveUnreadable) {
        const auto replaced = m_storage->preserveAndReplace(*encoded);
        if (!replaced)
            written = std::unexpected(replaced.error());
    } else {
        written = m_storage->compareAndWrite(*encoded, m_storedBytes);
    }
    if (written) {
        // Becomes the expectation for the next compareAndWrite(). If it lagged behind the file,
        // the next save would be refused as changed.
        m_storedBytes = *encoded;
        setRecoveryError(std::nullopt);
        return true;
    }
    m_lastWriteError = written.error();
    setRecoveryError(message(written.error()));
    // This mode is used only when recovery is already blocked, so there is nothing left to find
    // out about the file.
    if (preserveUnreadable)
        return false;
    // Tell a write that failed from a file that changed behind our back; never overwrite the latter.
    const auto current = m_storage->read();
    // A file that cannot be read shows neither outcome, so the expectation stays as it was and the
    // next save compares again.
    if (!current)
        return false;
    if (encoded && *current == *encoded)
        m_storedBytes = *encoded; // the new bytes reached the disk although a later step failed
    else if (*current != m_storedBytes)
        setBlockedRecovery(true);
    return false;
}

// MARK: background loops

std::unique_ptr<FocusTaskTimer> FocusSession::makeTimer(FocusSessionLoop loop) const
{
    if (m_timers)
        return m_timers(loop);
    return std::make_unique<BootTimeFocusTaskTimer>();
}

void FocusSession::cancelTask(QPointer<FocusSessionTask> &task)
{
    if (!task)
        return;
    task->cancel();
    // It may be the loop whose work is running right now; delete it once that work returns.
    task->deleteLater();
    task.clear();
}

void FocusSession::cancelTasks()
{
    cancelTask(m_ticker);
    cancelTask(m_deadlineTask);
    cancelTask(m_checkpointTask);
}

void FocusSession::cancelTicker()
{
    cancelTask(m_ticker);
}

void FocusSession::startTasks()
{
    // The deadline and the running phase must be set before this call: each new task asks for its
    // first wait while it is constructed and ends itself if it gets none.
    cancelTasks();
    if (m_phase != Phase::running)
        return;
    startTicker();
    // Runs whether or not the display is visible, so completion does not depend on the ticker.
    m_deadlineTask = new FocusSessionTask(
        makeTimer(FocusSessionLoop::deadline), [this] { return deadlineWait(); },
        [this] {
            tick(m_sampleClock());
            // Ends the loop if it wakes during quit preparation; prepareToQuit() starts the loops
            // again when the quit is called off.
            return !m_isPreparingToQuit;
        },
        this);
    if (m_storage) {
        m_checkpointTask = new FocusSessionTask(
            makeTimer(FocusSessionLoop::checkpoint), [] { return std::optional(checkpointInterval); },
            [this] { return afterCheckpointWait(); }, this);
    }
}

void FocusSession::startTicker()
{
    // Never two tickers: a second call replaces the first.
    cancelTask(m_ticker);
    if (!m_displayVisible || m_phase != Phase::running)
        return;
    m_ticker = new FocusSessionTask(
        makeTimer(FocusSessionLoop::ticker), [this] { return tickerWait(); },
        [this] {
            tick(m_sampleClock());
            return !m_isPreparingToQuit;
        },
        this);
}

std::optional<double> FocusSession::deadlineWait() const
{
    if (m_phase != Phase::running || !m_deadline)
        return std::nullopt;
    // Wakes at the deadline, at most a day ahead, and never in a tight loop.
    const double wait = std::clamp(*m_deadline - m_sampleClock().continuousSeconds, 0.01, 86400.0);
    // Tested after the clamp because a NaN passes through std::clamp unchanged, its comparisons
    // both being false.
    if (!std::isfinite(wait))
        return std::nullopt;
    return wait;
}

std::optional<double> FocusSession::tickerWait() const
{
    if (m_phase != Phase::running || !m_displayVisible)
        return std::nullopt;
    // Until the shown whole second changes: 0.3 s at 12.3 s left, a full second at 12.0 s.
    const double r = currentRemaining(m_sampleClock());
    // The lower bound avoids tiny waits: at 12.01 seconds left the difference is 0.01, but the
    // loop waits 0.02 and wakes just past the change.
    const double wait = std::clamp(r - (std::ceil(r) - 1.0), 0.02, 1.0);
    if (!std::isfinite(wait))
        return std::nullopt;
    return wait;
}

bool FocusSession::afterCheckpointWait()
{
    if (m_phase != Phase::running)
        return false;
    // During a pending decision or a quit the save is skipped but the loop goes on, unlike the
    // other two loops, so saving resumes by itself later.
    if (!needsRecoveryDecision() && !m_isPreparingToQuit) {
        const FocusClockSample sample = m_sampleClock();
        tick(sample);
        checkpoint(sample);
    }
    // If the tick above completed the countdown, the task is already cancelled and this result no
    // longer matters.
    return true;
}

bool FocusSession::hasTicker() const
{
    // The pointer alone proves nothing: a loop that ended by itself stays in place until
    // cancelTask() clears it.
    return m_ticker && m_ticker->isActive();
}

bool FocusSession::hasDeadlineTask() const
{
    return m_deadlineTask && m_deadlineTask->isActive();
}

bool FocusSession::hasCheckpointTask() const
{
    return m_checkpointTask && m_checkpointTask->isActive();
}

void FocusSession::setDisplayVisible(bool visible)
{
    if (visible == m_displayVisible)
        return;
    m_displayVisible = visible;
    cancelTask(m_ticker);
    if (visible) {
        // Corrects the shown time at once, before the first wait. If this completes the countdown,
        // startTicker() does nothing.
        tickNow();
        startTicker();
    }
}

// MARK: saved-session recovery and quit

void FocusSession::restoreSavedSession()
{
    if (!m_storage)
        return;
    const auto blockWith = [this](FocusRecoveryError error) {
        setBlockedRecovery(true);
        const QString where = m_storage->location();
        // Something that is no plain file of ours sits at the path (a link, folder or pipe, or a
        // linked folder on the way): only the user can clear it, so say where and how.
        if (error == FocusRecoveryError::unavailable && !where.isEmpty())
            setRecoveryError(blockedFileMessage.arg(where));
        else
            setRecoveryError(message(error));
    };
    const auto read = m_storage->read();
    if (!read) {
        blockWith(read.error());
        return;
    }
    if (!*read)
        return;
    m_storedBytes = **read; // kept even when undecodable: it is what the file holds
    const auto decoded = FocusRecoverySnapshot::decode(**read);
    if (!decoded) {
        blockWith(decoded.error());
        return;
    }
    const FocusRecoverySnapshot &snapshot = *decoded;
    // Loaded before the phase is looked at. For a paused or running snapshot the phase here stays
    // unchanged until the user accepts the offer, though the restored time is already visible.
    setDuration(snapshot.duration);
    setRemaining(snapshot.remaining);
    m_sessionID = snapshot.sessionID;
    m_generationID = snapshot.generationID;
    setRecoveryNotificationIdentity(identity());

    switch (snapshot.phase) {
    case FocusRecoveryPhase::idle:
        return;
    case FocusRecoveryPhase::paused:
        setPendingRecovery(FocusRecoveryOffer {snapshot.sessionID, FocusRecoveryPhase::paused, snapshot.duration,
            snapshot.remaining, FocusRecoveryOffer::Reason::paused});
        return;
    // A completion needs no decision, so it is restored directly, including whether the user has
    // already acknowledged it.
    case FocusRecoveryPhase::completed:
        setPhase(Phase::completed);
        setHasUnacknowledgedCompletion(!snapshot.completionAcknowledged);
        return;
    case FocusRecoveryPhase::running:
        break;
    }

    // A saved deadline is trusted only within the same boot and when the clock moved forward.
    const FocusClockSample sample = m_sampleClock();
    const double elapsed = sample.continuousSeconds - snapshot.continuousAtSave;
    // A bootID missing on either side counts as untrusted, because readings from different boots
    // have no common zero and cannot be subtracted.
    const bool trusted = snapshot.bootID && sample.bootID && *snapshot.bootID == *sample.bootID
        && std::isfinite(sample.continuousSeconds) && std::isfinite(elapsed) && elapsed >= 0.0;
    if (!trusted) {
        // No elapsed time can be worked out here, so the saved remaining time is offered
        // unchanged.
        setPendingRecovery(FocusRecoveryOffer {snapshot.sessionID, FocusRecoveryPhase::running, snapshot.duration,
            snapshot.remaining, FocusRecoveryOffer::Reason::clockUncertain});
        return;
    }
    // Saved at 5000 with 600 seconds left: at 5200 there are 400 left and an offer is made; at
    // 5700 nothing is left and the session is completed.
    const double left = std::max(0.0, snapshot.remaining - elapsed);
    setRemaining(left);
    if (left > 0.0) {
        setPendingRecovery(FocusRecoveryOffer {snapshot.sessionID, FocusRecoveryPhase::running, snapshot.duration, left,
            FocusRecoveryOffer::Reason::interrupted});
        return;
    }
    // The countdown ended while Plenk was not running: a completion, saved, without cue or intent.
    setPhase(Phase::completed);
    setHasUnacknowledgedCompletion(true);
    checkpoint(sample);
}

bool FocusSession::resumeSavedSession()
{
    if (m_isPreparingToQuit || m_blockedRecovery || !m_pendingRecovery)
        return false;
    const FocusClockSample sample = m_sampleClock();
    if (!isUsable(sample)) {
        setRecoveryError(clockUnreadableMessage);
        return false;
    }
    const FocusRecoveryOffer offer = *m_pendingRecovery;
    const QUuid generation = platform::newUuid();
    // Written before the session changes, so a failed save leaves the offer standing for another
    // try. It goes straight to writeSnapshot() because checkpoint() refuses while a decision is
    // open.
    FocusRecoverySnapshot snapshot = snapshotFor(sample, FocusRecoveryPhase::running, offer.remaining);
    snapshot.sessionID = offer.sessionID;
    snapshot.generationID = generation;
    snapshot.completionAcknowledged = true;
    if (!writeSnapshot(snapshot, false))
        return false;
    m_sessionID = offer.sessionID;
    m_generationID = generation;
    setRemaining(offer.remaining);
    // Counts from the moment of resuming, so the time spent deciding is not lost: 400 seconds
    // accepted at 6000 end at 6400.
    m_deadline = sample.continuousSeconds + offer.remaining;
    setPendingRecovery(std::nullopt);
    setHasUnacknowledgedCompletion(false);
    // Set after the deadline, since the intent and the loops below need both to be in place.
    setPhase(Phase::running);
    sendRunningIntent();
    playCue(FocusCue::buttonPress);
    startTasks();
    return true;
}

// The way out of a pending offer or a blocked file, so it refuses only during quit preparation.
// The discarded session's duration is kept for the new one.
bool FocusSession::startFresh()
{
    if (m_isPreparingToQuit)
        return false;
    const FocusClockSample sample = m_sampleClock();
    if (!isUsable(sample)) {
        setRecoveryError(clockUnreadableMessage);
        return false;
    }
    const QUuid session = platform::newUuid();
    const QUuid generation = platform::newUuid();
    FocusRecoverySnapshot snapshot = snapshotFor(sample, FocusRecoveryPhase::idle, m_duration);
    snapshot.sessionID = session;
    snapshot.generationID = generation;
    snapshot.completionAcknowledged = true;
    // An unusable or foreign file is copied aside before it is replaced.
    if (!writeSnapshot(snapshot, m_blockedRecovery)) {
        // Nothing Plenk can open may be replaced: say why the button did nothing.
        const QString where = m_storage ? m_storage->location() : QString();
        // Replaces the general sentence set by writeSnapshot() with one that names the place, when
        // there is a place to name.
        if (m_lastWriteError == FocusRecoveryError::unavailable && !where.isEmpty())
            setRecoveryError(startFreshBlockedMessage.arg(where));
        return false;
    }
    // Reached only once the file holds the fresh session; until then a failure leaves countdown,
    // offer and block as they were.
    cancelTasks();
    m_sessionID = session;
    m_generationID = generation;
    m_deadline.reset();
    setRemaining(m_duration);
    setPhase(Phase::idle);
    setHasUnacknowledgedCompletion(false);
    setPendingRecovery(std::nullopt);
    // The block can be lifted now because m_storedBytes matches the file again and ordinary saves
    // can compare against it.
    setBlockedRecovery(false);
    sendIntent(FocusNotificationIntent::cancel());
    return true;
}

QCoro::Task<bool> FocusSession::prepareToQuit(CancellationStep cancellationStep)
{
    if (m_isPreparingToQuit)
        co_return false;
    // The session may be destroyed while the coroutine is suspended, so this is tested after each
    // co_await before any member is used.
    QPointer<FocusSession> self(this);
    if (needsRecoveryDecision()) {
        // A blocked countdown that still runs cannot be saved as paused; keep the application open.
        if (m_phase == Phase::running)
            co_return false;
        // Nothing is written: the offer or the unusable file is found again at the next launch.
        setPreparingToQuit(true);
        // Without a step there is nothing to wait for, and the quit counts as confirmed.
        const bool confirmed = cancellationStep ? co_await cancellationStep() : true;
        if (!self)
            co_return false;
        setPreparingToQuit(false);
        if (!confirmed)
            setRecoveryError(quitCancellationFailedMessage);
        co_return confirmed;
    }

    const FocusClockSample sample = m_sampleClock();
    if (!isUsable(sample)) {
        setRecoveryError(clockUnreadableMessage);
        co_return false;
    }
    tick(sample);
    const double quitRemaining = currentRemaining(sample);
    // A running countdown is saved as paused, so time spent closed is not subtracted and the next
    // launch offers it as it stood. Other phases are saved as they are.
    const FocusRecoveryPhase savedPhase
        = m_phase == Phase::running ? FocusRecoveryPhase::paused : recoveryPhase(m_phase);
    // The save comes before the cancellation step, so a failure keeps the application open with
    // its notification still scheduled as before.
    if (!writeSnapshot(snapshotFor(sample, savedPhase, quitRemaining), false))
        co_return false;

    // While the step runs, user operations are refused and ticks do nothing.
    setPreparingToQuit(true);
    const bool confirmed = cancellationStep ? co_await cancellationStep() : true;
    if (!self)
        co_return false;
    setPreparingToQuit(false);
    // Only now does the live session follow the file. Until this point the deadline was kept so
    // the countdown could go on.
    if (confirmed) {
        cancelTasks();
        m_deadline.reset();
        // Takes the value that was saved: if 312.4 seconds were left and the step took two, both
        // the file and the session still say 312.4.
        setRemaining(quitRemaining);
        if (m_phase == Phase::running)
            setPhase(Phase::paused);
        co_return true;
    }
    // The alert may still fire: keep the countdown running and saved as running.
    const FocusClockSample again = m_sampleClock();
    // Ticks were ignored during the wait, so this one catches up and may complete the countdown.
    tick(again);
    // Overwrites the paused snapshot written above with the state the session is really in.
    const bool saved = checkpoint(again);
    // Ticker and deadline loops that woke during the wait have ended themselves, so all loops are
    // started anew.
    if (m_phase == Phase::running) {
        sendRunningIntent();
        startTasks();
    }
    // Comes after the checkpoint because a successful save clears the error. If the save failed,
    // its own sentence stays visible.
    if (saved)
        setRecoveryError(quitCancellationFailedWhileRunningMessage);
    co_return false;
}

} // namespace plenk
