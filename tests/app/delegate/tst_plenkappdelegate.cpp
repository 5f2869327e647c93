/*
 * Drives the application delegate through launch, activation, notification clicks and quitting, on
 * a store whose providers and storage are fakes. A quit is answered in two parts:
 * applicationShouldTerminate returns at once, and after a "later" the verdict arrives through the
 * replyToApplicationShouldTerminate signal, with a failure alert following a refused reply. The
 * asynchronous steps advance while the event loop runs, so tests hold a provider operation,
 * release it, and spin the loop with QTRY macros or finish(). QuitFixture writes confirmations,
 * replies and alerts into one list, which lets a test compare their order as well as their
 * content.
 */
#include "app/PlenkAppDelegate.h"
#include "app/PlenkStore.h"
#include "focus/notifications/NotificationCentre.h"

#include "app/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using plenk::FocusNotificationIdentity;
using plenk::FocusSession;
using plenk::PlenkAppDelegate;
using plenk::PlenkModule;
using Op = plenk::test::FakeFocusNotificationProvider::Op;
using Reply = PlenkAppDelegate::TerminateReply;
using Kind = PlenkAppDelegate::TerminationKind;

class tst_PlenkAppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondQuitWhileTheFirstWaitsAddsNothing();
    void refusedConfirmationCancels();
    void withoutStoreQuitIsImmediateAndNothingIsObserved();
    void failedQuitStepKeepsPlenkOpenAndAlertsAfterTheReply();
    // Qt Test runs the matching test once for each row that a _data slot adds; the names must stay
    // paired.
    void quitFailureAlertTexts_data();
    void quitFailureAlertTexts();
    void unattendedQuitNeitherAsksNorAlerts();
    void cancellingWithoutNotificationsSucceedsAtOnce();
    void terminationStopsTheCoffeeMugAndTheObservers();
    void launchReconcilesWithTheSavedIdentity();
    void activationRefreshesFocusAndPermission();
    void notificationClicks_data();
    void notificationClicks();
    void clickFromTheCentreOpensFocus();
    void presentationInFront_data();
    void presentationInFront();
};

namespace {

// Starts with a space because it is appended straight after a finished sentence.
const QString quitAnywayNote = u" If you quit anyway, the saved session may show more time than ran."_s;

// Both parameters are taken by value: the coroutine frame then owns the task and a share of the
// result slot for as long as it is suspended.
template<typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await task;
}

// Runs a coroutine to its end on the event loop and hands back its result.
template<typename T> std::optional<T> finish(QCoro::Task<T> task)
{
    // Shared with collect(), so a task that completes after this function has given up still
    // writes into live memory.
    auto out = std::make_shared<std::optional<T>>();
    // The returned handle is dropped on purpose: a QCoro task starts when called and keeps running
    // without its handle.
    collect(std::move(task), out);
    // Bounded, so a task that never completes fails the test instead of hanging it.
    // processEvents() does not wait for new events, so 100 passes may go by quickly; a task that
    // needs real time to pass does not suit this helper.
    for (int i = 0; i < 100 && !out->has_value(); ++i)
        QCoreApplication::processEvents();
    // Empty if the task did not end in time, so callers can tell "not finished" from a finished
    // false.
    return *out;
}

// Both halves are random, so the result matches no session in a fixture unless the test puts it
// there.
FocusNotificationIdentity newIdentity()
{
    return {QUuid::createUuid(), QUuid::createUuid()};
}

// A store with a running Focus session and a delegate over it; every confirmation, reply and
// alert is written into one list, in order.
struct QuitFixture {
    // The callbacks below capture this, so the fixture has to stay where it was constructed.
    explicit QuitFixture(bool withNotifications = true)
        : fixture({}, true, withNotifications)
    {
        delegate.setStore(fixture.store.get());
        delegate.setCoffee(&fixture.store->coffee());
        // Lets a test count the coffee mug's stopForQuit calls in the fixture's log.
        fixture.store->coffee().setCallLog(&fixture.log);
        delegate.setConfirmExit([this](const QString &action) {
            events.append(u"confirm:"_s + action);
            return allowExit;
        });
        delegate.setShowQuitFailure([this](const plenk::QuitFailureAlert &alert) {
            events.append(u"alert:"_s + alert.informativeText);
            alerts.append(alert);
            // False chooses "Keep Plenk open"; true would mean quitting in spite of the failure.
            return false;
        });
        QObject::connect(&delegate, &PlenkAppDelegate::replyToApplicationShouldTerminate, &delegate,
            [this](bool shouldTerminate) { events.append(shouldTerminate ? u"reply:true"_s : u"reply:false"_s); });
        // A running session gives the quit step a countdown to pause and an alert to cancel.
        fixture.focus->start();
    }

