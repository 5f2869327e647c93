/*
 * Drives a focus countdown through its whole life with a hand-set clock, hand-fired timers and
 * in-memory storage, so no test waits for real time. A test moves the clock, then calls an
 * operation or fires a timer, and checks the phase, the time left, the notification intents, the
 * sound cues and the saved snapshot. Later tests start from saved bytes and follow restoring,
 * resuming, starting fresh and quitting. Restoring comes first there, because an offer or a
 * blocked file changes what the other operations may do. Two tests use real files, where the kind
 * of file on disk matters.
 */
#include "FocusSessionFakes.h"

#include "focus/FocusRecoveryFileStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <limits>

using namespace plenk;
using namespace focus_fakes;
using namespace Qt::StringLiterals;

// Lets the restore table carry the reason in a column, which QTest stores in a QVariant.
Q_DECLARE_METATYPE(FocusRecoveryOffer::Reason)

namespace {

using Phase = FocusSession::Phase;
using Loop = FocusSessionLoop;
constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
// Differs from the default ID in snapshotBytes(), so a snapshot carrying it looks as if it was
// saved before a restart of the machine.
const QString otherBoot = u"00000000-1111-2222-3333-444444444444"_s;

// One session wired to its fakes. The session is declared last and therefore destroyed first,
// while the clock, timers and recorder that its callbacks use still exist. The session owns the
// storage; the plain pointer is for inspection, is null without storage and is valid as long as
// the session lives.
struct Rig {
    Clock clock;
    Timers timers;
    Recorder recorder;
    MemoryStorage *storage = nullptr;
    std::unique_ptr<FocusSession> session;

    explicit Rig(bool withStorage = true, std::optional<QByteArray> file = std::nullopt)
    {
        std::unique_ptr<MemoryStorage> owned;
        if (withStorage) {
            owned = std::make_unique<MemoryStorage>();
            // The saved bytes are in place before the session exists, as they would be at a
            // launch.
            owned->file = std::move(file);
            // The pointer must be taken before the move below, which leaves owned empty.
            storage = owned.get();
        }
        session = std::make_unique<FocusSession>(
            1500.0, clock.function(), std::move(owned), recorder.intentSink(), recorder.cueSink(), timers.factory());
    }
    FocusSession &operator*() { return *session; }
    FocusSession *operator->() { return session.get(); }
};

// Encodes the file that an earlier run would have left. Its duration of 1200 differs from the
// rig's 1500, so a test can see that the saved value was taken over. The time left must fit the
// phase (1200 for idle, 0 for completed, in between otherwise), because value() needs an encode
// that succeeded.
QByteArray snapshotBytes(FocusRecoveryPhase phase, double remaining, double continuousAtSave,
    std::optional<QString> bootID = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s, bool acknowledged = true)
{
    FocusRecoverySnapshot s;
    s.sessionID = QUuid::fromString(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s);
    s.generationID = QUuid::fromString(u"ABCDEF01-2345-6789-ABCD-EF0123456789"_s);
    s.phase = phase;
    s.duration = 1200.0;
    s.remaining = remaining;
    s.savedAt = 786000000.0;
    s.continuousAtSave = continuousAtSave;
    s.bootID = std::move(bootID);
    s.completionAcknowledged = acknowledged;
    return s.encode().value();
}

} // namespace

// QTest gives each slot, and each row of its _data table, a separate run. Every test builds its
// own session, so nothing carries over.
class tst_FocusSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startTickCompleteAcknowledge();
    void startRefusesUnusableClock_data();
    void startRefusesUnusableClock();
    void identifiersAcrossPauseResetAndRestart();
    void pauseAtZeroCompletesInstead();
    void completionWithoutSound();
    void tickBeforeStartReadingKeepsDuration();
    void decisionPendingRefusesEverything();
    void writeFailures();
    void texts_data();
    void texts();
    void statusTitles();
    void deadlineLoopClamps_data();
    void deadlineLoopClamps();
    void tickerWaits_data();
    void tickerWaits();
    void checkpointLoop();
    void displayGate();
    void cancelledLoopNeverTicks();
    void restore_data();
    void restore();
    void restoreCompletedWhileAway();
    void restoreUnreadableBlocksAndStartFreshPreserves();
    void startFreshKeepsTheUnreadableFile();
    void blockedFileNamesItsPath_data();
    void blockedFileNamesItsPath();
    void resumeCountsDownOffer();
    void quitWhileRunningSavesPaused();
    void quitRefusedWhileQuitting();
    void failedQuitKeepsRunning();
    void quitWithOfferWritesNothing();
};

