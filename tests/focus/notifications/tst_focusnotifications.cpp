/*
 * Drives a FocusNotifications object against a scripted notification centre and a hand-set clock,
 * and checks both what reaches the centre and what the callers are told. A test builds a fresh
 * Rig, usually runs the launch pass first because ordinary passes leave the centre alone until
 * then, forwards an intent or flips the switch, and lets idle() pump the event loop until the pass
 * has settled. Where two things have to overlap, the test holds one operation in the fake, changes
 * the state meanwhile and then releases the held call.
 */
#include "focus/notifications/FocusNotifications.h"

#include "focus/notifications/FakeFocusNotificationProvider.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using plenk::FocusNotificationAuthorization;
using plenk::FocusNotificationIdentity;
using plenk::FocusNotificationIntent;
using plenk::FocusNotificationLaunchEvidence;
using plenk::FocusNotifications;
using Fake = plenk::test::FakeFocusNotificationProvider;
using Op = Fake::Op;

namespace {

// These texts are compared whole with what errorMessage() and authorizationError() return, so a
// change of wording there has to be repeated here.
const QString earlierAlert
    = QStringLiteral("An earlier focus alert could not be cleared yet. Please try again before quitting Plenk.");
const QString scheduleFailed = QStringLiteral(
    "Your timer is running, but its completion alert could not be scheduled. Try enabling alerts again.");
const QString enableFailed
    = QStringLiteral("Focus alerts could not be enabled. Your timer still works. Try again when you are ready.");

// Two fresh random ids, so a second call can stand for another run without clashing with the
// first.
FocusNotificationIdentity newIdentity()
{
    return {QUuid::createUuid(), QUuid::createUuid()};
}

// Both parameters are taken by value: they then live in the coroutine's frame and outlast the
// return of start(), while a reference would dangle at the first suspension.
template<typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await task;
}

// Starts a coroutine and keeps its result for the test to look at.
template<typename T> std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task)
{
    // The slot stays empty until the task finishes, so has_value() tells a call that is still
    // suspended from one that has answered.
    auto out = std::make_shared<std::optional<T>>();
    // The returned Task can be dropped: QCoro coroutines begin running at once and carry on after
    // their Task object is gone.
    collect(std::move(task), out);
    return out;
}

// A task without a result needs its own pair of helpers, as there is no std::optional<void>; a
// flag takes the place of the slot.
QCoro::Task<> collectDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}

std::shared_ptr<bool> startVoid(QCoro::Task<> task)
{
    auto done = std::make_shared<bool>(false);
    collectDone(std::move(task), done);
    return done;
}

// Lets queued work (worker starts, resumed waiters) run until nothing is left to do.
void drain()
{
    // A resumed step may post further events, so one round is not enough. The fixed count also
    // makes this return when a held call keeps the work from finishing.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

// The object with a fake centre, plus what the composition root and the store do with it.
struct Rig {
    // Deadlines in the tests are measured against this value, which no test moves: a deadline of
    // 1300.0 lies 300 seconds ahead.
    double clock = 1000.0;
    // Does not own the fake; it is handed over to the object below, so this pointer must not be
    // used once notifications has been reset.
    Fake *fake = nullptr;
    std::unique_ptr<FocusNotifications> notifications;

    explicit Rig(bool enabled = true)
    {
        auto provider = std::make_unique<Fake>();
        // Taken before the move, since provider is null afterwards.
        fake = provider.get();
        // The lambda reads clock through this, so a Rig has to stay at the address where it was
        // built.
        notifications = std::make_unique<FocusNotifications>(std::move(provider), enabled, [this] { return clock; });
    }

    FocusNotifications &n() { return *notifications; }

    // The intent forwarder of the composition root.
    void forward(const FocusNotificationIntent &intent)
    {
        // Both conditions are needed: an equal intent is dropped after a success, but passes after
        // a failure, which is how a failed pass gets retried.
        if (intent == n().desired() && n().lastSucceeded())
            return;
        // The intent is stored before the pass is asked for, so that pass cannot work from the
        // previous one.
        n().setDesired(intent);
        n().scheduleSync();
    }

    // The store's switch.
    void setEnabled(bool enabled)
    {
        n().setEnabled(enabled);
        n().setAuthorizationError(std::nullopt);
        // The new number lets a permission answer still on its way be recognised as outdated, even
        // if the switch went off and on again and enabled reads the same as before.
        n().setAuthorizationRevision(n().authorizationRevision() + 1);
        n().scheduleSync();
        // Switching off needs no permission; the pass scheduled above is enough to clear the
        // alerts.
        if (enabled)
            n().startAuthorizationTask();
    }

    // The quit path's cancellation.
    std::shared_ptr<std::optional<bool>> cancelForQuit()
    {
        n().setDesired(FocusNotificationIntent::cancel());
        // Without this flag a pass that comes before a successful launch pass would not clear the
        // centre, and a quit at that moment would leave alerts behind.
        n().setForceCancellation(true);
        n().scheduleSync();
        // The event loop is not pumped here, so a test can look at the answer while it is still
        // outstanding; the caller has to call drain() itself.
        return start(n().awaitIdle());
    }

    FocusNotificationLaunchEvidence launch(std::optional<FocusNotificationIdentity> expected = std::nullopt)
    {
        // Must not be used while an operation the launch pass needs is held: the slot would still
        // be empty after drain(), and the default evidence would be told from a real answer just
        // by the warning.
        const auto evidence = start(n().reconcileLaunch(expected));
        drain();
        if (!evidence->has_value()) {
            qWarning("the launch pass did not answer");
            return {};
        }
        return **evidence;
    }

    // The result says whether the settling pass succeeded, not merely that it settled. False
    // therefore covers a failed pass as well as one that is still suspended, and the warning marks
    // the second case.
    bool idle()
    {
        const auto result = start(n().awaitIdle());
        drain();
        if (!result->has_value()) {
            qWarning("the worker did not settle");
            return false;
        }
        return **result;
    }
};

} // namespace