    [[nodiscard]] plenk::FocusRecoverySnapshot snapshot() const { return fixture.focusStorage->snapshot(); }

    // Declared before the delegate and therefore destroyed after it, since the delegate is handed
    // a raw pointer to this fixture's store.
    StoreFixture fixture;
    PlenkAppDelegate delegate;
    // Read at each confirmation, so a test can change the answer between two quits.
    bool allowExit = true;
    QStringList events;
    QList<plenk::QuitFailureAlert> alerts;
};

} // namespace

// Holds the first quit in the middle of its cancel pass, quits again, then lets the pass end and
// expects one confirmation and one reply for both calls.
void tst_PlenkAppDelegate::secondQuitWhileTheFirstWaitsAddsNothing()
{
    QuitFixture quit;
    quit.fixture.provider->held.insert(Op::pendingIdentifiers); // the cancel pass waits on the centre

    QCOMPARE(quit.delegate.applicationShouldTerminate(), Reply::later);
    // Waiting for the held call proves that the first quit is really suspended before the second
    // one arrives.
    QTRY_COMPARE(quit.fixture.provider->heldCount(), 1);
    QVERIFY(quit.fixture.focus->isPreparingToQuit());
    QCOMPARE(quit.delegate.applicationShouldTerminate(), Reply::later);
    // Gives a wrongly started second task the chance to show itself before the counts are
    // compared.
    QCoreApplication::processEvents();
    QCOMPARE(quit.events, QStringList {u"confirm:quitting Plenk"_s});
    QCOMPARE(quit.fixture.provider->heldCount(), 1); // one task, one cancel pass

    // Cleared before the release, so that a further pendingIdentifiers call is not held again.
    quit.fixture.provider->held.clear();
    quit.fixture.provider->releaseAll();
    QTRY_COMPARE(quit.events, (QStringList {u"confirm:quitting Plenk"_s, u"reply:true"_s}));
    QVERIFY(!quit.delegate.isTerminating());
    // The saved snapshot and the live session must agree: a successful quit leaves the countdown
    // paused in both.
    QCOMPARE(quit.snapshot().phase, plenk::FocusRecoveryPhase::paused);
    QCOMPARE(quit.fixture.focus->phase(), FocusSession::Phase::paused);
}

void tst_PlenkAppDelegate::refusedConfirmationCancels()
{
    QuitFixture quit;
    quit.allowExit = false;
    // Counted after the fixture has started its session, so a difference can come from the quit
    // alone.
    const int writes = quit.fixture.focusStorage->writes;

    QCOMPARE(quit.delegate.applicationShouldTerminate(), Reply::cancel);
    // A refused quit must leave no task behind; one that had been queued would run here and change
    // the writes or the phase.
    QCoreApplication::processEvents();
    QVERIFY(!quit.delegate.isTerminating());
    QCOMPARE(quit.fixture.focusStorage->writes, writes);
    QCOMPARE(quit.fixture.focus->phase(), FocusSession::Phase::running);

    // Asking again starts afresh.
    quit.allowExit = true;
    QCOMPARE(quit.delegate.applicationShouldTerminate(), Reply::later);
    QTRY_VERIFY(quit.events.contains(u"reply:true"_s));
    QCOMPARE(quit.events.count(u"confirm:quitting Plenk"_s), 2);
}

void tst_PlenkAppDelegate::withoutStoreQuitIsImmediateAndNothingIsObserved()
{
    PlenkAppDelegate delegate;
    int confirmations = 0;
    // Counts the call and agrees in one expression, so a wrongly asked confirmation would show in
    // the counter.
    delegate.setConfirmExit([&confirmations](const QString &) { return ++confirmations > 0; });
    QCOMPARE(delegate.applicationShouldTerminate(), Reply::now);
    QCOMPARE(confirmations, 0);
    delegate.applicationDidFinishLaunching();
    QVERIFY(!delegate.isObserving());
    // The delegate keeps the active state itself, so it holds without a store too.
    delegate.applicationDidBecomeActive();
    QVERIFY(delegate.isApplicationActive());
    delegate.applicationWillTerminate(); // nothing to remove, nothing to stop
}

