/*
 * Tests the keep-awake session as a state machine, with a fake provider for the hold and a clock
 * set by hand. A test starts the session through Rig, scripts the provider, moves the clock, calls
 * tick or stop, and then compares phase, time left, error, sounds and the number of releases. The
 * tables combine what the provider answers with what is really in force afterwards, and the
 * expected phase follows the latter. The session owns the provider, so Rig's raw pointer to it is
 * valid only while the session lives. One test leaves the ticking to the session's own timer.
 */
#include "utilities/KeepAwakeSession.h"

#include "utilities/FakeKeepAwakeProvider.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using plenk::KeepAwakeDuration;
using plenk::KeepAwakeError;
using plenk::KeepAwakePhase;
using plenk::KeepAwakeSession;
using plenk::KeepAwakeSound;
using plenk::test::FakeKeepAwakeProvider;

using Sounds = QList<KeepAwakeSound>;
using Error = std::optional<QString>;

// These types travel as test data columns, and each must be declared before the first addColumn or
// QFETCH that uses it. Error is the alias for std::optional<QString>.
Q_DECLARE_METATYPE(KeepAwakePhase)
Q_DECLARE_METATYPE(std::optional<KeepAwakeError>)
Q_DECLARE_METATYPE(Error)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

constexpr double infinite = std::numeric_limits<double>::infinity();
// Every ordered comparison with this value is false, so a check written as "reject if below the
// minimum or above the maximum" would let it through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A session over a hand-set clock and a fake hold; the sounds it reports are kept in order.
struct Rig {
    // Both callbacks capture this, so a Rig has to stay where it was built and must not be moved.
    // The override replaces the selected thirty minutes, which lets a test try durations that the
    // enum cannot express.
    explicit Rig(std::optional<double> durationOverride = std::nullopt)
    {
        auto fake = std::make_unique<FakeKeepAwakeProvider>();
        provider = fake.get();
        session = std::make_unique<KeepAwakeSession>(
            KeepAwakeDuration::thirtyMinutes, std::move(fake), [this] { return now; },
            [this](KeepAwakeSound sound) { sounds.append(sound); }, durationOverride);
    }

    // Starts and waits for the answer (the fake answers at once unless told otherwise).
    void start() { (void)session->start(); }
    // Clears the start sound so that later comparisons see just what follows. If the QCOMPARE
    // fails it returns from this helper alone, and the calling test goes on.
    void startRunning()
    {
        start();
        QCOMPARE(session->phase(), KeepAwakePhase::running);
        sounds.clear();
    }

    // Seconds on the hand-set clock; an empty value plays a clock that cannot be read. With 1000
    // as the start, a thirty-minute timer is due at 2800.
    std::optional<double> now = 1000.0;
    FakeKeepAwakeProvider *provider = nullptr;
    Sounds sounds;
    // Declared last and so destroyed first, while the clock and the sound list that its callbacks
    // use still exist.
    std::unique_ptr<KeepAwakeSession> session;
};

} // namespace

class tst_KeepAwakeSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshSession();
    void durationChanges();
    void start_data();
    void start();
    void rejectedStart_data();
    void rejectedStart();
    void startWhileRunningDoesNothing();
    void tick_data();
    void tick();
    void clockBackwardsOrNotFinite();
    void finish_data();
    void finish();
    void refusedReleaseAtTheDeadlineIsRetriedEachTick();
    void stopForQuit();
    void startAnswersLater();
    void quitWhileStartingReleasesTheLateGrant();
    void remainingText_data();
    void remainingText();
    void progress();
    void tickerRunsOnlyWhileRunning();
    void destructionReleases();
};

void tst_KeepAwakeSession::freshSession()
{
    Rig rig;
    QCOMPARE(rig.session->phase(), KeepAwakePhase::idle);
    // Before any start the session already describes the selected duration: thirty minutes is 1800
    // seconds, with the full share of 1.0 left.
    QCOMPARE(rig.session->remainingText(), u"30:00"_qs);
    QCOMPARE(rig.session->progress(), 1.0);
    QCOMPARE(rig.session->activeDuration(), 1800.0);
    QCOMPARE(rig.session->error(), Error());
    QVERIFY(!rig.session->isTicking());
}