// QTest runs each private slot as a test; a slot ending in _data runs before its namesake and
// supplies the rows that QFETCH reads by column name.
class tst_FocusNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void intentsBeforeTheLaunchPassTouchNothing();
    void launchPassRemovesEveryOwnPendingRequest_data();
    void launchPassRemovesEveryOwnPendingRequest();
    void launchCallsShareOnePassAndKeepTheirEvidence();
    void waitersAreResumedCancelledWhenTheObjectGoes();
    void failedLaunchBlocksPassesUntilARetrySucceeds();
    void forcedCancelRunsWithoutASuccessfulLaunchPass_data();
    void forcedCancelRunsWithoutASuccessfulLaunchPass();
    void keepsAnAlertOnlyWhenEnabledAndAuthorised_data();
    void keepsAnAlertOnlyWhenEnabledAndAuthorised();
    void runningAThenBReplacesTheAlert();
    void repeatedAndDeliveredRunsAreNotScheduledAgain();
    void liveCompletedKeepsThePendingAlert();
    void cancelRemovesWhatWasSubmittedButNotListedYet();
    void pastDeadlinesScheduleNothing_data();
    void pastDeadlinesScheduleNothing();
    void addOvertakenByACancelIsRemovedAndNotReported_data();
    void addOvertakenByACancelIsRemovedAndNotReported();
    void failedAddIsReportedAndPassedOnAgain();
    void waitersAreResumedInOrderByTheSettlingPass();
    void shouldPresentOnlyTheWantedAlert_data();
    void shouldPresentOnlyTheWantedAlert();
    void switchingOnAsksOnlyWhileUndecided_data();
    void switchingOnAsksOnlyWhileUndecided();
    void switchChangesWhileAskingDropTheAnswer();
    void refreshIsDroppedWhenOvertaken();
    void refreshWhileOffStillClearsTheCentre();
};

void tst_FocusNotifications::intentsBeforeTheLaunchPassTouchNothing()
{
    Rig rig;
    const auto identity = newIdentity();
    rig.forward(FocusNotificationIntent::running(identity, 1100.0));
    // A pass before the launch pass settles as a success although it does nothing. After a failed
    // launch pass the same wait answers false instead.
    QVERIFY(rig.idle());
    QVERIFY(rig.fake->calls.isEmpty());

    // The first sync pass after the launch pass adds the wanted alert.
    rig.launch();
    // Nothing is forwarded again: the intent given before the launch pass was kept and is acted on
    // now.
    QVERIFY(rig.idle());
    QCOMPARE(rig.fake->added(), QStringList {identity.identifier()});
    // The centre is given a relative interval: the deadline of 1100.0 less the clock's 1000.0.
    QCOMPARE(rig.fake->callsOf(Op::add).constFirst().request->interval, 100.0);
    QCOMPARE(rig.n().submitted(), QSet<QString> {identity.identifier()});
}

void tst_FocusNotifications::launchPassRemovesEveryOwnPendingRequest_data()
{
    QTest::addColumn<bool>("expectedPending");
    QTest::addColumn<bool>("expectedDelivered");
    QTest::newRow("expected run pending") << true << false;
    QTest::newRow("expected run delivered") << false << true;
    QTest::newRow("expected run absent") << false << false;
}