void tst_PlenkAppDelegate::failedQuitStepKeepsPlenkOpenAndAlertsAfterTheReply()
{
    QuitFixture quit;
    const QString own = quit.fixture.focus->identity().identifier();
    // The running session's own alert is in the centre and resists removal, so the cancel pass
    // cannot confirm that it is gone.
    quit.fixture.provider->pending = {own};
    quit.fixture.provider->stuck = {own}; // the pending alert cannot be removed

    QCOMPARE(quit.delegate.applicationShouldTerminate(), Reply::later);
    // The alert is the last event of a failed quit; once it is there, the whole list can be
    // compared.
    QTRY_COMPARE(quit.alerts.size(), 1);
    const QString sentence = FocusSession::quitCancellationFailedWhileRunningMessage;
    QCOMPARE(quit.events,
        (QStringList {u"confirm:quitting Plenk"_s, u"reply:false"_s, u"alert:"_s + sentence + quitAnywayNote}));
    QCOMPARE(quit.alerts.first(),
        (plenk::QuitFailureAlert {u"Focus needs a moment before Plenk can quit."_s, sentence + quitAnywayNote,
            u"Keep Plenk open"_s, u"Quit anyway"_s}));
    // Still open, still running, and another Quit starts the handshake again.
    QVERIFY(!quit.delegate.isTerminating());
    // The alert may still fire, so neither the live session nor the saved one may stay paused
    // after the failure.
    QCOMPARE(quit.fixture.focus->phase(), FocusSession::Phase::running);
    QCOMPARE(quit.snapshot().phase, plenk::FocusRecoveryPhase::running);
    QCOMPARE(quit.delegate.applicationShouldTerminate(), Reply::later);
    // The alert is still stuck, so the new attempt fails the same way and adds a second alert.
    QTRY_COMPARE(quit.alerts.size(), 2);
}

void tst_PlenkAppDelegate::quitFailureAlertTexts_data()
{
    QTest::addColumn<std::optional<QString>>("recoveryError");
    QTest::addColumn<QString>("informative");
    QTest::newRow("the session's sentence")
        << std::optional(u"Saving failed."_s) << u"Saving failed."_s + quitAnywayNote;
    // Without a recovery error the alert falls back to a general sentence; the quit-anyway note
    // follows in both cases.
    QTest::newRow("no sentence") << std::optional<QString>()
                                 << u"Plenk could not confirm that its pending Focus notification was cancelled. "
                                    "Your session is still available. Try Quit again."_s
            + quitAnywayNote;
}

void tst_PlenkAppDelegate::quitFailureAlertTexts()
{
    QFETCH(std::optional<QString>, recoveryError);
    QFETCH(QString, informative);
    const plenk::QuitFailureAlert alert = plenk::quitFailureAlert(recoveryError);
    QCOMPARE(alert.messageText, u"Focus needs a moment before Plenk can quit."_s);
    QCOMPARE(alert.informativeText, informative);
    QCOMPARE(alert.buttonTitle, u"Keep Plenk open"_s);
    QCOMPARE(alert.quitAnywayTitle, u"Quit anyway"_s);
}

void tst_PlenkAppDelegate::unattendedQuitNeitherAsksNorAlerts()
{
    QuitFixture quit;
    const QString own = quit.fixture.focus->identity().identifier();
    quit.fixture.provider->pending = {own};
    quit.fixture.provider->stuck = {own};

    QCOMPARE(quit.delegate.applicationShouldTerminate(Kind::unattended), Reply::later);
    QTRY_COMPARE(quit.events, QStringList {u"reply:false"_s});
    // An alert would come after the reply, so the loop runs once more before its absence is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(quit.alerts.isEmpty());

    // The system ending a quit that the user began makes it silent too.
    QuitFixture second;
    second.fixture.provider->held.insert(Op::pendingIdentifiers);
    second.fixture.provider->pending = {second.fixture.focus->identity().identifier()};
    second.fixture.provider->stuck = {second.fixture.focus->identity().identifier()};
    QCOMPARE(second.delegate.applicationShouldTerminate(), Reply::later);
    QTRY_COMPARE(second.fixture.provider->heldCount(), 1);
    // Joins the quit already in progress, hence "later" again, and turns it unattended: the
    // failure that follows is answered with false but shows no alert.
    QCOMPARE(second.delegate.applicationShouldTerminate(Kind::unattended), Reply::later);
    second.fixture.provider->held.clear();
    second.fixture.provider->releaseAll();
    QTRY_VERIFY(second.events.contains(u"reply:false"_s));
    QCoreApplication::processEvents();
    QVERIFY(second.alerts.isEmpty());
    // The one confirmation belongs to the user's own quit, before the system stepped in.
    QCOMPARE(second.events.count(u"confirm:quitting Plenk"_s), 1);
}

