/*
 * Drives the notification centre and its provider through real D-Bus traffic, with a fake server
 * in the same process answering from a connection of its own. A test adds a request through the
 * provider, lets the event loop run until the request comes due, then compares what the server
 * recorded with the centre's pending and delivered lists. Signals travel the other way, from the
 * fake server back to the centre. Because both sides share one thread, a test must wait with the
 * QTRY macros or run() for anything that crosses the bus.
 */
#include "focus/notifications/FocusNotifications.h"
#include "focus/notifications/NativeFocusNotificationProvider.h"
#include "focus/notifications/NotificationCentre.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <limits>
#include <memory>

using plenk::FocusNotificationAuthorization;
using plenk::FocusNotificationFailure;
using plenk::FocusNotificationIdentity;
using plenk::FocusNotificationProviderError;
using plenk::FocusNotificationRequest;
using plenk::NativeFocusNotificationProvider;
using plenk::NotificationCentre;
using plenk::NotificationCentreError;
using plenk::NotificationCentreOptions;

namespace {

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// A name of our own, so that no real server (and no other test on the same bus) is involved.
QString testService()
{
    // The process id keeps test programs running side by side from claiming the same name. The
    // letter before it is needed because an element of a well-known bus name may not begin with a
    // digit.
    return QStringLiteral("org.plenk.test.Notifications.p%1").arg(QCoreApplication::applicationPid());
}

FocusNotificationIdentity newIdentity()
{
    return {QUuid::createUuid(), QUuid::createUuid()};
}

void sendSignal(const QDBusConnection &connection, const QString &name, const QVariantList &arguments)
{
    // The receiver matches a signal by path, interface and name together. A failing QVERIFY below
    // returns from this helper only: the test is marked as failed, but its caller carries on.
    QDBusMessage signal = QDBusMessage::createSignal(notificationsPath, notificationsInterface, name);
    signal.setArguments(arguments);
    QVERIFY(connection.send(signal));
}

} // namespace

// A notification server on a connection of its own, a separate peer on the bus. It records what
// it is asked and answers like a real server.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields stand in the order of Notify's parameters, because Notify fills the struct by
    // position.
    struct Notification {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    // Connections are shared by name within a process, so two servers need different names to be
    // different peers on the bus.
    explicit FakeNotificationServer(const QString &connectionName)
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
        , m_connectionName(connectionName)
    {
    }
    ~FakeNotificationServer() override { stop(); }

    bool start()
    {
        // The object goes first: once the name appears on the bus a client may call at once, and
        // the call has to find something at this path.
        return m_connection.registerObject(notificationsPath, this, QDBusConnection::ExportAllSlots)
            && m_connection.registerService(testService());
    }
    void stop()
    {
        // Lets stop() run more than once, as it does when the destructor follows an explicit call,
        // and covers a connection that never reached the bus.
        if (!m_connection.isConnected())
            return;
        m_connection.unregisterService(testService());
        m_connection.unregisterObject(notificationsPath);
        // This only gives up the name's hold on the connection. The bus link closes when the last
        // QDBusConnection referring to it is gone, which is why the member is replaced right
        // after.
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_connection = QDBusConnection(QString());
    }
    const QDBusConnection &connection() const { return m_connection; }

    QList<Notification> notified;
    QList<uint> closed;
    // Ids start at 1, since a replacesId of 0 means that nothing is replaced.
    uint lastId = 0;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        notified.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // Two new notifications get ids 1 and 2; a call that replaces 1 gets 1 back and leaves
        // lastId at 2.
        return replacesId != 0 ? replacesId : ++lastId;
    }
    void CloseNotification(uint id)
    {
        closed.append(id);
        // Closing is confirmed by a signal, with 3 as the reason for a close that was asked for by
        // call. Both values must be unsigned to give the signal its two-uint signature; a plain 3
        // would be sent as a signed integer.
        sendSignal(m_connection, QStringLiteral("NotificationClosed"), {id, 3u});
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    QDBusConnection m_connection;
    QString m_connectionName;
};

namespace {

// QCoro tasks start at once and go on after their Task object is dropped, so callers can ignore
// the return value. The parameters live in the coroutine's frame, and the shared pointer keeps the
// result slot alive even if the caller has stopped waiting.
template<typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await task;
}

