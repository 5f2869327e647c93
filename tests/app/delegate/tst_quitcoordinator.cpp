#include "app/ExitAlertPresenter.h"
#include "app/LoginManagerWatcher.h"
#include "app/PlenkAppDelegate.h"
#include "app/PlenkStore.h"
#include "app/QuitCoordinator.h"

#include "app/StoreFixture.h"
#include "app/delegate/FakeSystemServices.h"

#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;
using plenk::FocusSession;
using plenk::QuitCoordinator;
using Op = plenk::test::FakeFocusNotificationProvider::Op;

class tst_QuitCoordinator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quitExitsOnceTheFocusStepSaved();
    void failedQuitStaysOpen();
    void quitAnywayAfterAFailedStep();
    void withoutStoreQuitsAtOnce();
    void terminationSignalsQuitWithoutAsking_data();
    void terminationSignalsQuitWithoutAsking();
    void signalDuringAQuitMakesItSilent();
    void graceEndsAQuitThatCannotFinish();
    void shutdownWaitsOnADelayLock();
    void logout();
    void unattendedQuitWritesDraftsWithoutAsking_data();
    void unattendedQuitWritesDraftsWithoutAsking();
};

namespace {

// A store with a running Focus session, a delegate and a coordinator whose exit is recorded.
struct Quitting {
    explicit Quitting(int graceMilliseconds = 60000)
        : coordinator(delegate, QuitCoordinator::Options {[this](int code) { exits.append(code); }, graceMilliseconds})
    {
        delegate.setStore(fixture.store.get());
        delegate.setCoffee(&fixture.store->coffee());
        (void)fixture.store->coffee().start(); // a coffee mug running, for quitting to release
        delegate.setConfirmExit([this](const QString &) {
            ++confirmations;
            return allowExit;
        });
        delegate.setShowQuitFailure([this](const plenk::QuitFailureAlert &) {
            ++alerts;
            return quitAnyway;
        });
        fixture.focus->start();
    }
    ~Quitting()
    {
        // Let a step still held by the test end, so that nothing waits on a fixture that is gone.
        fixture.provider->held.clear();
        fixture.provider->releaseAll();
        QCoreApplication::processEvents();
    }
    Quitting(const Quitting &) = delete;
    Quitting &operator=(const Quitting &) = delete;

    void blockCancellation()
    {
        const QString own = fixture.focus->identity().identifier();
        fixture.provider->pending = {own};
        fixture.provider->stuck = {own};
    }
    [[nodiscard]] plenk::FocusRecoveryPhase savedPhase() const { return fixture.focusStorage->snapshot().phase; }
    [[nodiscard]] int coffeeStops() const { return fixture.coffeeProvider->releases; }

    StoreFixture fixture;
    plenk::PlenkAppDelegate delegate;
    QList<int> exits;
    QuitCoordinator coordinator;
    bool allowExit = true;
    bool quitAnyway = false;
    int confirmations = 0;
    int alerts = 0;
};

// Counts the exit confirmation's alerts; nothing should ever show one while the system quits.
struct CountingAlerts final : plenk::ExitAlertPresenter {
    void showBusy(const plenk::ExitAlert &) override { ++shown; }
    UnsavedChoice showUnsaved(const plenk::ExitAlert &) override { return ++shown, UnsavedChoice::tryAgain; }
    int shown = 0;
};

// Builds the drafts with one unsaved draft that can or cannot be written. The one place that
// knows how the drafts are made to fail.
void leaveUnsavedDraft(StoreFixture &fixture, bool writable)
{
    (void)fixture.store->deferred();
    fixture.drafts->setPocketDrafts({draft_fixtures::textDraft()});
    if (!writable)
        fixture.draftStorage->writeFailure = plenk::DraftError::storageFailure;
}

} // namespace

void tst_QuitCoordinator::quitExitsOnceTheFocusStepSaved()
{
    Quitting quitting;
    quitting.fixture.provider->held.insert(Op::pendingIdentifiers);
    quitting.coordinator.requestQuit();
    QVERIFY(quitting.coordinator.isWaitingForReply());
    QTRY_COMPARE(quitting.fixture.provider->heldCount(), 1);
    quitting.coordinator.requestQuit(); // the Quit item again while waiting
    QVERIFY(quitting.exits.isEmpty());

    quitting.fixture.provider->held.clear();
    quitting.fixture.provider->releaseAll();
    QTRY_COMPARE(quitting.exits, QList<int> {0});
    QCOMPARE(quitting.confirmations, 1);
    QCOMPARE(quitting.savedPhase(), plenk::FocusRecoveryPhase::paused);
    QCOMPARE(quitting.coffeeStops(), 1);
    QVERIFY(!quitting.delegate.isObserving());
}