void tst_FocusNotifications::launchPassRemovesEveryOwnPendingRequest()
{
    QFETCH(bool, expectedPending);
    QFETCH(bool, expectedDelivered);
    // The switch is off here, and the launch pass has to clear earlier requests all the same.
    Rig rig(false);
    const auto expected = newIdentity();
    const QString other = newIdentity().identifier();
    const QString foreign = QStringLiteral("org.example.reminder.1");
    // Raises the whole identifier and then puts the lower-case prefix back, so just the ids are in
    // upper case. A check of the prefix alone would take this one for our own.
    const QString upperCase
        = expected.identifier().toUpper().replace(QStringLiteral("PLENK.FOCUS.V1."), QStringLiteral("plenk.focus.v1."));
    rig.fake->pending = {other, foreign, upperCase};
    if (expectedPending)
        rig.fake->pending.append(expected.identifier());
    const QString shown = newIdentity().identifier();
    rig.fake->delivered = {shown};
    if (expectedDelivered)
        rig.fake->delivered.append(expected.identifier());

    const auto evidence = rig.launch(expected);
    // The first two flags tell where the expected run was found before the removal. In the first
    // row that gives {true, false, true}, although the request has already gone from the centre by
    // now.
    QCOMPARE(evidence, (FocusNotificationLaunchEvidence {expectedPending, expectedDelivered, true}));
    QVERIFY(rig.n().isStartupReady());

    // The launch pass removes pending requests only, the expected one included.
    QSet<QString> expectedRemoval {other};
    if (expectedPending)
        expectedRemoval.insert(expected.identifier());
    // Compared as a set, so the order in which the pass collected the identifiers does not matter.
    QCOMPARE(rig.fake->removals(Op::removePending).constFirst(), expectedRemoval);
    QCOMPARE(rig.fake->pending, (QStringList {foreign, upperCase}));
    // The shown notification is recorded from the centre's list, so the object knows of it without
    // having scheduled it.
    QVERIFY(rig.n().delivered().contains(shown));

    // Identifiers that are not our own, upper-case forms included, are never removed.
    for (const Op op : {Op::removePending, Op::removeDelivered}) {
        for (const auto &removal : rig.fake->removals(op)) {
            QVERIFY(!removal.contains(foreign));
            QVERIFY(!removal.contains(upperCase));
        }
    }
}

void tst_FocusNotifications::waitersAreResumedCancelledWhenTheObjectGoes()
{
    // Two kinds of waiter are left hanging: a launch call stuck on the listing, and a quit that
    // waits for the worker to settle.
    Rig rig;
    rig.fake->pending = {newIdentity().identifier()};
    rig.fake->held = {Op::pendingIdentifiers}; // the centre never answers
    const auto launch = start(rig.n().reconcileLaunch(std::nullopt));
    const auto idle = rig.cancelForQuit();
    drain();
    // Both have to be waiting still, or the checks after the reset would say nothing about
    // destruction.
    QVERIFY(!launch->has_value() && !idle->has_value());

    // Nothing was confirmed: the callers hear so instead of staying suspended (and leaked).
    rig.notifications.reset();
    // No drain() comes between, so the callers must have been resumed by the destruction itself
    // and not by a later event.
    QVERIFY(launch->has_value() && idle->has_value());
    QCOMPARE(**launch, FocusNotificationLaunchEvidence {});
    // A quit must not take the object's end for a confirmed cancellation.
    QCOMPARE(**idle, false);
}

void tst_FocusNotifications::launchCallsShareOnePassAndKeepTheirEvidence()
{
    Rig rig;
    const auto expected = newIdentity();
    rig.fake->pending = {expected.identifier()};
    rig.fake->held = {Op::pendingIdentifiers};

    const auto first = start(rig.n().reconcileLaunch(expected));
    drain();
    // This call names another run while the first pass is under way. It gets the first call's
    // evidence, so the flags speak of the run named by the call that started the pass.
    const auto second = start(rig.n().reconcileLaunch(newIdentity()));
    // Clearing held affects later calls alone; the one already waiting has to be released as well.
    rig.fake->held.clear();
    rig.fake->releaseAll();
    drain();
    QVERIFY(first->has_value() && second->has_value());
    QCOMPARE(**first, (FocusNotificationLaunchEvidence {true, false, true}));
    QCOMPARE(**second, **first);
    // A single permission reading shows that one pass served both calls.
    QCOMPARE(rig.fake->callsOf(Op::authorization).size(), 1);

    // After success, the stored evidence comes back without touching the centre.
    const qsizetype callsBefore = rig.fake->calls.size();
    const auto third = start(rig.n().reconcileLaunch(std::nullopt));
    // Checked before any drain(): the stored evidence is returned without suspending.
    QVERIFY(third->has_value());
    QCOMPARE(**third, **first);
    drain();
    QCOMPARE(rig.fake->calls.size(), callsBefore);
}

void tst_FocusNotifications::failedLaunchBlocksPassesUntilARetrySucceeds()
{
    Rig rig;
    const auto expected = newIdentity();
    rig.fake->pending = {expected.identifier()};
    // A stuck request survives its removal. Since removePending() returns nothing, the pass can
    // learn of this just from what the centre lists afterwards.
    rig.fake->stuck = {expected.identifier()};

    QCOMPARE(rig.launch(expected), (FocusNotificationLaunchEvidence {true, false, false}));
    QCOMPARE(rig.n().errorMessage(), std::optional<QString>(earlierAlert));

    // Every pass fails without touching the centre while the launch pass has not succeeded.
    const qsizetype callsBefore = rig.fake->calls.size();
    // This run is remembered although its pass fails; it is the one added after the retry below.
    rig.forward(FocusNotificationIntent::running(newIdentity(), 1500.0));
    QVERIFY(!rig.idle());
    QCOMPARE(rig.fake->calls.size(), callsBefore);

    // The retry moves the failed launch to due; its first evidence flags are kept.
    rig.fake->stuck.clear();
    // With the centre emptied and no run named in the retry, the true flag below can only come
    // from the first pass.
    rig.fake->pending.clear();
    QCOMPARE(rig.launch(std::nullopt), (FocusNotificationLaunchEvidence {true, false, true}));
    QVERIFY(rig.idle());
    // The run forwarded while passes were blocked is scheduled now, once, without being forwarded
    // again.
    QCOMPARE(rig.fake->added().size(), 1);
    QCOMPARE(rig.n().errorMessage(), std::optional<QString>());
}