// Turns a task into a plain call by running the event loop for up to ten seconds, so timers and
// bus messages are handled meanwhile.
template<typename T> std::optional<T> run(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    collect(std::move(task), out);
    if (!QTest::qWaitFor([&] { return out->has_value(); }, 10000))
        qWarning("the operation did not finish");
    // Empty means a timeout. When T is itself a result with a value or an error, callers test the
    // outer optional first, so that a hang is not mistaken for a refusal.
    return *out;
}

NotificationCentreOptions testOptions()
{
    // All but the service and the icon stays as plenk() gives it.
    NotificationCentreOptions options = NotificationCentreOptions::plenk();
    options.service = testService();
    options.appIcon = QStringLiteral("plenk");
    return options;
}

// The centre and its provider over the test bus, with the server started.
struct Rig {
    // Held by pointer so that a test can destroy the server while the centre lives on. The
    // members' order matters too: the provider is built on the centre, and is therefore declared
    // after it and destroyed before it.
    std::unique_ptr<FakeNotificationServer> server;
    NotificationCentre centre {QDBusConnection::sessionBus(), testOptions()};
    NativeFocusNotificationProvider provider {centre};

    // Creates the server without putting its name on the bus; a test calls start() when it wants
    // one, and can look at the centre before that.
    Rig()
        : server(std::make_unique<FakeNotificationServer>(QStringLiteral("fake-server-1")))
    {
    }

    // False covers both a refusal and a timeout; tests that need the error call run() themselves.
    bool add(const FocusNotificationIdentity &identity, double interval)
    {
        const auto added = run(provider.add(FocusNotificationRequest {identity, interval}));
        return added && added->has_value();
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that the slot ending in _data supplies the rows
// for its namesake. The class holds no state, so tests share nothing through it.
class tst_NotificationCentre : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dueRequestIsSentOnceWithItsTextsAndHints();
    void closingByUsOrByTheServerEmptiesTheDeliveredList();
    void clicksCountOnlyFromTheCurrentServer();
    void serverRestartForgetsItsNotifications();
    void removedOrDeclinedRequestsAreNeverSent();
    void unusableIntervalsAreRefused_data();
    void unusableIntervalsAreRefused();
    void authorisationFollowsTheServer();
    void withoutABusNothingIsScheduled();
    void withoutAServerFocusStillRunsAndQuits();
    void readingsOutliveTheirReconciler();
};

void tst_NotificationCentre::dueRequestIsSentOnceWithItsTextsAndHints()
{
    Rig rig;
    QVERIFY(rig.server->start());
    const auto identity = newIdentity();
    // The interval must outlast the pending and delivered checks that follow, or the request would
    // already have been sent.
    QVERIFY(rig.add(identity, 0.2));
    QCOMPARE(rig.centre.pendingIdentifiers(), QStringList {identity.identifier()});
    QVERIFY(rig.centre.deliveredIdentifiers().isEmpty());

    QTRY_COMPARE(rig.server->notified.size(), 1);
    // This refers into a list that the server appends to, so it is used up before the next wait
    // lets the event loop run.
    const auto &shown = rig.server->notified.constFirst();
    QCOMPARE(shown.summary, QStringLiteral("Focus complete"));
    QCOMPARE(shown.body, QStringLiteral("A little time, well spent."));
    QCOMPARE(shown.appName, QStringLiteral("Plenk"));
    QCOMPARE(shown.replacesId, 0u);
    // Actions come as pairs of key and label. The key is what ActionInvoked carries back on a
    // click.
    QCOMPARE(shown.actions, (QStringList {QStringLiteral("default"), QStringLiteral("Open Focus")}));
    QCOMPARE(shown.hints.value(QStringLiteral("suppress-sound")), QVariant(true));
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("org.plenk.Plenk")));
    QVERIFY(rig.centre.pendingIdentifiers().isEmpty());
    QTRY_COMPARE(rig.centre.deliveredIdentifiers(), QStringList {identity.identifier()});
    QCOMPARE(rig.server->notified.size(), 1);
}

