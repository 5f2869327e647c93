#pragma once

#include "focus/FocusClock.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusRecoverySnapshot.h"
#include "focus/FocusRecoveryStorage.h"
#include "focus/FocusTaskTimer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace plenk {

class FocusSessionTask;

// A saved session waiting for the user's decision (resume or start fresh).
struct FocusRecoveryOffer {
    enum class Reason {
        interrupted, // a running countdown of this boot; the time since the save is already deducted
        paused, // a paused countdown, also what a quit leaves behind
        clockUncertain, // a running countdown whose elapsed time cannot be trusted; the saved remaining
    };

    QUuid sessionID;
    FocusRecoveryPhase sourcePhase = FocusRecoveryPhase::paused;
    double duration = 0.0;
    double remaining = 0.0;
    Reason reason = Reason::paused;

    friend bool operator==(const FocusRecoveryOffer &, const FocusRecoveryOffer &) = default;
};

// The cues a session asks for; the composition root plays buttonPress as an interaction cue and
// success through the completion voice.
enum class FocusCue { buttonPress, success };

// The focus timer: one countdown with the phases idle, running, paused and completed, measured
// on the sleep-inclusive clock only. Every change is saved at once through a compare-and-swap
// snapshot store, so the countdown survives a quit, a crash and a restart. The session never
// talks to the notification centre or the sound service: it reports intents and cues through
// the two functions it is given.
class FocusSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusSession)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(double remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(
        bool hasUnacknowledgedCompletion READ hasUnacknowledgedCompletion NOTIFY hasUnacknowledgedCompletionChanged)
    Q_PROPERTY(bool isPreparingToQuit READ isPreparingToQuit NOTIFY isPreparingToQuitChanged)
    Q_PROPERTY(bool completionSoundEnabled READ completionSoundEnabled WRITE setCompletionSoundEnabled NOTIFY
            completionSoundEnabledChanged)
    Q_PROPERTY(bool blockedRecovery READ blockedRecovery NOTIFY blockedRecoveryChanged)
public:
    enum class Phase { idle, running, paused, completed };
    Q_ENUM(Phase)

    using SampleClock = std::function<FocusClockSample()>;
    using IntentSink = std::function<void(const FocusNotificationIntent &)>;
    using CueSink = std::function<void(FocusCue)>;
    // Awaited by prepareToQuit: true once the pending completion notification is confirmed cancelled.
    using CancellationStep = std::function<QCoro::Task<bool>()>;

    static inline const QString clockUnreadableMessage
        = QStringLiteral("Plenk could not read the Focus clock. Please try again.");
    static inline const QString tickClockUnreadableMessage
        = QStringLiteral("Plenk could not read the Focus clock. The session has not been reset.");
    static inline const QString quitCancellationFailedMessage
        = QStringLiteral("Plenk could not cancel the Focus notification. Please try quitting again.");
    static inline const QString quitCancellationFailedWhileRunningMessage = QStringLiteral(
        "Plenk could not cancel the Focus notification. Your session is still available; please try quitting again.");
    // %1: the snapshot's path.
    static inline const QString blockedFileMessage
        = QStringLiteral("Plenk could not open the saved Focus session at %1. Plenk only uses a plain file there, in "
                         "folders that are not links. Move or remove what is at that path, then choose Start fresh.");
    static inline const QString startFreshBlockedMessage
        = QStringLiteral("Start fresh cannot replace %1: it is not a plain file Plenk may open, and Plenk never "
                         "deletes what it cannot read. Move or remove it yourself, then choose Start fresh again.");

    // Without storage nothing is read or written and every save succeeds. Without a timer
    // factory the loops sleep on the boot-time clock.
    FocusSession(double duration, SampleClock sampleClock, std::unique_ptr<FocusRecoveryStorage> storage,
        IntentSink onNotificationIntent, CueSink onSound, FocusTaskTimerFactory timers = {}, QObject *parent = nullptr);
    ~FocusSession() override;

    // A sampling function over a clock that outlives the session.
    [[nodiscard]] static SampleClock sampleSystemClock(const FocusClockReading &clock);

    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] double remaining() const { return m_remaining; }
    [[nodiscard]] const std::optional<FocusRecoveryOffer> &pendingRecovery() const { return m_pendingRecovery; }
    [[nodiscard]] bool hasUnacknowledgedCompletion() const { return m_hasUnacknowledgedCompletion; }
    [[nodiscard]] const std::optional<QString> &recoveryError() const { return m_recoveryError; }
    void setRecoveryError(const std::optional<QString> &error);
    [[nodiscard]] bool isPreparingToQuit() const { return m_isPreparingToQuit; }
    [[nodiscard]] const std::optional<FocusNotificationIdentity> &recoveryNotificationIdentity() const
    {
        return m_recoveryNotificationIdentity;
    }
    [[nodiscard]] bool completionSoundEnabled() const { return m_completionSoundEnabled; }
    void setCompletionSoundEnabled(bool enabled);
    [[nodiscard]] bool blockedRecovery() const { return m_blockedRecovery; }
    [[nodiscard]] QUuid sessionID() const { return m_sessionID; }
    [[nodiscard]] QUuid generationID() const { return m_generationID; }
    [[nodiscard]] FocusNotificationIdentity identity() const { return {m_sessionID, m_generationID}; }
    [[nodiscard]] std::optional<double> deadline() const { return m_deadline; }
    [[nodiscard]] const std::optional<QByteArray> &storedBytes() const { return m_storedBytes; }
    [[nodiscard]] bool displayVisible() const { return m_displayVisible; }

    // A saved session waits for a decision, or the saved file blocks saving.
    [[nodiscard]] bool needsRecoveryDecision() const { return m_pendingRecovery.has_value() || m_blockedRecovery; }
    // "25:00": whole minutes (at least two digits) and seconds of the ceiling of `remaining`.
    [[nodiscard]] QString clockText() const;
    [[nodiscard]] static qint64 wholeSecondsRemaining(double remaining);
    [[nodiscard]] static QString clockText(double remaining);
    [[nodiscard]] QString statusTitle() const;
    // What a snapshot and the ticker use: derived from the deadline while running.
    [[nodiscard]] double currentRemaining(const FocusClockSample &sample) const;
    [[nodiscard]] FocusClockSample sampleClock() const { return m_sampleClock(); }

    // User operations; a refused call changes nothing, writes nothing and plays nothing.
    void start();
    void pause();
    void reset();
    void acknowledgeCompletion();
    // After wake, clock, time-zone and day changes and every activation of the application.
    void refresh();
    void tick(const FocusClockSample &sample);
    // Saves the current state; false when nothing was saved (decision pending, or a failure).
    bool checkpoint(std::optional<FocusClockSample> sample = std::nullopt);

    // For the store: a tick with a fresh sample (the main window becomes active, the companion
    // opens), and a tick plus checkpoint with one fresh sample (the dashboard hides, the
    // application resigns active, "Try saving again"), skipped while a decision is pending or
    // the session prepares to quit.
    void tickNow();
    void tickAndCheckpoint();
    // The display gate: whether a countdown is on screen. A change cancels the ticker and, when
    // visible, ticks at once and starts a new one.
    void setDisplayVisible(bool visible);

    void startTasks();
    void cancelTasks();
    // Starts the display ticker while running and displayed, replacing any ticker there was.
    void startTicker();
    void cancelTicker();
    [[nodiscard]] bool hasTicker() const;
    [[nodiscard]] bool hasDeadlineTask() const;
    [[nodiscard]] bool hasCheckpointTask() const;

    // Turns the snapshot file into nothing, an offer, a completion or a blocked state. Called once,
    // right after creation.
    void restoreSavedSession();
    // Runs the offered session; true when it now runs.
    bool resumeSavedSession();
    // Replaces the saved session (preserving an unusable file first) by a new idle one.
    bool startFresh();
    // Saves a running countdown as paused and waits for the notification to be cancelled; true
    // when the application may terminate. On false, recoveryError says why.
    QCoro::Task<bool> prepareToQuit(CancellationStep cancellationStep);