void tst_FocusNotifications::forcedCancelRunsWithoutASuccessfulLaunchPass_data()
{
    QTest::addColumn<bool>("launchFailed");
    QTest::newRow("before the launch pass") << false;
    QTest::newRow("after a failed launch pass") << true;
}

void tst_FocusNotifications::forcedCancelRunsWithoutASuccessfulLaunchPass()
{
    QFETCH(bool, launchFailed);
    Rig rig;
    const QString earlier = newIdentity().identifier();
    rig.fake->pending = {earlier};
    // The removal has no effect at first, so the first quit must be told that an alert remains.
    rig.fake->stuck = {earlier};
    if (launchFailed)
        QVERIFY(!rig.launch().pendingCancellationConfirmed);

    // A quit before any launch pass still clears the centre, and says whether it could.
    auto quit = rig.cancelForQuit();
    drain();
    QCOMPARE(*quit, std::optional<bool>(false));
    // The flag outlives the failed attempt and is cleared by the successful one further down.
    QVERIFY(rig.n().forceCancellation());
    QCOMPARE(rig.n().errorMessage(), std::optional<QString>(earlierAlert));

    rig.fake->stuck.clear();
    quit = rig.cancelForQuit();
    drain();
    QCOMPARE(*quit, std::optional<bool>(true));
    QVERIFY(rig.fake->pending.isEmpty());
    QVERIFY(!rig.n().forceCancellation());
    // Clearing the centre for a quit does not count as the launch pass, so the object is still not
    // ready.
    QVERIFY(!rig.n().isStartupReady());
}

void tst_FocusNotifications::keepsAnAlertOnlyWhenEnabledAndAuthorised_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<FocusNotificationAuthorization>("authorization");
    QTest::addColumn<bool>("kept");
    QTest::newRow("authorized") << true << FocusNotificationAuthorization::authorized << true;
    // Provisional permission is enough to schedule an alert, just like the full one.
    QTest::newRow("provisional") << true << FocusNotificationAuthorization::provisional << true;
    QTest::newRow("denied") << true << FocusNotificationAuthorization::denied << false;
    QTest::newRow("not determined") << true << FocusNotificationAuthorization::notDetermined << false;
    // The centre would allow the alert, but the switch being off is enough to drop it.
    QTest::newRow("switched off") << false << FocusNotificationAuthorization::authorized << false;
}

void tst_FocusNotifications::keepsAnAlertOnlyWhenEnabledAndAuthorised()
{
    QFETCH(bool, enabled);
    QFETCH(FocusNotificationAuthorization, authorization);
    QFETCH(bool, kept);
    Rig rig(enabled);
    // Set before the launch pass, because that pass already reads the permission.
    rig.fake->status = authorization;
    const auto identity = newIdentity();
    const QString shownEarlier = newIdentity().identifier();
    rig.fake->delivered = {shownEarlier};
    rig.launch();

    rig.forward(FocusNotificationIntent::running(identity, 1200.0));
    // True in the rows without permission too: leaving an alert out is a settled outcome, not a
    // failure.
    QVERIFY(rig.idle());
    QCOMPARE(rig.fake->pending, kept ? QStringList {identity.identifier()} : QStringList {});
    // Other runs' notifications go in every case.
    QVERIFY(rig.fake->delivered.isEmpty());

    // Switching off removes the alert of the current run too.
    rig.setEnabled(false);
    // In the last row the switch was off already, and a repeated switching off has to settle just
    // as well.
    QVERIFY(rig.idle());
    QVERIFY(rig.fake->pending.isEmpty());
    QVERIFY(rig.n().submitted().isEmpty());
    QVERIFY(!rig.n().isRequestingAuthorization());
}

void tst_FocusNotifications::runningAThenBReplacesTheAlert()
{
    Rig rig;
    const auto a = newIdentity();
    const auto b = newIdentity();
    rig.launch();
    rig.forward(FocusNotificationIntent::running(a, 1300.0));
    QVERIFY(rig.idle());
    // deliver() moves A from pending to delivered, so the pass for B has to take away a
    // notification already shown, not one still waiting.
    rig.fake->deliver(a.identifier()); // as if A had been shown meanwhile
    rig.forward(FocusNotificationIntent::running(b, 1400.0));
    QVERIFY(rig.idle());

    QCOMPARE(rig.fake->added(), (QStringList {a.identifier(), b.identifier()}));
    QCOMPARE(rig.fake->pending, QStringList {b.identifier()});
    QVERIFY(rig.fake->delivered.isEmpty());
    // A is forgotten along with its notification; otherwise the object would go on counting it as
    // its own request.
    QCOMPARE(rig.n().submitted(), QSet<QString> {b.identifier()});
}