// Follows one countdown from start to acknowledgement and checks at each stage that phase, loops,
// intents, cues and the saved file agree.
void tst_FocusSession::startTickCompleteAcknowledge()
{
    Rig rig;
    QSignalSpy phaseSpy(rig.session.get(), &FocusSession::phaseChanged);
    rig->start();
    QCOMPARE(rig->phase(), Phase::running);
    // The clock starts at 100, so 1500 seconds end at 100 + 1500 = 1600.
    QCOMPARE(rig->deadline(), std::optional(1600.0));
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::running(rig->identity(), 1600.0)});
    QCOMPARE(rig.recorder.cues, QList {FocusCue::buttonPress});
    QCOMPARE(rig.storage->snapshot().phase, FocusRecoveryPhase::running);
    QCOMPARE(rig.storage->snapshot().remaining, 1500.0);
    QVERIFY(rig->hasTicker() && rig->hasDeadlineTask() && rig->hasCheckpointTask());
    QCOMPARE(phaseSpy.count(), 1);

    rig.clock.continuous = 1000.0;
    rig->tick(rig.clock.sample());
    // 1600 − 1000 = 600. The time left is worked out from the deadline, not by subtracting a step
    // for each tick, so late or missed ticks do no harm.
    QCOMPARE(rig->remaining(), 600.0);
    QCOMPARE(rig->clockText(), u"10:00"_s);

    rig.recorder.clear();
    rig.clock.continuous = 1700.0;
    rig->tick(rig.clock.sample());
    QCOMPARE(rig->phase(), Phase::completed);
    // The reading is 100 seconds past the deadline, and the time left stops at 0 instead of going
    // negative.
    QCOMPARE(rig->remaining(), 0.0);
    QVERIFY(rig->hasUnacknowledgedCompletion());
    QCOMPARE(rig->deadline(), std::nullopt);
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::liveCompleted(rig->identity())});
    QCOMPARE(rig.recorder.cues, QList {FocusCue::success});
    QVERIFY(!rig->hasTicker() && !rig->hasDeadlineTask() && !rig->hasCheckpointTask());
    const FocusRecoverySnapshot completed = rig.storage->snapshot();
    QCOMPARE(completed.phase, FocusRecoveryPhase::completed);
    // Saved as unacknowledged, so that a launch after this point can still show the completion as
    // unseen.
    QVERIFY(!completed.completionAcknowledged);

    // Completion happens once.
    rig->tick(rig.clock.sample());
    QCOMPARE(rig.recorder.intents.size(), 1);

    rig.recorder.clear();
    // Acknowledging clears the flag, cancels the notification and saves, but the phase stays
    // completed and no sound is played.
    rig->acknowledgeCompletion();
    QVERIFY(!rig->hasUnacknowledgedCompletion());
    QCOMPARE(rig->phase(), Phase::completed);
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::cancel()});
    QVERIFY(rig.recorder.cues.isEmpty());
    QVERIFY(rig.storage->snapshot().completionAcknowledged);
    QCOMPARE(rig->recoveryError(), std::nullopt);
}

void tst_FocusSession::startRefusesUnusableClock_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<bool>("starts");
    QTest::newRow("nan") << notANumber << false;
    QTest::newRow("infinity") << inf << false;
    QTest::newRow("negative") << -1.0 << false;
    // Equal to zero, so it is a usable reading, unlike the truly negative one above.
    QTest::newRow("negative zero") << -0.0 << true;
}

void tst_FocusSession::startRefusesUnusableClock()
{
    QFETCH(double, reading);
    QFETCH(bool, starts);
    Rig rig;
    rig.clock.continuous = reading;
    rig->start();
    QCOMPARE(rig->phase() == Phase::running, starts);
    // A refused start must leave no trace except the message: a countdown announced or saved
    // without a usable clock would have no meaningful deadline.
    if (!starts) {
        QCOMPARE(rig->recoveryError(), std::optional(FocusSession::clockUnreadableMessage));
        QCOMPARE(rig.storage->writes, 0);
        QVERIFY(rig.recorder.intents.isEmpty());
        QVERIFY(rig.recorder.cues.isEmpty());
        QVERIFY(!rig->hasDeadlineTask());
    }
}

// The session ID lasts through start, pause and resume, and is replaced by a reset or by a start
// after completion. The generation ID also changes on a resume, which tells apart two stretches of
// the same session.
void tst_FocusSession::identifiersAcrossPauseResetAndRestart()
{
    Rig rig;
    const QUuid firstSession = rig->sessionID();
    rig->reset(); // idle: nothing happens
    QCOMPARE(rig->sessionID(), firstSession);
    QVERIFY(rig.recorder.cues.isEmpty());

    rig->start();
    const QUuid firstGeneration = rig->generationID();
    QCOMPARE(rig->sessionID(), firstSession);
    rig.clock.continuous += 30.4;
    rig.recorder.clear();
    rig->pause();
    QCOMPARE(rig->phase(), Phase::paused);
    // 1600 − 130.4 = 1469.6: the fraction is kept, not rounded to a whole second.
    QCOMPARE(rig->remaining(), 1500.0 - 30.4);
    QVERIFY(!rig->hasCheckpointTask() && !rig->hasDeadlineTask() && !rig->hasTicker());
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::cancel()});
    QCOMPARE(rig.recorder.cues, QList {FocusCue::buttonPress});
    QCOMPARE(rig.storage->snapshot().phase, FocusRecoveryPhase::paused);
    QCOMPARE(rig.storage->snapshot().remaining, 1500.0 - 30.4);

    rig->start();
    QCOMPARE(rig->sessionID(), firstSession);
    QVERIFY(rig->generationID() != firstGeneration);
    // No time passed while paused, so the deadline is 130.4 + 1469.6 = 1600 again. It is computed
    // from the current reading and the time left, not taken over from before the pause.
    QCOMPARE(rig->deadline(), std::optional(rig.clock.continuous + 1500.0 - 30.4));

    rig.clock.continuous += 5000.0;
    rig->tickNow();
    QCOMPARE(rig->phase(), Phase::completed);
    const QUuid completedGeneration = rig->generationID();
    // Starting from completed begins a new session with the full duration, and drops the
    // completion that nobody acknowledged.
    rig->start();
    QCOMPARE(rig->remaining(), 1500.0);
    QVERIFY(rig->sessionID() != firstSession);
    QVERIFY(rig->generationID() != completedGeneration);
    QVERIFY(!rig->hasUnacknowledgedCompletion());

    const QUuid beforeReset = rig->sessionID();
    rig.recorder.clear();
    rig->reset();
    QCOMPARE(rig->phase(), Phase::idle);
    QVERIFY(rig->sessionID() != beforeReset);
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::cancel()});
    QCOMPARE(rig.recorder.cues, QList {FocusCue::buttonPress});
    QCOMPARE(rig.storage->snapshot().phase, FocusRecoveryPhase::idle);
}