void tst_QuitCoordinator::failedQuitStaysOpen()
{
    Quitting quitting;
    quitting.blockCancellation();
    quitting.coordinator.requestQuit();
    QTRY_COMPARE(quitting.alerts, 1);
    QVERIFY(quitting.exits.isEmpty());
    QVERIFY(!quitting.coordinator.isWaitingForReply());
    QCOMPARE(quitting.coffeeStops(), 0);
    QCOMPARE(quitting.fixture.focus->phase(), FocusSession::Phase::running);

    // A refused confirmation calls the quit off as well.
    quitting.allowExit = false;
    quitting.coordinator.requestQuit();
    QCoreApplication::processEvents();
    QCOMPARE(quitting.confirmations, 2);
    QVERIFY(quitting.exits.isEmpty());
}

void tst_QuitCoordinator::quitAnywayAfterAFailedStep()
{
    Quitting quitting;
    quitting.blockCancellation();
    quitting.quitAnyway = true;
    quitting.coordinator.requestQuit();
    QTRY_COMPARE(quitting.exits, QList<int> {0});
    QCOMPARE(quitting.alerts, 1);
    QCOMPARE(quitting.coffeeStops(), 1);
}

void tst_QuitCoordinator::withoutStoreQuitsAtOnce()
{
    plenk::PlenkAppDelegate delegate;
    QList<int> exits;
    QuitCoordinator coordinator(delegate, QuitCoordinator::Options {[&exits](int code) { exits.append(code); }, 60000});
    coordinator.requestQuit();
    QCOMPARE(exits, QList<int> {0});
    coordinator.requestQuit();
    coordinator.quitWithoutWaiting();
    QCOMPARE(exits, QList<int> {0}); // exits once
}

void tst_QuitCoordinator::terminationSignalsQuitWithoutAsking_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("cancellationFails");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGTERM, the alert cannot be cancelled") << SIGTERM << true;
}

void tst_QuitCoordinator::terminationSignalsQuitWithoutAsking()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, cancellationFails);
    Quitting quitting;
    if (cancellationFails)
        quitting.blockCancellation();
    QVERIFY(quitting.coordinator.watchTerminationSignals());

    QCOMPARE(::raise(signalNumber), 0);
    // A failed step cannot keep the system from ending Plenk; the exit status tells of it.
    QTRY_COMPARE(quitting.exits, QList<int> {cancellationFails ? QuitCoordinator::failedQuitExitCode : 0});
    QCOMPARE(quitting.confirmations, 0);
    QCoreApplication::processEvents();
    QCOMPARE(quitting.alerts, 0);
    QCOMPARE(quitting.coffeeStops(), 1);
    // An alert that could not be cancelled may still fire: the session then stays saved as running.
    QCOMPARE(quitting.savedPhase(),
        cancellationFails ? plenk::FocusRecoveryPhase::running : plenk::FocusRecoveryPhase::paused);
}

void tst_QuitCoordinator::signalDuringAQuitMakesItSilent()
{
    Quitting quitting;
    quitting.blockCancellation();
    quitting.fixture.provider->held.insert(Op::pendingIdentifiers);
    quitting.coordinator.requestQuit();
    QTRY_COMPARE(quitting.fixture.provider->heldCount(), 1);

    quitting.coordinator.quitWithoutWaiting();
    QVERIFY(quitting.exits.isEmpty()); // still waiting for the step
    quitting.fixture.provider->held.clear();
    quitting.fixture.provider->releaseAll();
    QTRY_COMPARE(quitting.exits, QList<int> {QuitCoordinator::failedQuitExitCode});
    QCoreApplication::processEvents();
    QCOMPARE(quitting.alerts, 0);
    QCOMPARE(quitting.confirmations, 1);
}