void tst_PlenkAppDelegate::cancellingWithoutNotificationsSucceedsAtOnce()
{
    StoreFixture fixture({}, true, false);
    auto task = plenk::cancelFocusNotificationForQuit(fixture.store.get());
    // Checked before the event loop runs: with no notifications there is nothing to wait for, so
    // the task is complete when the call returns.
    QVERIFY(task.isReady());
    QCOMPARE(finish(std::move(task)), std::optional(true));

    // With notifications, the reconciler is told to cancel by force and is waited for.
    StoreFixture withNotifications;
    // Belongs to no session in this store, which shows that the forced pass clears leftovers too.
    const QString stale = newIdentity().identifier();
    withNotifications.provider->pending = {stale};
    QCOMPARE(finish(plenk::cancelFocusNotificationForQuit(withNotifications.store.get())), std::optional(true));
    QCOMPARE(withNotifications.notifications->desired(), plenk::FocusNotificationIntent::cancel());
    QVERIFY(withNotifications.provider->pending.isEmpty());
    QVERIFY(!withNotifications.notifications->forceCancellation()); // cleared by the successful pass
}

void tst_PlenkAppDelegate::terminationStopsTheCoffeeMugAndTheObservers()
{
    QuitFixture quit;
    quit.delegate.applicationDidFinishLaunching();
    QVERIFY(quit.delegate.isObserving());
    quit.delegate.applicationWillTerminate();
    QVERIFY(!quit.delegate.isObserving());
    quit.delegate.applicationWillTerminate(); // a second call (the event loop ending) does nothing
    // Still one after two applicationWillTerminate calls.
    QCOMPARE(quit.fixture.log.entries().count(u"coffee.stopForQuit"_s), 1);
    // Nothing quits twice.
    QCOMPARE(quit.delegate.applicationShouldTerminate(), Reply::now);
}

void tst_PlenkAppDelegate::launchReconcilesWithTheSavedIdentity()
{
    StoreFixture fixture;
    // A paused run saved by an earlier process, whose alert is still pending in the centre.
    const FocusNotificationIdentity saved = newIdentity();
    plenk::FocusRecoverySnapshot snapshot;
    snapshot.sessionID = saved.sessionID;
    snapshot.generationID = saved.generationID;
    snapshot.phase = plenk::FocusRecoveryPhase::paused;
    // 600 of 1500 remain, so this run was paused after 900.
    snapshot.duration = 1500.0;
    snapshot.remaining = 600.0;
    // The file has to be in place before restoreSavedSession reads it.
    fixture.focusStorage->file = snapshot.encode().value();
    fixture.focus->restoreSavedSession();
    fixture.provider->pending = {saved.identifier()};

    PlenkAppDelegate delegate;
    delegate.setStore(fixture.store.get());
    delegate.applicationDidFinishLaunching();
    QTRY_VERIFY(fixture.notifications->isStartupReady());
    QVERIFY(fixture.provider->pending.isEmpty());
    // No identity is passed here and the centre is already empty, so a match can only come from
    // the launch pass that the delegate started.
    const auto evidence = finish(fixture.notifications->reconcileLaunch(std::nullopt));
    QVERIFY(evidence.has_value());
    QVERIFY(evidence->matchingPending); // the identity read from the snapshot was the expected one
}

void tst_PlenkAppDelegate::activationRefreshesFocusAndPermission()
{
    StoreFixture fixture;
    PlenkAppDelegate delegate;
    delegate.setStore(fixture.store.get());
    fixture.store->setDashboardIsVisible(true);
    // Changed in the provider alone, so the store's side learns of it only by asking again on
    // activation.
    fixture.provider->status = plenk::FocusNotificationAuthorization::denied;
    const int writes = fixture.focusStorage->writes;

    delegate.applicationDidBecomeActive();
    QVERIFY(fixture.store->appIsActive());
    QCOMPARE(fixture.focusStorage->writes, writes + 1); // one refresh
    QTRY_COMPARE(fixture.notifications->authorization(), plenk::FocusNotificationAuthorization::denied);
    QCOMPARE(fixture.provider->callsOf(Op::authorization).size(), 1);

    delegate.applicationDidResignActive();
    QVERIFY(!fixture.store->appIsActive());
    QVERIFY(!delegate.isApplicationActive());
}