// With nothing left to pause, the session completes. A paused snapshot with 0 seconds left would
// not pass validation, so it could not be saved either.
void tst_FocusSession::pauseAtZeroCompletesInstead()
{
    Rig rig;
    rig->start();
    rig.recorder.clear();
    // 100 + 1500 is exactly the deadline, which already counts as finished.
    rig.clock.continuous += 1500.0;
    rig->pause();
    QCOMPARE(rig->phase(), Phase::completed);
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::liveCompleted(rig->identity())});
    QCOMPARE(rig.recorder.cues, QList {FocusCue::success});
}

// The sound setting silences the cue alone; the completion intent is still sent.
void tst_FocusSession::completionWithoutSound()
{
    Rig rig;
    rig->setCompletionSoundEnabled(false);
    rig->start();
    rig.recorder.clear();
    rig.clock.continuous += 2000.0;
    rig->tickNow();
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::liveCompleted(rig->identity())});
    QVERIFY(rig.recorder.cues.isEmpty());
}

void tst_FocusSession::tickBeforeStartReadingKeepsDuration()
{
    Rig rig;
    rig->start();
    rig.clock.continuous = 50.0; // earlier than the start reading of 100
    rig->tickNow();
    // 1600 − 50 would be 1550, so the result is capped at the duration.
    QCOMPARE(rig->remaining(), 1500.0);
    rig.clock.continuous = notANumber;
    rig->tickNow();
    QCOMPARE(rig->recoveryError(), std::optional(FocusSession::tickClockUnreadableMessage));
    // An unreadable clock is reported but does not end the countdown, since a later reading may be
    // good again.
    QCOMPARE(rig->phase(), Phase::running);
}

// While a saved session waits for the user's choice, no operation may change or save anything, as
// that would overwrite the session on offer.
void tst_FocusSession::decisionPendingRefusesEverything()
{
    Rig rig(true, snapshotBytes(FocusRecoveryPhase::paused, 600.0, 10.0));
    rig->restoreSavedSession();
    QVERIFY(rig->pendingRecovery());
    // Compared with the count after the refused calls, so a write is caught even if it leaves the
    // same bytes behind.
    const int writes = rig.storage->writes;
    rig->start();
    rig->pause();
    rig->reset();
    rig->acknowledgeCompletion();
    rig->refresh();
    rig->tickAndCheckpoint();
    QVERIFY(!rig->checkpoint());
    QCOMPARE(rig->phase(), Phase::idle);
    QCOMPARE(rig.storage->writes, writes);
    QVERIFY(rig.recorder.intents.isEmpty());
    QVERIFY(rig.recorder.cues.isEmpty());
    QCOMPARE(rig->statusTitle(), u"Review saved session"_s);
}

// A failed save ends in one of three ways, decided by what the file holds afterwards: foreign
// bytes block, our new bytes are adopted, and the old state is kept as it was. The countdown
// carries on in each case.
void tst_FocusSession::writeFailures()
{
    // Another process replaced the file: the session blocks and never overwrites it.
    {
        Rig rig;
        rig->start();
        // Changes the file without the session knowing. The next save must notice that the content
        // is not what it last stored.
        rig.storage->file = "someone else's bytes";
        rig.clock.continuous += 10.0;
        QVERIFY(!rig->checkpoint());
        QVERIFY(rig->blockedRecovery());
        QCOMPARE(rig->recoveryError(), std::optional(message(FocusRecoveryError::changedStorage)));
        QCOMPARE(rig.storage->file, std::optional<QByteArray>("someone else's bytes"));
        // A blocked countdown still completes; its completion is announced but not saved.
        rig.recorder.clear();
        rig.clock.continuous += 5000.0;
        rig->tickNow();
        QCOMPARE(rig->phase(), Phase::completed);
        QCOMPARE(rig.recorder.intents.size(), 1);
        QCOMPARE(rig.storage->file, std::optional<QByteArray>("someone else's bytes"));
    }
    // The new bytes landed although a later step failed: they are adopted, nothing blocks.
    {
        Rig rig;
        rig->start();
        rig.storage->nextWriteError = FocusRecoveryError::storageFailure;
        rig.storage->nextWriteLandsBeforeFailing = true;
        rig.clock.continuous += 10.0;
        QVERIFY(!rig->checkpoint());
        QVERIFY(!rig->blockedRecovery());
        QCOMPARE(rig->recoveryError(), std::optional(message(FocusRecoveryError::storageFailure)));
        // What the session believes is stored must match the file. If it kept the older bytes, the
        // next save would take its own data for a foreign change and block.
        QCOMPARE(rig->storedBytes(), rig.storage->file);
        // The next save succeeds and clears the sentence.
        rig.clock.continuous += 10.0;
        QVERIFY(rig->checkpoint());
        QCOMPARE(rig->recoveryError(), std::nullopt);
    }
    // A plain failure leaves the file and the session as they were, and the countdown running.
    {
        Rig rig;
        // Set before start(), so the very first save fails, with no earlier file to fall back on.
        rig.storage->nextWriteError = FocusRecoveryError::storageFailure;
        rig->start();
        QCOMPARE(rig->phase(), Phase::running);
        QVERIFY(!rig->blockedRecovery());
        QCOMPARE(rig.storage->file, std::nullopt);
        QCOMPARE(rig->recoveryError(), std::optional(message(FocusRecoveryError::storageFailure)));
    }
}