void tst_NotificationCentre::closingByUsOrByTheServerEmptiesTheDeliveredList()
{
    Rig rig;
    QVERIFY(rig.server->start());
    const auto ours = newIdentity();
    const auto theirs = newIdentity();
    QVERIFY(rig.add(ours, 0.05));
    QVERIFY(rig.add(theirs, 0.05));
    // A notification counts as delivered from the moment it is sent; the server has it once it
    // recorded it, and its reply then precedes anything else it sends.
    QTRY_COMPARE(rig.server->notified.size(), 2);
    QCOMPARE(rig.centre.deliveredIdentifiers().size(), 2);

    // Our removal leaves the list at once and closes the notification on the server.
    rig.provider.removeDelivered({});
    // The empty list passed just before must remove nothing. Were it taken to mean everything,
    // theirs would be missing from the next comparison.
    rig.provider.removeDelivered({ours.identifier()});
    QCOMPARE(rig.centre.deliveredIdentifiers(), QStringList {theirs.identifier()});
    QTRY_COMPARE(rig.server->closed.size(), 1);

    // The user dismissing it on the server's side.
    const uint theirsId = rig.server->closed.constFirst() == 1u ? 2u : 1u;
    // The server gave out ids 1 and 2, and closed holds the one that belonged to ours. If that was
    // 1, theirs is 2, and the other way round, so the test does not depend on which request
    // arrived first.
    sendSignal(rig.server->connection(), QStringLiteral("NotificationClosed"), {theirsId, 2u});
    QTRY_VERIFY(rig.centre.deliveredIdentifiers().isEmpty());
    QCOMPARE(rig.server->closed.size(), 1);
}