Q_SIGNALS:
    void durationChanged();
    void phaseChanged();
    void remainingChanged();
    void pendingRecoveryChanged();
    void hasUnacknowledgedCompletionChanged();
    void recoveryErrorChanged();
    void isPreparingToQuitChanged();
    void recoveryNotificationIdentityChanged();
    void completionSoundEnabledChanged();
    void blockedRecoveryChanged();

private:
    [[nodiscard]] static bool isUsable(const FocusClockSample &sample);
    [[nodiscard]] bool userOperationsRefused() const { return needsRecoveryDecision() || m_isPreparingToQuit; }
    void sendRunningIntent();
    void sendIntent(const FocusNotificationIntent &intent);
    void playCue(FocusCue cue);
    [[nodiscard]] FocusRecoverySnapshot snapshotFor(
        const FocusClockSample &sample, FocusRecoveryPhase phase, double remaining) const;
    bool writeSnapshot(const FocusRecoverySnapshot &snapshot, bool preserveUnreadable);
    [[nodiscard]] std::unique_ptr<FocusTaskTimer> makeTimer(FocusSessionLoop loop) const;
    void cancelTask(QPointer<FocusSessionTask> &task);
    [[nodiscard]] std::optional<double> deadlineWait() const;
    [[nodiscard]] std::optional<double> tickerWait() const;
    bool afterCheckpointWait();

    void setDuration(double duration);
    void setPhase(Phase phase);
    void setRemaining(double remaining);
    void setPendingRecovery(const std::optional<FocusRecoveryOffer> &offer);
    void setHasUnacknowledgedCompletion(bool value);
    void setPreparingToQuit(bool value);
    void setRecoveryNotificationIdentity(const std::optional<FocusNotificationIdentity> &identity);
    void setBlockedRecovery(bool value);

    double m_duration;
    Phase m_phase = Phase::idle;
    double m_remaining;
    std::optional<FocusRecoveryOffer> m_pendingRecovery;
    bool m_hasUnacknowledgedCompletion = false;
    std::optional<QString> m_recoveryError;
    bool m_isPreparingToQuit = false;
    std::optional<FocusNotificationIdentity> m_recoveryNotificationIdentity;
    bool m_completionSoundEnabled = true;
    SampleClock m_sampleClock;
    std::unique_ptr<FocusRecoveryStorage> m_storage;
    IntentSink m_onNotificationIntent;
    CueSink m_onSound;
    FocusTaskTimerFactory m_timers;
    std::optional<QByteArray> m_storedBytes;
    std::optional<FocusRecoveryError> m_lastWriteError; // of the last failed write
    bool m_blockedRecovery = false;
    QUuid m_sessionID;
    QUuid m_generationID;
    std::optional<double> m_deadline;
    bool m_displayVisible = true;
    QPointer<FocusSessionTask> m_ticker;
    QPointer<FocusSessionTask> m_deadlineTask;
    QPointer<FocusSessionTask> m_checkpointTask;
};

// The menu bar's status line: "Focus complete" while a completion waits, otherwise the status
// title; "; Coffee mug active" is appended while the coffee mug runs.
[[nodiscard]] QString focusMenuBarStatusText(const FocusSession &session, bool coffeeMugRunning);

} // namespace plenk