void tst_PlenkAppDelegate::notificationClicks_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<bool>("opensFocus");
    // Random, so it matches no session in the store: a click is accepted for the identifier's
    // format, not for belonging to the current run.
    const FocusNotificationIdentity old = newIdentity();
    QTest::newRow("an earlier session's alert") << old.identifier() << true;
    QTest::newRow("another generation of a run")
        << FocusNotificationIdentity {old.sessionID, QUuid::createUuid()}.identifier() << true;
    // The format is compared with case, so the same identifier in capitals is not recognised.
    QTest::newRow("upper-case copy of our format") << old.identifier().toUpper() << false;
    QTest::newRow("another application's") << u"org.example.reminder.42"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_PlenkAppDelegate::notificationClicks()
{
    QFETCH(QString, identifier);
    QFETCH(bool, opensFocus);
    StoreFixture fixture;
    PlenkAppDelegate delegate;
    delegate.setStore(fixture.store.get());
    QStringList calls;
    // Records whether Focus was already selected at the time of the call, which pins the order:
    // select the module, open Focus, then activate the application.
    delegate.setOpenFocus([&calls, &fixture] {
        calls.append(fixture.store->selection() == PlenkModule::focus ? u"openFocus:focus"_s : u"openFocus"_s);
    });
    delegate.setActivateApplication([&calls] { calls.append(u"activate"_s); });

    delegate.notificationActivated(identifier);
    QCOMPARE(fixture.store->selection() == PlenkModule::focus, opensFocus);
    // A foreign identifier must not even bring the application to the front.
    QCOMPARE(calls, opensFocus ? (QStringList {u"openFocus:focus"_s, u"activate"_s}) : QStringList());
}

void tst_PlenkAppDelegate::clickFromTheCentreOpensFocus()
{
    StoreFixture fixture;
    plenk::NotificationCentre centre(QDBusConnection::sessionBus(), {});
    PlenkAppDelegate delegate;
    delegate.setStore(fixture.store.get());
    int activations = 0;
    delegate.setActivateApplication([&activations] { ++activations; });
    // The store is set first, because the centre is connected only when there is a store to route
    // to.
    delegate.applicationWillFinishLaunching(&centre);

    // Emitting the signal directly stands for a click; the checks follow without an event loop
    // pass, so the routing has to be synchronous.
    Q_EMIT centre.activated(newIdentity().identifier());
    QCOMPARE(fixture.store->selection(), PlenkModule::focus);
    QCOMPARE(activations, 1);

    // Without a store there is nothing to route: the centre is left alone.
    PlenkAppDelegate orphan;
    plenk::NotificationCentre other(QDBusConnection::sessionBus(), {});
    int orphanActivations = 0;
    orphan.setActivateApplication([&orphanActivations] { ++orphanActivations; });
    orphan.applicationWillFinishLaunching(&other);
    Q_EMIT other.activated(newIdentity().identifier());
    QCOMPARE(orphanActivations, 0);
}

void tst_PlenkAppDelegate::presentationInFront_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("shown");
    // In the background even an unwanted alert is shown; the identity matters once the application
    // is in front.
    QTest::newRow("in the background") << false << false << true;
    QTest::newRow("in front, the wanted alert") << true << true << true;
    QTest::newRow("in front, another run's alert") << true << false << false;
}

void tst_PlenkAppDelegate::presentationInFront()
{
    QFETCH(bool, active);
    QFETCH(bool, wanted);
    QFETCH(bool, shown);
    StoreFixture fixture;
    fixture.notifications->setEnabled(true);
    QVERIFY(finish(fixture.notifications->reconcileLaunch(std::nullopt)).has_value());
    const FocusNotificationIdentity running = newIdentity();
    fixture.notifications->setDesired(plenk::FocusNotificationIntent::running(running, 2000.0));
    PlenkAppDelegate delegate;
    delegate.setStore(fixture.store.get());
    if (active)
        delegate.applicationDidBecomeActive();
    // Lets the permission settle first, so that the rows differ only in activity and identity.
    QTRY_COMPARE(fixture.notifications->authorization(), plenk::FocusNotificationAuthorization::authorized);

    const QString identifier = wanted ? running.identifier() : newIdentity().identifier();
    QCOMPARE(delegate.shouldPresentNotification(identifier), shown);
}

// Runs on a QCoreApplication without a window system; activity changes are therefore made by
// calling the delegate directly.
QTEST_GUILESS_MAIN(tst_PlenkAppDelegate)
#include "tst_plenkappdelegate.moc"