void tst_KeepAwakeSession::durationChanges()
{
    Rig rig;
    QSignalSpy phaseSpy(rig.session.get(), &KeepAwakeSession::phaseChanged);
    rig.session->setSelectedDuration(KeepAwakeDuration::twoHours);
    QCOMPARE(rig.session->remainingText(), u"120:00"_qs);
    QCOMPARE(phaseSpy.count(), 0); // still idle

    // After a completed timer with an error left over: back to idle, the new time, no error.
    rig.startRunning();
    // The fake now reports a failed release although the hold is gone afterwards. The timer
    // therefore completes, but keeps an error for the next selection to clear.
    rig.provider->releaseFails = true;
    rig.now = 1000.0 + 7200;
    rig.session->tick();
    QCOMPARE(rig.session->phase(), KeepAwakePhase::completed);
    QCOMPARE(rig.session->error(), Error(KeepAwakeSession::stopProblemSentence));
    rig.session->setSelectedDuration(KeepAwakeDuration::fifteenMinutes);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::idle);
    QCOMPARE(rig.session->remainingText(), u"15:00"_qs);
    QCOMPARE(rig.session->error(), Error());

    // While running only the selection changes; the next start uses it.
    rig.provider->releaseFails = false;
    rig.startRunning();
    // The fifteen-minute timer began at 8200, so 100 seconds later 900 - 100 = 800 remain.
    // Choosing one hour must change neither that nor the active duration.
    rig.now = 1000.0 + 7200 + 100;
    rig.session->tick();
    rig.session->setSelectedDuration(KeepAwakeDuration::oneHour);
    QCOMPARE(rig.session->selectedDuration(), KeepAwakeDuration::oneHour);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::running);
    QCOMPARE(rig.session->remainingInterval(), 800.0);
    QCOMPARE(rig.session->activeDuration(), 900.0);
    rig.session->stop();
    rig.start();
    QCOMPARE(rig.provider->startedWith.last(), 3600.0);
    QCOMPARE(rig.session->activeDuration(), 3600.0);
}

// The first column is the provider's answer, the second whether a hold is in force after it, and
// the third whether that hold survives a release. In each row but the clean one the session
// releases once, and then looks at what is still in force to decide between running and idle.
void tst_KeepAwakeSession::start_data()
{
    QTest::addColumn<std::optional<KeepAwakeError>>("failure");
    QTest::addColumn<bool>("grants");
    QTest::addColumn<bool>("holdsAfterRelease");
    QTest::addColumn<KeepAwakePhase>("phase");
    QTest::addColumn<Error>("error");
    QTest::addColumn<Sounds>("sounds");
    QTest::addColumn<int>("releases");

    const Error unclean = KeepAwakeSession::uncleanStartSentence;
    const std::optional<KeepAwakeError> none;
    const auto failed = std::optional(KeepAwakeError::creationFailed);
    QTest::newRow("created and in force")
        << none << true << false << KeepAwakePhase::running << Error() << Sounds {KeepAwakeSound::start} << 0;
    // The hold survived the clean-up, so the session adopts it and counts down. The error stays
    // visible and no start sound is played.
    QTest::newRow("failed, in force after the clean-up")
        << failed << true << true << KeepAwakePhase::running << unclean << Sounds {} << 1;
    QTest::newRow("already active elsewhere") << std::optional(KeepAwakeError::alreadyActive) << true << true
                                              << KeepAwakePhase::running << unclean << Sounds {} << 1;
    QTest::newRow("failed, not in force")
        << failed << false << false << KeepAwakePhase::idle << unclean << Sounds {} << 1;
    QTest::newRow("created but not in force")
        << none << false << false << KeepAwakePhase::idle << unclean << Sounds {} << 1;
    // Differs from the adopted case only in that the release worked, which leaves nothing to count
    // down for.
    QTest::newRow("failed, granted, let go by the clean-up")
        << failed << true << false << KeepAwakePhase::idle << unclean << Sounds {} << 1;
}