void tst_NotificationCentre::clicksCountOnlyFromTheCurrentServer()
{
    Rig rig;
    QVERIFY(rig.server->start());
    const auto identity = newIdentity();
    QVERIFY(rig.add(identity, 0.05));
    QTRY_COMPARE(rig.server->notified.size(), 1);
    QSignalSpy activated(&rig.centre, &NotificationCentre::activated);

    QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
    // A fresh server's first id is 1, so this signal is right in everything but its sender. The
    // next has the right sender but a different action key, and only the third may count.
    sendSignal(intruder, QStringLiteral("ActionInvoked"), {1u, QStringLiteral("default")});
    sendSignal(rig.server->connection(), QStringLiteral("ActionInvoked"), {1u, QStringLiteral("snooze")});
    sendSignal(rig.server->connection(), QStringLiteral("ActionInvoked"), {1u, QStringLiteral("default")});
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(activated.constFirst().constFirst().toString(), identity.identifier());
    // A signal of the server sent last acts as a barrier for anything still on its way.
    sendSignal(rig.server->connection(), QStringLiteral("NotificationClosed"), {1u, 2u});
    QTRY_VERIFY(rig.centre.deliveredIdentifiers().isEmpty());
    QCOMPARE(activated.size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
}

void tst_NotificationCentre::serverRestartForgetsItsNotifications()
{
    Rig rig;
    QVERIFY(rig.server->start());
    const auto identity = newIdentity();
    QVERIFY(rig.add(identity, 0.05));
    QTRY_COMPARE(rig.server->notified.size(), 1);
    QSignalSpy activated(&rig.centre, &NotificationCentre::activated);

    // Destroying the server releases the bus name, which the next one then claims from another
    // connection. rig.server is null from here on.
    rig.server.reset();
    auto restarted = std::make_unique<FakeNotificationServer>(QStringLiteral("fake-server-2"));
    QVERIFY(restarted->start());
    QTRY_VERIFY(rig.centre.deliveredIdentifiers().isEmpty());

    // The new server's ids mean nothing to the old map: a click on its id 1 is not ours.
    sendSignal(restarted->connection(), QStringLiteral("ActionInvoked"), {1u, QStringLiteral("default")});
    // The new server counts from 1 again, so this request gets the same id as the forgotten one.
    const auto next = newIdentity();
    QVERIFY(rig.add(next, 0.05));
    QTRY_COMPARE(restarted->notified.size(), 1);
    QCOMPARE(rig.centre.deliveredIdentifiers(), QStringList {next.identifier()});
    QVERIFY(activated.isEmpty());

    // Clicks of the new owner count.
    sendSignal(restarted->connection(), QStringLiteral("ActionInvoked"), {1u, QStringLiteral("default")});
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(activated.constFirst().constFirst().toString(), next.identifier());
}

void tst_NotificationCentre::removedOrDeclinedRequestsAreNeverSent()
{
    Rig rig;
    QVERIFY(rig.server->start());
    const auto removed = newIdentity();
    const auto declined = newIdentity();
    const auto shown = newIdentity();
    QStringList asked;
    // The hook is asked when a request comes due, and false keeps it from being sent. It refers to
    // locals of this test, so it may only be called while the test body runs.
    rig.centre.setPresentationHook([&](const QString &identifier) {
        asked.append(identifier);
        return identifier != declined.identifier();
    });
    QVERIFY(rig.add(removed, 0.1));
    QVERIFY(rig.add(declined, 0.15));
    QVERIFY(rig.add(shown, 0.3));
    // This has to happen before the first interval is over, or the hook would be asked about the
    // removed request as well.
    rig.provider.removePending({removed.identifier()});
    QCOMPARE(rig.centre.pendingIdentifiers(), (QStringList {declined.identifier(), shown.identifier()}));

    // Requests come due in order, so once the last one is shown the others had their moment.
    QTRY_COMPARE(rig.server->notified.size(), 1);
    // The removed request never reached the hook; the declined one did, but went no further.
    QCOMPARE(asked, (QStringList {declined.identifier(), shown.identifier()}));
    QTRY_COMPARE(rig.centre.deliveredIdentifiers(), QStringList {shown.identifier()});
    QVERIFY(rig.centre.pendingIdentifiers().isEmpty());
}

void tst_NotificationCentre::unusableIntervalsAreRefused_data()
{
    // The rows fail in different ways: infinity passes a check for being above zero, and not a
    // number makes every ordering comparison false.
    QTest::addColumn<double>("interval");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

void tst_NotificationCentre::unusableIntervalsAreRefused()
{
    QFETCH(double, interval);
    Rig rig;
    // The server is not started here, so both the refusal and the later acceptance depend on the
    // interval and not on anyone owning the name.
    const auto added = run(rig.provider.add(FocusNotificationRequest {newIdentity(), interval}));
    QVERIFY(added && !added->has_value());
    QCOMPARE(added->error(), FocusNotificationFailure {FocusNotificationProviderError::invalidInterval});
    QVERIFY(rig.centre.pendingIdentifiers().isEmpty());

    // The largest finite interval is accepted; it simply never comes due.
    QVERIFY(rig.add(newIdentity(), std::numeric_limits<double>::max()));
    QCOMPARE(rig.centre.pendingIdentifiers().size(), 1);
}

void tst_NotificationCentre::authorisationFollowsTheServer()
{
    Rig rig;
    QCOMPARE(run(rig.provider.authorization()), FocusNotificationAuthorization::notDetermined);
    const auto refused = run(rig.provider.requestAlertAuthorization());
    QVERIFY(refused && !refused->has_value());
    QCOMPARE(refused->error(), FocusNotificationFailure {NotificationCentreError::noServer});

    // The same centre and provider are asked again, so an answer remembered from before the start
    // would fail the next check.
    QVERIFY(rig.server->start());
    QCOMPARE(run(rig.provider.authorization()), FocusNotificationAuthorization::authorized);
    const auto granted = run(rig.provider.requestAlertAuthorization());
    QVERIFY(granted && granted->has_value());
    // The first star opens the optional from run(), the second the provider's own result.
    QCOMPARE(**granted, FocusNotificationAuthorization::authorized);
}

void tst_NotificationCentre::withoutABusNothingIsScheduled()
{
    // Naming a connection that was never opened gives a disconnected one. Rig cannot be used, as
    // it is tied to the session bus.
    NotificationCentre centre(QDBusConnection(QStringLiteral("no-such-connection")), testOptions());
    NativeFocusNotificationProvider provider(centre);
    QCOMPARE(run(provider.authorization()), FocusNotificationAuthorization::notDetermined);
    const auto requested = run(provider.requestAlertAuthorization());
    QVERIFY(requested && !requested->has_value());
    QCOMPARE(requested->error(), FocusNotificationFailure {NotificationCentreError::noSessionBus});
    // The interval is a usable one, so the failure comes from the missing bus.
    const auto added = run(provider.add(FocusNotificationRequest {newIdentity(), 5.0}));
    QVERIFY(added && !added->has_value());
    QVERIFY(centre.pendingIdentifiers().isEmpty());
    // Removal has no result to check: it has to return normally with no bus and with identifiers
    // nobody added.
    provider.removePending({newIdentity().identifier()});
    provider.removeDelivered({newIdentity().identifier()});
}

void tst_NotificationCentre::withoutAServerFocusStillRunsAndQuits()
{
    // Nobody owns or can be started for the test name: alerts cannot exist.
    NotificationCentre centre(QDBusConnection::sessionBus(), testOptions());
    // The notifications own the provider, which refers to the centre, so the centre is declared
    // first and outlives both.
    plenk::FocusNotifications notifications(std::make_unique<NativeFocusNotificationProvider>(centre), false);
    QVERIFY(run(notifications.reconcileLaunch(std::nullopt)));

    // Switching on asks, fails, and says so in the controls' sentence.
    notifications.setEnabled(true);
    // The flag and the raised revision are in place before the sync is scheduled and the
    // authorization task starts.
    notifications.setAuthorizationRevision(notifications.authorizationRevision() + 1);
    notifications.scheduleSync();
    notifications.startAuthorizationTask();
    QTRY_VERIFY(!notifications.isRequestingAuthorization());
    QCOMPARE(notifications.authorization(), FocusNotificationAuthorization::notDetermined);
    QCOMPARE(notifications.errorMessage(),
        std::optional<QString>(QStringLiteral(
            "Focus alerts could not be enabled. Your timer still works. Try again when you are ready.")));

    // A running session schedules nothing, and quitting is not held up.
    notifications.setDesired(plenk::FocusNotificationIntent::running(newIdentity(), 1e12));
    notifications.scheduleSync();
    // An empty optional would mean that the wait ran into run()'s limit, so this comparison also
    // catches an operation that hangs.
    QCOMPARE(run(notifications.awaitIdle()), std::optional<bool>(true));
    QVERIFY(centre.pendingIdentifiers().isEmpty());
    notifications.setDesired(plenk::FocusNotificationIntent::cancel());
    notifications.setForceCancellation(true);
    notifications.scheduleSync();
    QCOMPARE(run(notifications.awaitIdle()), std::optional<bool>(true));
}

void tst_NotificationCentre::readingsOutliveTheirReconciler()
{
    auto centre = std::make_unique<NotificationCentre>(QDBusConnection::sessionBus(), testOptions());
    auto notifications
        = std::make_unique<plenk::FocusNotifications>(std::make_unique<NativeFocusNotificationProvider>(*centre), true);
    auto launch = std::make_shared<std::optional<plenk::FocusNotificationLaunchEvidence>>();
    // collect() is used without run() because the reading must still be under way when its owner
    // is destroyed.
    collect(notifications->reconcileLaunch(std::nullopt), launch);
    QCoreApplication::processEvents(); // the worker starts and waits for the bus
    auto refreshed = std::make_shared<std::optional<bool>>();
    // Refreshing yields no value, so the wrapper supplies true for collect() to store. The task is
    // a parameter and not a capture: parameters move into the coroutine's frame, while captures
    // would die with the lambda at the end of this statement.
    collect(
        [](QCoro::Task<> refresh) -> QCoro::Task<bool> {
            co_await refresh;
            co_return true;
        }(notifications->refreshAuthorization()),
        refreshed);

    // Both readings come back after everything they belonged to is gone.
    notifications.reset();
    // Goes after the notifications, whose provider refers to it.
    centre.reset();
    // sessionBus() hands out one shared connection, so this centre's question queues behind those
    // of the destroyed one.
    NotificationCentre later(QDBusConnection::sessionBus(), testOptions());
    QVERIFY(run(later.serverState())); // answered after the earlier ones, in order
    QCOMPARE(*refreshed, std::optional<bool>(true));
    // Its waiter heard that nothing was confirmed as the object went, instead of staying suspended.
    QCOMPARE(*launch, std::optional(plenk::FocusNotificationLaunchEvidence {}));
}

// Gives the tests an event loop without needing a display. The moc include below is required
// because the Q_OBJECT classes are defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_NotificationCentre)
#include "tst_notificationcentre.moc"