void tst_FocusNotifications::repeatedAndDeliveredRunsAreNotScheduledAgain()
{
    Rig rig;
    const auto identity = newIdentity();
    rig.launch();
    rig.forward(FocusNotificationIntent::running(identity, 1300.0));
    QVERIFY(rig.idle());
    // Asks for a pass directly, because forward() would drop the equal intent and the repeat would
    // not be tested.
    rig.n().scheduleSync();
    QVERIFY(rig.idle());
    QCOMPARE(rig.fake->added().size(), 1);

    // Once shown, the run's alert is not scheduled again and a pending copy is removed.
    rig.fake->deliver(identity.identifier());
    rig.n().scheduleSync();
    QVERIFY(rig.idle());
    // Puts a waiting copy next to the notification already shown, a state in which the user would
    // be alerted twice for one run.
    rig.fake->pending = {identity.identifier()};
    // The later deadline makes the intent differ from the stored one, so forward() lets it through
    // although the run is the same.
    rig.forward(FocusNotificationIntent::running(identity, 1350.0));
    QVERIFY(rig.idle());
    QCOMPARE(rig.fake->added().size(), 1);
    QVERIFY(rig.fake->pending.isEmpty());
    // The notification of the wanted run stays on show, unlike those of other runs, which a pass
    // removes.
    QCOMPARE(rig.fake->delivered, QStringList {identity.identifier()});
}

void tst_FocusNotifications::liveCompletedKeepsThePendingAlert()
{
    Rig rig;
    const auto identity = newIdentity();
    rig.launch();
    rig.forward(FocusNotificationIntent::running(identity, 1300.0));
    QVERIFY(rig.idle());
    // This intent names the run but carries no deadline: its pass leaves the waiting alert in
    // place and has no interval from which to schedule another.
    rig.forward(FocusNotificationIntent::liveCompleted(identity));
    QVERIFY(rig.idle());
    QCOMPARE(rig.fake->pending, QStringList {identity.identifier()});
    QCOMPARE(rig.fake->added().size(), 1);

    // Acknowledging sends cancel: pending and delivered both go.
    rig.fake->deliver(identity.identifier());
    rig.forward(FocusNotificationIntent::cancel());
    QVERIFY(rig.idle());
    QVERIFY(rig.fake->pending.isEmpty());
    QVERIFY(rig.fake->delivered.isEmpty());
}

void tst_FocusNotifications::cancelRemovesWhatWasSubmittedButNotListedYet()
{
    Rig rig;
    const auto identity = newIdentity();
    // The fake will hold this request but leave it out of its listing. The cancel pass cannot find
    // it there and has to rely on the identifiers it remembers as submitted.
    rig.fake->unlisted = {identity.identifier()};
    rig.launch();
    rig.forward(FocusNotificationIntent::running(identity, 1300.0));
    QVERIFY(rig.idle());
    rig.forward(FocusNotificationIntent::cancel());
    QVERIFY(rig.idle());
    // Reads the fake's own list, which includes the unlisted request, and not the filtered answer
    // the object gets.
    QVERIFY(rig.fake->pending.isEmpty());
    QVERIFY(rig.n().submitted().isEmpty());
}

void tst_FocusNotifications::pastDeadlinesScheduleNothing_data()
{
    QTest::addColumn<double>("deadline");
    // With the clock at 1000.0 the first two rows leave intervals of 0 and -600 seconds, neither
    // of which can be waited for.
    QTest::newRow("now") << 1000.0;
    QTest::newRow("before now") << 400.0;
    // Comparisons with NaN are false, so a plain check for a deadline at or before now would let
    // it through.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
}

void tst_FocusNotifications::pastDeadlinesScheduleNothing()
{
    QFETCH(double, deadline);
    Rig rig;
    rig.launch();
    // A failure comes first so that there is an error message whose fate can be checked after the
    // past deadline.
    rig.fake->failAdd = true;
    rig.forward(FocusNotificationIntent::running(newIdentity(), 1300.0));
    QVERIFY(!rig.idle());
    rig.fake->failAdd = false;

    rig.forward(FocusNotificationIntent::running(newIdentity(), deadline));
    QVERIFY(rig.idle());
    // The fake logs an add before it fails it, so the failed attempt is counted here.
    QCOMPARE(rig.fake->added().size(), 1); // only the failed one
    // The later pass succeeds but schedules nothing, and that does not take back the earlier
    // message.
    QCOMPARE(rig.n().errorMessage(), std::optional<QString>(scheduleFailed));
}