// Seconds are rounded up, so 00:00 appears only when nothing is left: 59.2 becomes 60 and shows as
// 01:00, and 0.4 shows as 00:01. Minutes run past 59 without turning into hours, so 6000 gives
// 100:00.
void tst_FocusSession::texts_data()
{
    QTest::addColumn<double>("remaining");
    QTest::addColumn<QString>("text");
    QTest::newRow("25 minutes") << 1500.0 << u"25:00"_s;
    QTest::newRow("59.2") << 59.2 << u"01:00"_s;
    QTest::newRow("0.4") << 0.4 << u"00:01"_s;
    QTest::newRow("zero") << 0.0 << u"00:00"_s;
    QTest::newRow("negative") << -5.0 << u"00:00"_s;
    QTest::newRow("6000") << 6000.0 << u"100:00"_s;
    QTest::newRow("599") << 599.0 << u"09:59"_s;
    // 153722867280912930 × 60 + 7 = 9223372036854775807, the largest signed 64-bit integer. Values
    // too big to convert, and NaN, end up there, because converting such a double to an integer
    // directly is undefined in C++.
    QTest::newRow("infinite") << inf << u"153722867280912930:07"_s;
    QTest::newRow("nan") << notANumber << u"153722867280912930:07"_s;
    QTest::newRow("huge") << 1e300 << u"153722867280912930:07"_s;
}

void tst_FocusSession::texts()
{
    QFETCH(double, remaining);
    // QTEST compares the result with the current row's cell in the named column.
    QTEST(FocusSession::clockText(remaining), "text");
}

void tst_FocusSession::statusTitles()
{
    Rig rig;
    QCOMPARE(rig->statusTitle(), u"Ready"_s);
    rig->start();
    QCOMPARE(rig->statusTitle(), u"Focusing"_s);
    // The menu bar text is built from the session state, and the flag adds the second half. A
    // completed session reads "Focus complete" there instead of the shorter status title.
    QCOMPARE(focusMenuBarStatusText(*rig, true), u"Focusing; Coffee mug active"_s);
    rig->pause();
    QCOMPARE(rig->statusTitle(), u"Paused"_s);
    rig->start();
    rig.clock.continuous += 3000.0;
    rig->tickNow();
    QCOMPARE(rig->statusTitle(), u"Complete"_s);
    QCOMPARE(focusMenuBarStatusText(*rig, false), u"Focus complete"_s);
    QCOMPARE(focusMenuBarStatusText(*rig, true), u"Focus complete; Coffee mug active"_s);
}

// The wait for the deadline is kept between 0.01 and 86400 seconds: the lower bound avoids a rush
// of tiny timers, the upper one splits a long wait into days.
void tst_FocusSession::deadlineLoopClamps_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("wait");
    QTest::newRow("4 ms away") << 0.004 << 0.01;
    QTest::newRow("ten minutes") << 600.0 << 600.0;
    QTest::newRow("two days") << 172800.0 << 86400.0;
}

void tst_FocusSession::deadlineLoopClamps()
{
    QFETCH(double, left);
    QFETCH(double, wait);
    Rig rig;
    rig->start();
    // Places the clock so that exactly the wanted time is left before the deadline.
    rig.clock.continuous = *rig->deadline() - left;
    // Start again from the new reading so the wait is computed from it.
    rig->refresh();
    // Looked up after refresh(), so that it is the timer of the loop now in force.
    ManualTimer *timer = rig.timers[Loop::deadline];
    QVERIFY(timer);
    QCOMPARE(timer->waits.last(), wait);
    if (left > 86400.0) {
        // Wakes after a day, finds time left and sleeps again.
        rig.clock.continuous += 86400.0;
        timer->fire();
        QCOMPARE(rig->phase(), Phase::running);
        // 172800 − 86400 = 86400 seconds are left, so the second wait is again a full day.
        QCOMPARE(timer->waits.last(), left - 86400.0);
    }
}