void tst_KeepAwakeSession::start()
{
    QFETCH(std::optional<KeepAwakeError>, failure);
    QFETCH(bool, grants);
    QFETCH(bool, holdsAfterRelease);
    QFETCH(KeepAwakePhase, phase);
    QFETCH(Error, error);
    QFETCH(Sounds, sounds);
    QFETCH(int, releases);

    Rig rig;
    rig.provider->startFailure = failure;
    rig.provider->grants = grants;
    rig.provider->holdsAfterRelease = holdsAfterRelease;
    rig.start();
    QCOMPARE(rig.provider->startedWith, QList<double> {1800.0});
    QCOMPARE(rig.session->phase(), phase);
    QCOMPARE(rig.session->error(), error);
    QCOMPARE(rig.sounds, sounds);
    QCOMPARE(rig.provider->releases, releases);
    QCOMPARE(rig.session->isTicking(), phase == KeepAwakePhase::running);
    if (phase == KeepAwakePhase::running) {
        QCOMPARE(rig.session->remainingInterval(), 1800.0);
        rig.now = *rig.now + 1800; // the deadline counts from the reading taken at start
        // Lets the release at the deadline succeed. The adopted rows would otherwise stay in the
        // running phase, because their hold survives a release.
        rig.provider->holdsAfterRelease = false;
        rig.session->tick();
        QCOMPARE(rig.session->phase(), KeepAwakePhase::completed);
    }
}

// Each row spoils one thing: either the duration with a good clock, or the clock with the normal
// thirty minutes.
void tst_KeepAwakeSession::rejectedStart_data()
{
    QTest::addColumn<std::optional<double>>("durationOverride");
    QTest::addColumn<std::optional<double>>("clock");

    QTest::newRow("half a second") << std::optional(0.5) << std::optional(1000.0);
    QTest::newRow("just over two hours") << std::optional(7200.5) << std::optional(1000.0);
    QTest::newRow("duration not a number") << std::optional(notANumber) << std::optional(1000.0);
    QTest::newRow("clock infinite") << std::optional<double>() << std::optional(infinite);
    QTest::newRow("clock not a number") << std::optional<double>() << std::optional(notANumber);
    QTest::newRow("clock unreadable") << std::optional<double>() << std::optional<double>();
    // This value is finite, so a test for infinity alone would accept it. Neighbouring doubles are
    // far more than 1800 apart at this size, so 1e300 + 1800 gives 1e300 again and the deadline
    // would equal the start.
    QTest::newRow("clock too large to add to") << std::optional<double>() << std::optional(1e300);
}

void tst_KeepAwakeSession::rejectedStart()
{
    QFETCH(std::optional<double>, durationOverride);
    QFETCH(std::optional<double>, clock);

    Rig rig(durationOverride);
    rig.now = clock;
    rig.start();
    QCOMPARE(rig.session->error(), Error(KeepAwakeSession::rejectedStartSentence));
    QCOMPARE(rig.session->phase(), KeepAwakePhase::idle);
    // The session must refuse before it asks the provider, so no hold was taken that would need a
    // release.
    QVERIFY(rig.provider->startedWith.isEmpty());
    QVERIFY(!rig.session->isStarting());
    QVERIFY(rig.sounds.isEmpty());
}

void tst_KeepAwakeSession::startWhileRunningDoesNothing()
{
    Rig rig;
    // An adopted hold leaves an error behind, so the test can tell whether a second start wrongly
    // clears it. A clean start would have no error to lose.
    rig.provider->startFailure = KeepAwakeError::creationFailed;
    rig.provider->holdsAfterRelease = true;
    rig.start(); // adopted with the unclean-start sentence
    QCOMPARE(rig.session->phase(), KeepAwakePhase::running);
    rig.start();
    QCOMPARE(rig.provider->startedWith.size(), 1);
    QCOMPARE(rig.session->error(), Error(KeepAwakeSession::uncleanStartSentence));
    QVERIFY(rig.sounds.isEmpty());
}