void tst_FocusNotifications::addOvertakenByACancelIsRemovedAndNotReported_data()
{
    QTest::addColumn<bool>("addFails");
    QTest::newRow("add succeeds") << false;
    // The add fails after nobody wants the alert any more, so its failure must not reach the user.
    QTest::newRow("add fails") << true;
}

void tst_FocusNotifications::addOvertakenByACancelIsRemovedAndNotReported()
{
    QFETCH(bool, addFails);
    Rig rig;
    const auto identity = newIdentity();
    rig.launch();
    rig.fake->failAdd = addFails;
    rig.fake->held = {Op::add};
    rig.forward(FocusNotificationIntent::running(identity, 1300.0));
    drain();
    // Makes sure the add is really under way before the cancel arrives; otherwise the cancel would
    // simply replace the intent.
    QCOMPARE(rig.fake->heldCount(), 1);

    rig.forward(FocusNotificationIntent::cancel());
    rig.fake->held.clear();
    // In the succeeding row the released add puts its identifier into the centre after the cancel
    // was forwarded, so it has to be removed again afterwards.
    rig.fake->releaseAll();
    QVERIFY(rig.idle());
    QVERIFY(rig.fake->pending.isEmpty());
    QVERIFY(rig.n().submitted().isEmpty());
    QCOMPARE(rig.n().errorMessage(), std::optional<QString>());
    // The failure of an overtaken add does not count against the outcome, which is that of the
    // cancel.
    QVERIFY(rig.n().lastSucceeded());
}

void tst_FocusNotifications::failedAddIsReportedAndPassedOnAgain()
{
    Rig rig;
    const auto identity = newIdentity();
    const auto intent = FocusNotificationIntent::running(identity, 1300.0);
    rig.launch();
    rig.fake->failAdd = true;
    rig.forward(intent);
    QVERIFY(!rig.idle());
    QCOMPARE(rig.n().errorMessage(), std::optional<QString>(scheduleFailed));
    // A failed request is not remembered as submitted, so a later pass does not take it for
    // scheduled.
    QVERIFY(rig.n().submitted().isEmpty());
    QVERIFY(rig.fake->pending.isEmpty());

    // After a failed pass, the same intent is passed on again and succeeds.
    rig.fake->failAdd = false;
    // Passes the check in forward() just because the last pass failed; the intent itself is
    // unchanged.
    rig.forward(intent);
    QVERIFY(rig.idle());
    QCOMPARE(rig.fake->pending, QStringList {identity.identifier()});
    QCOMPARE(rig.n().errorMessage(), std::optional<QString>());

    // While the last pass succeeded, an equal intent is not passed on.
    const quint64 revision = rig.n().revision();
    rig.forward(intent);
    // An intent passed on would have raised the revision, so an equal number shows that forward()
    // stopped it.
    QCOMPARE(rig.n().revision(), revision);
}

void tst_FocusNotifications::waitersAreResumedInOrderByTheSettlingPass()
{
    Rig rig;
    rig.launch();
    rig.fake->held = {Op::pendingIdentifiers};
    rig.forward(FocusNotificationIntent::running(newIdentity(), 1300.0));
    drain();

    QList<int> order;
    // The coroutines reach rig and order through this closure, so it has to outlive them; calling
    // a temporary lambda here would leave them with dangling captures.
    auto wait = [&](int tag) -> QCoro::Task<> {
        co_await rig.n().awaitIdle();
        order.append(tag);
    };
    // Waits from the older revision on, while the pass is still stuck on the listing; the other
    // two join after the cancel.
    wait(1);
    rig.forward(FocusNotificationIntent::cancel()); // overtakes the running pass
    wait(2);
    wait(3);
    rig.fake->held.clear();
    rig.fake->releaseAll();
    drain();
    QCOMPARE(order, (QList<int> {1, 2, 3}));
    // The first waiter was answered by the pass at the newer revision, not by the one it saw.
    QCOMPARE(rig.n().settledRevision(), rig.n().revision());
    // The overtaken pass stopped before its add, so the outdated run never reached the centre.
    QVERIFY(rig.fake->added().isEmpty());
}

void tst_FocusNotifications::shouldPresentOnlyTheWantedAlert_data()
{
    // Names the one thing the test alters before it asks; the row that alters nothing is the only
    // one to be presented.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("presented");
    QTest::newRow("wanted") << QString() << true;
    QTest::newRow("another run") << QStringLiteral("other") << false;
    QTest::newRow("upper case") << QStringLiteral("upper") << false;
    QTest::newRow("switched off") << QStringLiteral("off") << false;
    QTest::newRow("denied") << QStringLiteral("denied") << false;
    QTest::newRow("cancelled") << QStringLiteral("cancel") << false;
    QTest::newRow("before launch") << QStringLiteral("nolaunch") << false;
}