// The ticker sleeps until the shown second changes: with 12.3 left that is 0.3 away, and with
// exactly 12 left a whole second. At 12.01 the 0.01 is raised to a minimum of 0.02.
void tst_FocusSession::tickerWaits_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("wait");
    QTest::newRow("12.3") << 12.3 << 0.3;
    QTest::newRow("12.0") << 12.0 << 1.0;
    QTest::newRow("12.01") << 12.01 << 0.02;
}

void tst_FocusSession::tickerWaits()
{
    QFETCH(double, left);
    QFETCH(double, wait);
    Rig rig;
    rig->start();
    rig.clock.continuous = *rig->deadline() - left;
    rig->refresh();
    // 12.3 has no exact binary form and goes through two subtractions, so the wait is compared
    // with a small tolerance.
    QVERIFY(qAbs(rig.timers[Loop::ticker]->waits.last() - wait) < 1e-9);
}

void tst_FocusSession::checkpointLoop()
{
    Rig rig;
    rig->start();
    ManualTimer *timer = rig.timers[Loop::checkpoint];
    // Starting arms one wait of 60 seconds; the save made by start() itself covers the time until
    // then.
    QCOMPARE(timer->waits, QList {60.0});
    rig.clock.continuous += 60.0;
    timer->fire();
    // 1500 − 60 = 1440, so the checkpoint saves the time left at the moment it fires.
    QCOMPARE(rig.storage->snapshot().remaining, 1440.0);
    // A second wait shows that the loop armed itself again after saving.
    QCOMPARE(timer->waits.size(), 2);

    // Paused 30 s after the start: the checkpoint loop is gone; the last save is pause's.
    rig.clock.continuous += 30.0;
    rig->pause();
    QVERIFY(!rig->hasCheckpointTask());
    QCOMPARE(rig.storage->snapshot().phase, FocusRecoveryPhase::paused);

    // Without storage there is no checkpoint loop at all.
    Rig bare(false);
    bare->start();
    QVERIFY(bare->hasDeadlineTask());
    QVERIFY(!bare->hasCheckpointTask());
    QVERIFY(!bare.timers[Loop::checkpoint]);
}

// The ticker only serves the display and stops when nothing shows it. The deadline loop must run
// regardless, or a hidden countdown would never complete.
void tst_FocusSession::displayGate()
{
    Rig rig;
    rig->setDisplayVisible(false);
    rig->start();
    QVERIFY(!rig->hasTicker());
    QVERIFY(rig->hasDeadlineTask());

    // Nothing on screen: the deadline loop alone completes the countdown.
    rig.clock.continuous += 1500.0;
    rig.timers[Loop::deadline]->fire();
    QCOMPARE(rig->phase(), Phase::completed);

    Rig shown;
    shown->setDisplayVisible(false);
    shown->start();
    shown.clock.continuous += 100.5;
    shown->setDisplayVisible(true); // the companion opens
    // No ticker ran while hidden, so becoming visible has to bring the time up to date at once:
    // 1500 − 100.5 = 1399.5.
    QCOMPARE(shown->remaining(), 1399.5);
    QVERIFY(shown->hasTicker());
    // Half a second remains until the next whole second, 1399.
    QCOMPARE(shown.timers[Loop::ticker]->waits.last(), 0.5);
    shown->setDisplayVisible(false); // and closes
    QVERIFY(!shown->hasTicker());
    QVERIFY(shown->hasDeadlineTask());
}

// A timer event may already be queued when its loop is cancelled. It must not act on the countdown
// that was started afterwards.
void tst_FocusSession::cancelledLoopNeverTicks()
{
    Rig rig;
    rig->start();
    // QPointer turns null if the session deletes the timer on cancelling, which is why both are
    // checked before they are fired.
    QPointer<ManualTimer> ticker = rig.timers[Loop::ticker];
    QPointer<ManualTimer> deadline = rig.timers[Loop::deadline];
    rig->pause();
    const double remaining = rig->remaining();
    rig->start();
    // More than the 1500 seconds left, so a stale event that got through would complete the
    // countdown and be noticed.
    rig.clock.continuous += 2000.0;
    // Events of the old loops that were already on their way are ignored.
    if (ticker)
        ticker->fire();
    if (deadline)
        deadline->fire();
    QCOMPARE(rig->phase(), Phase::running);
    QCOMPARE(rig->remaining(), remaining);
}