void tst_KeepAwakeSession::tick_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("inForce");
    QTest::addColumn<KeepAwakePhase>("phase");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<Error>("error");
    QTest::addColumn<Sounds>("sounds");

    QTest::newRow("time left, in force") << 600.0 << true << KeepAwakePhase::running << 1200.0 << Error() << Sounds {};
    // The hold vanished with 1800 - 600 = 1200 seconds to go. The time left still drops to zero,
    // and the error, not a sound, tells of the early end.
    QTest::newRow("time left, ended early")
        << 600.0 << false << KeepAwakePhase::stopped << 0.0 << Error(KeepAwakeSession::earlyEndSentence) << Sounds {};
    // Reaching the deadline exactly already counts as time up.
    QTest::newRow("time up") << 1800.0 << true << KeepAwakePhase::completed << 0.0 << Error()
                             << Sounds {KeepAwakeSound::complete};
    // Slept past the deadline and the hold is already gone: still a completion.
    QTest::newRow("time up, hold already gone")
        << 5000.0 << false << KeepAwakePhase::completed << 0.0 << Error() << Sounds {KeepAwakeSound::complete};
}

void tst_KeepAwakeSession::tick()
{
    QFETCH(double, elapsed);
    QFETCH(bool, inForce);
    QFETCH(KeepAwakePhase, phase);
    QFETCH(double, remaining);
    QFETCH(Error, error);
    QFETCH(Sounds, sounds);

    Rig rig;
    rig.startRunning();
    // Changed without telling the session, which has to find out when it ticks.
    rig.provider->active = inForce;
    rig.now = *rig.now + elapsed;
    rig.session->tick();
    QCOMPARE(rig.session->phase(), phase);
    QCOMPARE(rig.session->remainingInterval(), remaining);
    QCOMPARE(rig.session->error(), error);
    QCOMPARE(rig.sounds, sounds);
    QCOMPARE(rig.session->isTicking(), phase == KeepAwakePhase::running);
}

void tst_KeepAwakeSession::clockBackwardsOrNotFinite()
{
    Rig rig;
    rig.startRunning();
    rig.now = 1600.0;
    rig.session->tick();
    QCOMPARE(rig.session->remainingInterval(), 1200.0);

    QSignalSpy remainingSpy(rig.session.get(), &KeepAwakeSession::remainingIntervalChanged);
    // This is later than the start at 1000 but earlier than the last reading at 1600. Accepting it
    // would raise the time left from 1200 to 2800 - 1100 = 1700.
    rig.now = 1100.0; // backwards
    rig.session->tick();
    rig.now = notANumber;
    rig.session->tick();
    rig.now = std::nullopt;
    rig.session->tick();
    QCOMPARE(rig.session->remainingInterval(), 1200.0);
    QCOMPARE(remainingSpy.count(), 0); // an unchanged time tells nobody

    rig.now = 1700.0; // forwards again, measured from the latest accepted reading
    rig.session->tick();
    // The deadline is still 2800, so 2800 - 1700 = 1100. The rejected readings have not shifted
    // it.
    QCOMPARE(rig.session->remainingInterval(), 1100.0);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::running);
}

// Covers all four pairs of a release that reports success or failure and a hold that goes or
// stays. The phase depends on the hold alone, while the stop sound needs a successful release and
// a hold that is gone.
void tst_KeepAwakeSession::finish_data()
{
    QTest::addColumn<bool>("releaseFails");
    QTest::addColumn<bool>("holdsAfterRelease");
    QTest::addColumn<KeepAwakePhase>("phase");
    QTest::addColumn<Error>("error");
    QTest::addColumn<Sounds>("sounds");

    QTest::newRow("released") << false << false << KeepAwakePhase::stopped << Error() << Sounds {KeepAwakeSound::stop};
    QTest::newRow("release failed, no longer in force")
        << true << false << KeepAwakePhase::stopped << Error(KeepAwakeSession::stopProblemSentence) << Sounds {};
    QTest::newRow("release failed, still in force")
        << true << true << KeepAwakePhase::running << Error(KeepAwakeSession::stillActiveSentence) << Sounds {};
    QTest::newRow("released, still in force")
        << false << true << KeepAwakePhase::running << Error(KeepAwakeSession::stillActiveSentence) << Sounds {};
}