void tst_FocusNotifications::shouldPresentOnlyTheWantedAlert()
{
    QFETCH(QString, change);
    QFETCH(bool, presented);
    Rig rig;
    const auto identity = newIdentity();
    if (change != u"nolaunch")
        rig.launch();
    rig.forward(FocusNotificationIntent::liveCompleted(identity));
    // Also true without a launch pass, so in that row it is the missing launch pass, not
    // unfinished work, that keeps the alert back.
    QVERIFY(rig.idle());
    QString identifier = identity.identifier();
    if (change == u"other")
        identifier = newIdentity().identifier();
    // mid(15) skips the 15 characters of "plenk.focus.v1.", so the prefix stays valid and just the
    // ids change case.
    if (change == u"upper")
        identifier = QStringLiteral("plenk.focus.v1.") + identifier.mid(15).toUpper();
    // Flips the switch on the object itself, with no pass after it: the answer must follow the
    // switch at once.
    if (change == u"off")
        rig.n().setEnabled(false);
    if (change == u"denied") {
        rig.fake->status = FocusNotificationAuthorization::denied;
        // Changing the fake is not enough; the object learns of the new permission through this
        // reading.
        startVoid(rig.n().refreshAuthorization());
        drain();
    }
    if (change == u"cancel")
        rig.forward(FocusNotificationIntent::cancel());
    QCOMPARE(rig.n().shouldPresent(identifier), presented);
}

void tst_FocusNotifications::switchingOnAsksOnlyWhileUndecided_data()
{
    QTest::addColumn<FocusNotificationAuthorization>("before");
    QTest::addColumn<std::optional<FocusNotificationAuthorization>>("answer");
    QTest::addColumn<FocusNotificationAuthorization>("afterFailure");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<FocusNotificationAuthorization>("stored");
    QTest::addColumn<std::optional<QString>>("error");
    using A = FocusNotificationAuthorization;
    using Answer = std::optional<A>;
    // In this row and the next the answer is the opposite of the status, so an unwanted request
    // would show in the stored value as well as in the count.
    QTest::newRow("already granted") << A::authorized << Answer(A::denied) << A::authorized << false << A::authorized
                                     << std::optional<QString>();
    QTest::newRow("already refused") << A::denied << Answer(A::authorized) << A::denied << false << A::denied
                                     << std::optional<QString>();
    QTest::newRow("granted on request") << A::notDetermined << Answer(A::authorized) << A::notDetermined << true
                                        << A::authorized << std::optional<QString>();
    // The empty answer makes the request fail. With the permission still open the user can try
    // again, so a message is expected.
    QTest::newRow("request fails, still undecided") << A::notDetermined << Answer() << A::notDetermined << true
                                                    << A::notDetermined << std::optional<QString>(enableFailed);
    // The status read after the failure is a clear refusal; that is a decision, and no error is
    // shown for it.
    QTest::newRow("request fails, now refused")
        << A::notDetermined << Answer() << A::denied << true << A::denied << std::optional<QString>();
}

void tst_FocusNotifications::switchingOnAsksOnlyWhileUndecided()
{
    QFETCH(FocusNotificationAuthorization, before);
    QFETCH(std::optional<FocusNotificationAuthorization>, answer);
    QFETCH(FocusNotificationAuthorization, afterFailure);
    QFETCH(bool, asked);
    QFETCH(FocusNotificationAuthorization, stored);
    QFETCH(std::optional<QString>, error);
    Rig rig(false);
    rig.fake->status = before;
    rig.fake->requestAnswer = answer;
    rig.launch();
    // Forwarded while the switch is off, so nothing is scheduled yet; the pass after switching on
    // has to pick this run up by itself.
    rig.forward(FocusNotificationIntent::running(newIdentity(), 1300.0));
    QVERIFY(rig.idle());
    QSignalSpy requesting(&rig.n(), &FocusNotifications::isRequestingAuthorizationChanged);

    // The status read after a failed request is the one the fake reports by then.
    const quint64 version = rig.n().permissionVersion();
    // Holding the request leaves time to change the status below before the failure is reported.
    rig.fake->held = {Op::requestAlertAuthorization};
    rig.setEnabled(true);
    drain();
    // Rows with an answer keep their status, as the request itself sets it. Without one, the fake
    // leaves the status alone on failure, so the later reading is prepared here.
    rig.fake->status = answer ? rig.fake->status : afterFailure;
    rig.fake->held.clear();
    rig.fake->releaseAll();
    QVERIFY(rig.idle());

    QCOMPARE(rig.fake->callsOf(Op::requestAlertAuthorization).size(), asked ? 1 : 0);
    QCOMPARE(rig.n().authorization(), stored);
    QCOMPARE(rig.n().authorizationError(), error);
    QCOMPARE(rig.n().errorMessage(), error);
    // Exactly one reading is stored for each switching on, whether it came from a status check, an
    // answer or the check after a failure.
    QCOMPARE(rig.n().permissionVersion(), version + 1);
    // One change when the task begins and one when it ends, also in the rows where no prompt is
    // needed.
    QCOMPARE(requesting.size(), 2);
    QVERIFY(!rig.n().isRequestingAuthorization());
    // The pass that follows the stored reading keeps the alert exactly when permitted.
    const bool permitted = stored == FocusNotificationAuthorization::authorized;
    QCOMPARE(rig.fake->pending.size(), permitted ? 1 : 0);
}