void tst_QuitCoordinator::graceEndsAQuitThatCannotFinish()
{
    Quitting quitting(50);
    quitting.fixture.provider->held.insert(Op::pendingIdentifiers); // the centre never answers
    quitting.coordinator.quitWithoutWaiting();
    QTRY_COMPARE(quitting.exits, QList<int> {0});
    // The paused countdown was already on disk when the wait began.
    QCOMPARE(quitting.savedPhase(), plenk::FocusRecoveryPhase::paused);
}

void tst_QuitCoordinator::shutdownWaitsOnADelayLock()
{
    delegate_fakes::FakeSystemServices services;
    QVERIFY(services.ownsNames());
    Quitting quitting;
    quitting.coordinator.watchShutdown(QDBusConnection::sessionBus());
    QTRY_VERIFY(quitting.coordinator.shutdownWatcher()->holdsShutdownDelay());
    QCOMPARE(services.login.inhibitCalls.size(), 1);
    const QStringList call = services.login.inhibitCalls.first().split(u'|');
    QCOMPARE(call.value(0), u"shutdown"_s);
    QCOMPARE(call.value(1), u"Plenk"_s);
    QCOMPARE(call.value(3), u"delay"_s);
    QVERIFY(services.login.lastLockHeld());

    // A shutdown that is called off changes nothing; one that goes ahead quits, then lets go.
    services.shutdown(false);
    services.shutdown(true);
    QTRY_COMPARE(quitting.exits, QList<int> {0});
    QCOMPARE(quitting.confirmations, 0);
    QCOMPARE(quitting.savedPhase(), plenk::FocusRecoveryPhase::paused);
    QTRY_VERIFY(!services.login.lastLockHeld());
    QCOMPARE(services.login.inhibitCalls.size(), 1);
}

void tst_QuitCoordinator::logout()
{
    // With interaction allowed the exit confirmation may keep the session from ending.
    Quitting refused;
    refused.allowExit = false;
    QVERIFY(!refused.coordinator.sessionEnding(true));
    QCoreApplication::processEvents();
    QVERIFY(refused.exits.isEmpty());
    QCOMPARE(refused.fixture.focus->phase(), FocusSession::Phase::running);

    Quitting allowed;
    QVERIFY(allowed.coordinator.sessionEnding(true));
    QTRY_COMPARE(allowed.exits, QList<int> {0});
    QCOMPARE(allowed.confirmations, 1);

    // Without interaction nobody is asked.
    Quitting silent;
    silent.allowExit = false;
    QVERIFY(silent.coordinator.sessionEnding(false));
    QTRY_COMPARE(silent.exits, QList<int> {0});
    QCOMPARE(silent.confirmations, 0);
    QCOMPARE(silent.savedPhase(), plenk::FocusRecoveryPhase::paused);
}

void tst_QuitCoordinator::unattendedQuitWritesDraftsWithoutAsking_data()
{
    QTest::addColumn<bool>("logout");
    QTest::addColumn<bool>("writable");
    QTest::newRow("SIGTERM or shutdown") << false << true;
    QTest::newRow("logout without interaction") << true << true;
    // Nothing can hold the system off: the draft stays unsaved and Plenk ends all the same.
    QTest::newRow("SIGTERM, the draft cannot be written") << false << false;
}

void tst_QuitCoordinator::unattendedQuitWritesDraftsWithoutAsking()
{
    QFETCH(bool, logout);
    QFETCH(bool, writable);
    Quitting quitting;
    auto alerts = std::make_shared<CountingAlerts>();
    quitting.fixture.store->setExitAlertPresenter(alerts);
    leaveUnsavedDraft(quitting.fixture, writable);

    if (logout)
        QVERIFY(quitting.coordinator.sessionEnding(false));
    else
        quitting.coordinator.quitWithoutWaiting();
    // Written at once, before the Focus step has even started.
    QCOMPARE(quitting.fixture.draftStorage->writes, 1);
    QCOMPARE(quitting.fixture.focus->phase(), FocusSession::Phase::running);
    QCOMPARE(quitting.fixture.drafts->hasUnsavedChanges(), !writable);

    QTRY_COMPARE(quitting.exits, QList<int> {0});
    QCOMPARE(quitting.confirmations, 0);
    QCOMPARE(alerts->shown, 0);
    QCOMPARE(quitting.savedPhase(), plenk::FocusRecoveryPhase::paused);
}

QTEST_GUILESS_MAIN(tst_QuitCoordinator)
#include "tst_quitcoordinator.moc"