// Each row pairs a saved file and a clock reading with the expected outcome. Where nothing is
// offered, the reason and the offered time are fillers that the test does not read.
void tst_FocusSession::restore_data()
{
    using RP = FocusRecoveryPhase;
    using R = FocusRecoveryOffer::Reason;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<double>("now");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<R>("reason");
    QTest::addColumn<double>("offeredRemaining");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("unacknowledged");
    const QString boot = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
    QTest::newRow("idle") << snapshotBytes(RP::idle, 1200.0, 10.0) << 500.0 << false << R::paused << 0.0 << Phase::idle
                          << false;
    QTest::newRow("paused") << snapshotBytes(RP::paused, 700.0, 10.0) << 500.0 << true << R::paused << 700.0
                            << Phase::idle << false;
    QTest::newRow("completed, acknowledged")
        << snapshotBytes(RP::completed, 0.0, 10.0) << 500.0 << false << R::paused << 0.0 << Phase::completed << false;
    // The boot ID is the default one, spelled out just to reach the acknowledged argument after
    // it.
    QTest::newRow("completed, unacknowledged") << snapshotBytes(RP::completed, 0.0, 10.0, boot, false) << 500.0 << false
                                               << R::paused << 0.0 << Phase::completed << true;
    // Both readings come from the same boot, so the time away can be counted: 900 − (1300 − 1000)
    // = 600.
    QTest::newRow("running, same boot") << snapshotBytes(RP::running, 900.0, 1000.0) << 1300.0 << true << R::interrupted
                                        << 600.0 << Phase::idle << false;
    // The continuous clock starts anew with each boot, so 1300 cannot be compared with the saved
    // 1000. The full 900 is offered and marked as uncertain.
    QTest::newRow("running, other boot") << snapshotBytes(RP::running, 900.0, 1000.0, otherBoot) << 1300.0 << true
                                         << R::clockUncertain << 900.0 << Phase::idle << false;
    QTest::newRow("running, saved without boot id") << snapshotBytes(RP::running, 900.0, 1000.0, std::nullopt) << 1300.0
                                                    << true << R::clockUncertain << 900.0 << Phase::idle << false;
    // 999 is below the saved 1000, which cannot happen within one boot, so the reading is not
    // trusted even though the IDs match.
    QTest::newRow("running, clock went back") << snapshotBytes(RP::running, 900.0, 1000.0) << 999.0 << true
                                              << R::clockUncertain << 900.0 << Phase::idle << false;
}

// Restoring takes over the saved identity and duration, but an unfinished session only becomes an
// offer: the phase stays idle until the user decides.
void tst_FocusSession::restore()
{
    QFETCH(QByteArray, file);
    QFETCH(double, now);
    QFETCH(bool, offered);
    QFETCH(Phase, phase);
    QFETCH(bool, unacknowledged);
    Rig rig(true, file);
    rig.clock.continuous = now;
    rig->restoreSavedSession();
    QCOMPARE(rig->phase(), phase);
    QCOMPARE(rig->hasUnacknowledgedCompletion(), unacknowledged);
    QCOMPARE(rig->duration(), 1200.0);
    QCOMPARE(rig->sessionID(), QUuid::fromString(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s));
    QCOMPARE(rig->recoveryNotificationIdentity(), std::optional(rig->identity()));
    // The session remembers the exact bytes it read, which lets a later save recognise a file
    // changed by someone else.
    QCOMPARE(rig->storedBytes(), std::optional(file));
    QCOMPARE(rig->pendingRecovery().has_value(), offered);
    if (offered) {
        QFETCH(FocusRecoveryOffer::Reason, reason);
        QFETCH(double, offeredRemaining);
        QCOMPARE(rig->pendingRecovery()->reason, reason);
        QCOMPARE(rig->pendingRecovery()->remaining, offeredRemaining);
        QCOMPARE(rig->pendingRecovery()->duration, 1200.0);
        QCOMPARE(rig->statusTitle(), u"Review saved session"_s);
    }
    // Restoring sends nothing, plays nothing and leaves the file as it was.
    QVERIFY(rig.recorder.intents.isEmpty());
    QVERIFY(rig.recorder.cues.isEmpty());
    QCOMPARE(rig.storage->file, std::optional(file));
}

// 2000 − 1000 = 1000 seconds passed with 900 left, so the session ended while the app was closed.
// This is the restore that does write, because the file must now say completed. It stays silent
// all the same.
void tst_FocusSession::restoreCompletedWhileAway()
{
    Rig rig(true, snapshotBytes(FocusRecoveryPhase::running, 900.0, 1000.0));
    rig.clock.continuous = 2000.0;
    rig->restoreSavedSession();
    QCOMPARE(rig->phase(), Phase::completed);
    QVERIFY(rig->hasUnacknowledgedCompletion());
    QVERIFY(!rig->pendingRecovery());
    const FocusRecoverySnapshot saved = rig.storage->snapshot();
    QCOMPARE(saved.phase, FocusRecoveryPhase::completed);
    QVERIFY(!saved.completionAcknowledged);
    QCOMPARE(saved.remaining, 0.0);
    QVERIFY(rig.recorder.intents.isEmpty());
    QVERIFY(rig.recorder.cues.isEmpty());
}

// A file that cannot be decoded is left alone and blocks start and resume. Starting fresh is the
// way out, and it sets the old bytes aside before an idle snapshot replaces them.
void tst_FocusSession::restoreUnreadableBlocksAndStartFreshPreserves()
{
    const QByteArray unreadable = "{\"version\":1,\"phase\":";
    Rig rig(true, unreadable);
    rig->restoreSavedSession();
    QVERIFY(rig->blockedRecovery());
    QCOMPARE(rig->recoveryError(), std::optional(message(FocusRecoveryError::invalidSnapshot)));
    QCOMPARE(rig.storage->file, std::optional(unreadable));
    rig->start();
    QCOMPARE(rig->phase(), Phase::idle);
    QVERIFY(!rig->resumeSavedSession());

    QVERIFY(rig->startFresh());
    QCOMPARE(rig.storage->preserved, QList {unreadable});
    QVERIFY(!rig->blockedRecovery());
    QCOMPARE(rig->recoveryError(), std::nullopt);
    QCOMPARE(rig.storage->snapshot().phase, FocusRecoveryPhase::idle);
    // Cancels any notification still pending from the unreadable session, whose details cannot be
    // known.
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::cancel()});
    QVERIFY(rig.recorder.cues.isEmpty());

    // A newer version blocks with its own sentence.
    Rig newer(true, QByteArray("{\"version\":2}"));
    newer->restoreSavedSession();
    QCOMPARE(newer->recoveryError(), std::optional(message(FocusRecoveryError::unsupportedVersion)));
}