void tst_FocusNotifications::switchChangesWhileAskingDropTheAnswer()
{
    // Off while the prompt is open: the answer is dropped and no task follows.
    {
        Rig rig(false);
        rig.fake->status = FocusNotificationAuthorization::notDetermined;
        rig.launch();
        rig.fake->held = {Op::requestAlertAuthorization};
        rig.setEnabled(true);
        drain();
        QVERIFY(rig.n().isRequestingAuthorization());
        rig.setEnabled(false);
        rig.fake->held.clear();
        rig.fake->releaseAll();
        drain();
        // The fake's own status is authorized by now, so this is the object's earlier reading,
        // kept because the answer was dropped.
        QCOMPARE(rig.n().authorization(), FocusNotificationAuthorization::notDetermined);
        QVERIFY(!rig.n().isRequestingAuthorization());
        QCOMPARE(rig.fake->callsOf(Op::requestAlertAuthorization).size(), 1);
    }
    // Off and on again: the first answer is dropped and a new task asks afresh.
    {
        Rig rig(false);
        rig.fake->status = FocusNotificationAuthorization::notDetermined;
        // Differs from the initial status, so an answer wrongly taken from the first prompt would
        // be visible at once.
        rig.fake->requestAnswer = FocusNotificationAuthorization::denied;
        rig.launch();
        rig.fake->held = {Op::requestAlertAuthorization};
        rig.setEnabled(true);
        drain();
        rig.setEnabled(false);
        // The switch reads on again, as it did when the prompt opened, so its value alone cannot
        // show that the answer is outdated.
        rig.setEnabled(true);
        rig.fake->releaseNext(); // the first prompt answers "denied", which is dropped
        // Checked before drain(), while the second task has not yet stored its own reading;
        // afterwards the stored value is denied either way.
        QCOMPARE(rig.n().authorization(), FocusNotificationAuthorization::notDetermined);
        QVERIFY(rig.n().isRequestingAuthorization()); // the second task is on its way
        drain();
        // The new task finds the state decided by the first prompt and does not ask again.
        QCOMPARE(rig.fake->callsOf(Op::requestAlertAuthorization).size(), 1);
        QCOMPARE(rig.n().authorization(), FocusNotificationAuthorization::denied);
        QVERIFY(!rig.n().isRequestingAuthorization());
    }
}

void tst_FocusNotifications::refreshIsDroppedWhenOvertaken()
{
    Rig rig(false);
    rig.fake->status = FocusNotificationAuthorization::notDetermined;
    rig.fake->requestAnswer = FocusNotificationAuthorization::authorized;
    rig.launch();

    // A refresh that began before the permission task stored its answer does not overwrite it.
    rig.fake->held = {Op::authorization};
    const auto refreshed = startVoid(rig.n().refreshAuthorization());
    // Cleared without a drain() in between, so just the reading already begun by the refresh stays
    // held, and those of the permission task go through.
    rig.fake->held.clear();
    rig.setEnabled(true);
    drain();
    QCOMPARE(rig.n().authorization(), FocusNotificationAuthorization::authorized);
    const quint64 version = rig.n().permissionVersion();
    // A held call reads the status only on release, so setting it back now gives the refresh an
    // outdated value to return.
    rig.fake->status = FocusNotificationAuthorization::notDetermined; // what the older reading sees
    rig.fake->releaseAll();
    drain();
    // Dropping the reading does not leave the caller waiting; the refresh still finishes.
    QVERIFY(*refreshed);
    QCOMPARE(rig.n().authorization(), FocusNotificationAuthorization::authorized);
    // The same version shows that nothing was stored, not merely that an equal value was.
    QCOMPARE(rig.n().permissionVersion(), version);
}

void tst_FocusNotifications::refreshWhileOffStillClearsTheCentre()
{
    Rig rig(false);
    rig.fake->status = FocusNotificationAuthorization::notDetermined;
    rig.launch();
    QVERIFY(rig.idle());
    const QString stray = newIdentity().identifier();
    // Placed after the launch pass has settled, since that pass would have removed it; its removal
    // is therefore due to the refresh.
    rig.fake->pending = {stray};
    rig.fake->status = FocusNotificationAuthorization::authorized;
    const quint64 revision = rig.n().revision();
    const auto refreshed = startVoid(rig.n().refreshAuthorization());
    QVERIFY(rig.idle());
    QVERIFY(*refreshed);
    // The reading is stored even though the switch is off, so the object is up to date when it is
    // switched on later.
    QCOMPARE(rig.n().authorization(), FocusNotificationAuthorization::authorized);
    QVERIFY(rig.n().revision() > revision);
    QVERIFY(rig.fake->pending.isEmpty());
}

// Sets up a QCoreApplication without a GUI, which is all that drain() needs. The .moc include has
// to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_FocusNotifications)
#include "tst_focusnotifications.moc"