void tst_KeepAwakeSession::finish()
{
    QFETCH(bool, releaseFails);
    QFETCH(bool, holdsAfterRelease);
    QFETCH(KeepAwakePhase, phase);
    QFETCH(Error, error);
    QFETCH(Sounds, sounds);

    Rig rig;
    rig.startRunning();
    // Uses up 300 seconds first, so a kept timer must show 1500. A refused stop that restarted the
    // full 1800 would be noticed.
    rig.now = 1300.0;
    rig.session->tick();
    rig.provider->releaseFails = releaseFails;
    rig.provider->holdsAfterRelease = holdsAfterRelease;
    rig.session->stop();
    QCOMPARE(rig.provider->releases, 1);
    QCOMPARE(rig.session->phase(), phase);
    QCOMPARE(rig.session->error(), error);
    QCOMPARE(rig.sounds, sounds);
    const bool kept = phase == KeepAwakePhase::running;
    QCOMPARE(rig.session->remainingInterval(), kept ? 1500.0 : 0.0);
    QCOMPARE(rig.session->isTicking(), kept);
}

void tst_KeepAwakeSession::refusedReleaseAtTheDeadlineIsRetriedEachTick()
{
    Rig rig;
    rig.startRunning();
    rig.provider->releaseFails = true;
    rig.provider->holdsAfterRelease = true;
    rig.now = 1000.0 + 1800;
    rig.session->tick();
    // The clock has not moved since the previous tick, yet this one must try the release again.
    // That is why the ticker has to keep running at 00:00.
    rig.session->tick();
    QCOMPARE(rig.provider->releases, 2);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::running);
    QCOMPARE(rig.session->remainingText(), u"00:00"_qs);
    QCOMPARE(rig.session->error(), Error(KeepAwakeSession::stillActiveSentence));
    QVERIFY(rig.session->isTicking());
    QVERIFY(rig.sounds.isEmpty());

    rig.provider->releaseFails = false;
    rig.provider->holdsAfterRelease = false;
    rig.session->tick();
    QCOMPARE(rig.session->phase(), KeepAwakePhase::completed);
    // Once a retry works the earlier error is cleared, and the completion sound, held back until
    // now, is played once.
    QCOMPARE(rig.session->error(), Error());
    QCOMPARE(rig.sounds, Sounds {KeepAwakeSound::complete});
}

void tst_KeepAwakeSession::stopForQuit()
{
    Rig rig;
    // With no timer running there is nothing to let go, so quitting must not reach the provider.
    rig.session->stopForQuit();
    QCOMPARE(rig.provider->releases, 0);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::idle);

    rig.startRunning();
    rig.session->stopForQuit();
    QCOMPARE(rig.provider->releases, 1);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::stopped);
    QVERIFY(!rig.provider->active);
    QVERIFY(!rig.session->isTicking());
    // The same clean release through stop() plays the stop sound; on quitting it stays silent.
    QVERIFY(rig.sounds.isEmpty());
}

void tst_KeepAwakeSession::startAnswersLater()
{
    Rig rig;
    rig.provider->answerLater = true;
    QSignalSpy startingSpy(rig.session.get(), &KeepAwakeSession::isStartingChanged);
    rig.start();
    QVERIFY(rig.session->isStarting());
    QCOMPARE(rig.session->phase(), KeepAwakePhase::idle);
    rig.start(); // a second start while the first waits
    QCOMPARE(rig.provider->startedWith.size(), 1);
    rig.now = 1005.0; // the answer takes a while

    rig.provider->answer();
    QVERIFY(!rig.session->isStarting());
    // One change to true and one back to false. The ignored second start must not add another.
    QCOMPARE(startingSpy.count(), 2);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::running);
    QCOMPARE(rig.sounds, Sounds {KeepAwakeSound::start});
    rig.session->tick();
    // Counted from 1000, when the start was requested, and not from the answer at 1005: 2800 -
    // 1005 = 1795.
    QCOMPARE(rig.session->remainingInterval(), 1795.0);
}