// The same promise checked with real files: the damaged bytes end up as a copy in their own
// folder, and session.json holds a new idle snapshot.
void tst_FocusSession::startFreshKeepsTheUnreadableFile()
{
    QTemporaryDir root;
    const QString folder = root.path() + u"/Focus"_s;
    QVERIFY(QDir().mkpath(folder));
    QByteArray unreadable = snapshotBytes(FocusRecoveryPhase::paused, 600.0, 10.0);
    // The byte 0xFF never occurs in valid UTF-8, so one changed byte is enough to make the file
    // undecodable.
    unreadable[unreadable.size() / 2] = '\xff';
    {
        // The inner scope closes the file, which flushes it to disk before the session reads it.
        QFile file(folder + u"/session.json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    // Declared before the session so that they outlive the callbacks it holds.
    Clock clock;
    Recorder recorder;
    FocusSession session(1500.0, clock.function(),
        std::make_unique<FocusRecoveryFileStorage>(folder + u"/session.json"_s), recorder.intentSink(),
        recorder.cueSink());
    session.restoreSavedSession();
    QVERIFY(session.blockedRecovery());
    QVERIFY(session.startFresh());

    const QDir preserved(folder + u"/Preserved Sessions"_s);
    const QStringList copies = preserved.entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    QFile copy(preserved.filePath(copies.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), unreadable);
    // A second storage object reads the path afresh, so this checks what is on disk and not what
    // the session remembers.
    const auto saved
        = FocusRecoverySnapshot::decode(FocusRecoveryFileStorage(folder + u"/session.json"_s).read()->value());
    QCOMPARE(saved->phase, FocusRecoveryPhase::idle);
    QCOMPARE(saved->sessionID, session.sessionID());
}

void tst_FocusSession::blockedFileNamesItsPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << u"fifo"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("link") << u"link"_s;
}

// Something other than a regular file at the path blocks the session with a message naming that
// path. Start fresh cannot set such a thing aside, so the user has to move it first.
void tst_FocusSession::blockedFileNamesItsPath()
{
    QFETCH(QString, kind);
    QTemporaryDir root;
    const QString folder = root.path() + u"/Focus"_s;
    const QString file = folder + u"/session.json"_s;
    QVERIFY(QDir().mkpath(folder));
    // Opening a named pipe for reading can wait forever for a writer, so this row would hang if
    // the storage opened the path without care.
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(file));
    else
        QVERIFY(QFile::link(root.path(), file));

    Clock clock;
    Recorder recorder;
    FocusSession session(1500.0, clock.function(), std::make_unique<FocusRecoveryFileStorage>(file),
        recorder.intentSink(), recorder.cueSink());
    session.restoreSavedSession();
    QVERIFY(session.blockedRecovery());
    QCOMPARE(session.recoveryError(), std::optional(FocusSession::blockedFileMessage.arg(file)));

    // Start fresh leaves it in place and says why instead of doing nothing.
    QVERIFY(!session.startFresh());
    QVERIFY(session.blockedRecovery());
    QCOMPARE(session.recoveryError(), std::optional(FocusSession::startFreshBlockedMessage.arg(file)));

    // Once the user moved it away, Start fresh goes through.
    QVERIFY(kind == u"folder" ? QDir(file).removeRecursively() : QFile::remove(file));
    QVERIFY(session.startFresh());
    QVERIFY(!session.blockedRecovery());
    QCOMPARE(session.recoveryError(), std::nullopt);
}

// Accepting an offer starts the countdown from the offered time and keeps the session ID. The
// generation ID is new, since this is another stretch of running.
void tst_FocusSession::resumeCountsDownOffer()
{
    Rig rig(true, snapshotBytes(FocusRecoveryPhase::running, 900.0, 1000.0, otherBoot));
    // Lower than the saved reading of 1000, as after a restart. The deadline must come from this
    // clock: 50 + 900 = 950.
    rig.clock.continuous = 50.0;
    rig->restoreSavedSession();
    const QUuid savedGeneration = rig->generationID();
    QVERIFY(rig->resumeSavedSession());
    QCOMPARE(rig->phase(), Phase::running);
    QCOMPARE(rig->remaining(), 900.0);
    QCOMPARE(rig->deadline(), std::optional(950.0));
    QCOMPARE(rig->sessionID(), QUuid::fromString(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_s));
    QVERIFY(rig->generationID() != savedGeneration);
    QVERIFY(!rig->pendingRecovery());
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::running(rig->identity(), 950.0)});
    QCOMPARE(rig.recorder.cues, QList {FocusCue::buttonPress});
    const FocusRecoverySnapshot saved = rig.storage->snapshot();
    QCOMPARE(saved.phase, FocusRecoveryPhase::running);
    QCOMPARE(saved.generationID, rig->generationID());
    // The new save carries the current boot ID, so the next launch can compare clock readings
    // again.
    QCOMPARE(saved.bootID, rig.clock.bootID);
    QVERIFY(rig->hasDeadlineTask());
}

// Quitting turns a running countdown into a paused one, so time spent with the app closed does not
// count.
void tst_FocusSession::quitWhileRunningSavesPaused()
{
    Rig rig;
    rig->start();
    rig.clock.continuous += 100.0;
    rig.recorder.clear();
    auto quit = rig->prepareToQuit(answer(true));
    QVERIFY(QCoro::waitFor(quit));
    QCOMPARE(rig->phase(), Phase::paused);
    // 1500 − 100 = 1400, taken from the clock when quitting and not from the last checkpoint.
    QCOMPARE(rig->remaining(), 1400.0);
    QVERIFY(!rig->isPreparingToQuit());
    QVERIFY(!rig->hasDeadlineTask());
    const FocusRecoverySnapshot saved = rig.storage->snapshot();
    QCOMPARE(saved.phase, FocusRecoveryPhase::paused);
    QCOMPARE(saved.remaining, 1400.0);
    // The intent sink stays empty because quitting relies on the awaited step passed to it, whose
    // answer decides whether the quit goes ahead.
    QVERIFY(rig.recorder.intents.isEmpty());
    QVERIFY(rig.recorder.cues.isEmpty());

    // The next launch offers it as paused.
    Rig next(true, rig.storage->file);
    next->restoreSavedSession();
    QCOMPARE(next->pendingRecovery()->reason, FocusRecoveryOffer::Reason::paused);
    QCOMPARE(next->pendingRecovery()->remaining, 1400.0);
}

void tst_FocusSession::quitRefusedWhileQuitting()
{
    Rig rig;
    rig->start();
    // Holds the first quit at its awaited step, so the state in between can be examined.
    Gate gate;
    // The coroutine runs up to the gate before the call returns, so the quitting state can be seen
    // straight away.
    auto first = rig->prepareToQuit(gate.step());
    QVERIFY(rig->isPreparingToQuit());
    QCOMPARE(rig->statusTitle(), u"Saving before quit"_s);
    // Every user operation and tick is a no-op meanwhile.
    rig.clock.continuous += 3000.0;
    rig->tickNow();
    rig->reset();
    QCOMPARE(rig->phase(), Phase::running);

    auto second = rig->prepareToQuit(answer(true));
    // The second request is refused at once and must not clear the state that belongs to the
    // first.
    QVERIFY(!QCoro::waitFor(second));
    QVERIFY(rig->isPreparingToQuit());

    gate.release(true);
    QVERIFY(QCoro::waitFor(first));
    QVERIFY(!rig->isPreparingToQuit());
    // The clock passed the deadline during the wait, yet the result is paused and not completed.
    QCOMPARE(rig->phase(), Phase::paused);
}

// When the awaited step answers false, the app stays open, so the countdown must go on with its
// loops running and its saved phase unchanged.
void tst_FocusSession::failedQuitKeepsRunning()
{
    Rig rig;
    rig->start();
    rig.clock.continuous += 100.0;
    rig.recorder.clear();
    auto quit = rig->prepareToQuit(answer(false));
    QVERIFY(!QCoro::waitFor(quit));
    QVERIFY(!rig->isPreparingToQuit());
    QCOMPARE(rig->phase(), Phase::running);
    QCOMPARE(rig.storage->snapshot().phase, FocusRecoveryPhase::running);
    // Sent again with the same deadline, because the failed attempt may have left the notification
    // in an unknown state.
    QCOMPARE(rig.recorder.intents, QList {FocusNotificationIntent::running(rig->identity(), *rig->deadline())});
    QVERIFY(rig->hasDeadlineTask() && rig->hasTicker() && rig->hasCheckpointTask());
    QCOMPARE(rig->recoveryError(), std::optional(FocusSession::quitCancellationFailedWhileRunningMessage));
}

// An offer not yet answered is already safe in the file, so quitting writes nothing and the next
// launch can offer it again.
void tst_FocusSession::quitWithOfferWritesNothing()
{
    const QByteArray file = snapshotBytes(FocusRecoveryPhase::paused, 600.0, 10.0);
    Rig rig(true, file);
    rig->restoreSavedSession();
    auto quit = rig->prepareToQuit(answer(true));
    QVERIFY(QCoro::waitFor(quit));
    QCOMPARE(rig.storage->writes, 0);
    QCOMPARE(rig.storage->file, std::optional(file));

    auto failing = rig->prepareToQuit(answer(false));
    QVERIFY(!QCoro::waitFor(failing));
    // Nothing is running here, so the message differs from the one for a countdown that goes on.
    QCOMPARE(rig->recoveryError(), std::optional(FocusSession::quitCancellationFailedMessage));
    QVERIFY(!rig->isPreparingToQuit());
}

// Runs without a GUI application; the moc include below supplies the meta-object code for the
// class defined here.
QTEST_GUILESS_MAIN(tst_FocusSession)
#include "tst_focussession.moc"