void tst_KeepAwakeSession::quitWhileStartingReleasesTheLateGrant()
{
    Rig rig;
    rig.provider->answerLater = true;
    rig.start();
    rig.session->stopForQuit();
    // Quitting does not withdraw the request, so the grant still arrives afterwards. It must then
    // neither stay in force nor start the timer, and the user gets no error or sound.
    QVERIFY(rig.provider->isWaiting());
    rig.provider->answer();
    QVERIFY(!rig.provider->active);
    QCOMPARE(rig.provider->releases, 1);
    QCOMPARE(rig.session->phase(), KeepAwakePhase::idle);
    QCOMPARE(rig.session->error(), Error());
    QVERIFY(!rig.session->isTicking());
    QVERIFY(rig.sounds.isEmpty());
}

// Each elapsed time is two hours minus the time left. Part seconds round up, so 59.2 left reads
// 01:00 and 0.4 left reads 00:01; 00:00 would claim the time was over too soon. Minutes are not
// split into hours, hence 120:00.
void tst_KeepAwakeSession::remainingText_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QString>("text");

    QTest::newRow("two hours") << 0.0 << u"120:00"_qs;
    QTest::newRow("59.2 seconds") << 7200 - 59.2 << u"01:00"_qs;
    QTest::newRow("0.4 second") << 7200 - 0.4 << u"00:01"_qs;
}

void tst_KeepAwakeSession::remainingText()
{
    QFETCH(double, elapsed);
    QFETCH(QString, text);

    Rig rig;
    rig.session->setSelectedDuration(KeepAwakeDuration::twoHours);
    rig.startRunning();
    rig.now = *rig.now + elapsed;
    rig.session->tick();
    QCOMPARE(rig.session->remainingText(), text);
}

void tst_KeepAwakeSession::progress()
{
    Rig rig;
    rig.startRunning();
    QCOMPARE(rig.session->progress(), 1.0);
    rig.now = 1000.0 + 450;
    rig.session->tick();
    // Progress is the share left, not the share used: (1800 - 450) / 1800 = 0.75.
    QCOMPARE(rig.session->progress(), 0.75);
    rig.session->stop();
    QCOMPARE(rig.session->progress(), 0.0);
}

void tst_KeepAwakeSession::tickerRunsOnlyWhileRunning()
{
    Rig rig;
    rig.startRunning();
    QVERIFY(rig.session->isTicking());
    // The ticker's own tick finds the time up (about a second from now).
    rig.now = 1000.0 + 1800;
    // Waiting here runs the event loop, which the session's timer needs in order to fire. Three
    // seconds leave room for a ticker with a period of about one second.
    QTRY_COMPARE_WITH_TIMEOUT(rig.session->phase(), KeepAwakePhase::completed, 3000);
    QCOMPARE(rig.sounds, Sounds {KeepAwakeSound::complete});
    QVERIFY(!rig.session->isTicking());
}

void tst_KeepAwakeSession::destructionReleases()
{
    Rig rig;
    rig.startRunning();
    int releases = 0;
    rig.provider->releaseCount = &releases; // the provider goes with the session
    rig.provider->releaseFails = true; // ignored
    // The provider pointer in the rig is dangling from here on, which is why the count is kept in
    // a local variable.
    rig.session.reset();
    QCOMPARE(releases, 1);
}

// The session's timer needs an application object with an event loop, but no display.
QTEST_GUILESS_MAIN(tst_KeepAwakeSession)
#include "tst_keepawakesession.moc"
