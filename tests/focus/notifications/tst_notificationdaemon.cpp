// The Focus alert against a real notification daemon (dunst on the test's X display and private
// session bus), watched from outside with dbus-monitor.
#include "focus/notifications/FocusNotifications.h"
#include "focus/notifications/NativeFocusNotificationProvider.h"
#include "focus/notifications/NotificationCentre.h"
#include "platform/Clocks.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

using plenk::FocusNotificationAuthorization;
using plenk::FocusNotificationIdentity;
using plenk::FocusNotificationIntent;
using plenk::FocusNotifications;

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
// Generous bounds for a daemon to start and answer; they only stop a hung test.
constexpr int startupTimeoutMs = 15000;

template<typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await task;
}

template<typename T> std::optional<T> run(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    collect(std::move(task), out);
    if (!QTest::qWaitFor([&] { return out->has_value(); }, startupTimeoutMs))
        qWarning("the operation did not finish");
    return *out;
}

FocusNotificationIdentity newIdentity()
{
    return {QUuid::createUuid(), QUuid::createUuid()};
}

double secondsFromNow(double seconds)
{
    return plenk::platform::bootTimeSeconds().value_or(0.0) + seconds;
}

} // namespace

class tst_NotificationDaemon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void oneSessionGivesOneNotificationAndAResetGivesNone();

private:
    // What dbus-monitor saw of our Notify calls, once it has printed everything we sent so far.
    [[nodiscard]] int notifyCalls();
    // The composition root's forwarding of a session's intent, then the wait for its pass.
    bool forward(const FocusNotificationIntent &intent);

    QProcess m_daemon;
    QProcess m_monitor;
    QByteArray m_monitored;
    std::unique_ptr<plenk::NotificationCentre> m_centre;
    std::unique_ptr<FocusNotifications> m_notifications;
};

void tst_NotificationDaemon::initTestCase()
{
    const QString dunst = QStandardPaths::findExecutable(QStringLiteral("dunst"));
    const QString monitor = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
    if (dunst.isEmpty() || monitor.isEmpty())
        QSKIP("dunst or dbus-monitor is not installed");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display for the notification daemon");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("no session bus");

    // Only our own connection's Notify calls count.
    m_monitor.setProgram(monitor);
    const QString rule = QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',"
                                        "member='%1',sender='%2'");
    m_monitor.setArguments({QStringLiteral("--session"), rule.arg(QStringLiteral("Notify"), bus.baseService()),
        rule.arg(QStringLiteral("GetCapabilities"), bus.baseService())});
    connect(&m_monitor, &QProcess::readyReadStandardOutput, this,
        [this] { m_monitored += m_monitor.readAllStandardOutput(); });
    m_monitor.start();
    QVERIFY(m_monitor.waitForStarted());
    // The monitor reports its own name first; after that it sees every call.
    QTRY_VERIFY_WITH_TIMEOUT(m_monitored.contains("NameLost"), startupTimeoutMs);

    if (!bus.interface()->isServiceRegistered(notificationsService)) {
        m_daemon.setProgram(dunst);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start();
        QVERIFY(m_daemon.waitForStarted());
        if (!QTest::qWaitFor(
                [&] { return bus.interface()->isServiceRegistered(notificationsService).value(); }, startupTimeoutMs))
            QSKIP("the notification daemon did not come up on this display");
    }

    m_centre = std::make_unique<plenk::NotificationCentre>(bus, plenk::NotificationCentreOptions::plenk());
    m_notifications = std::make_unique<FocusNotifications>(
        std::make_unique<plenk::NativeFocusNotificationProvider>(*m_centre), false);

    // Launch, then switch alerts on as the store does.
    QVERIFY(run(m_notifications->reconcileLaunch(std::nullopt)));
    m_notifications->setEnabled(true);
    m_notifications->setAuthorizationRevision(m_notifications->authorizationRevision() + 1);
    m_notifications->scheduleSync();
    m_notifications->startAuthorizationTask();
    QTRY_VERIFY_WITH_TIMEOUT(!m_notifications->isRequestingAuthorization(), startupTimeoutMs);
    QCOMPARE(m_notifications->authorization(), FocusNotificationAuthorization::authorized);
}

void tst_NotificationDaemon::cleanupTestCase()
{
    m_notifications.reset();
    m_centre.reset();
    for (QProcess *process : {&m_daemon, &m_monitor}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
}

int tst_NotificationDaemon::notifyCalls()
{
    // The monitor sees calls in the order the bus routes them: once it has printed a marker call
    // sent now, it has printed every Notify sent before.
    const qsizetype markers = m_monitored.count("member=GetCapabilities");
    QDBusMessage marker = QDBusMessage::createMethodCall(notificationsService,
        QStringLiteral("/org/freedesktop/Notifications"), notificationsService, QStringLiteral("GetCapabilities"));
    QDBusConnection::sessionBus().call(marker);
    if (!QTest::qWaitFor([&] { return m_monitored.count("member=GetCapabilities") > markers; }, startupTimeoutMs))
        return -1;
    return static_cast<int>(m_monitored.count("member=Notify"));
}

bool tst_NotificationDaemon::forward(const FocusNotificationIntent &intent)
{
    if (!(intent == m_notifications->desired() && m_notifications->lastSucceeded())) {
        m_notifications->setDesired(intent);
        m_notifications->scheduleSync();
    }
    return run(m_notifications->awaitIdle()).value_or(false);
}

void tst_NotificationDaemon::oneSessionGivesOneNotificationAndAResetGivesNone()
{
    // A one-second session runs to its end: exactly one notification, with our texts.
    const auto completed = newIdentity();
    QVERIFY(forward(FocusNotificationIntent::running(completed, secondsFromNow(1.0))));
    QTRY_COMPARE_WITH_TIMEOUT(m_centre->deliveredIdentifiers(), QStringList {completed.identifier()}, startupTimeoutMs);
    QVERIFY(forward(FocusNotificationIntent::liveCompleted(completed)));
    QCOMPARE(notifyCalls(), 1);
    QVERIFY(m_monitored.contains("Focus complete"));
    QVERIFY(m_monitored.contains("A little time, well spent."));
    QVERIFY(m_monitored.contains("suppress-sound"));

    // Acknowledging removes it from the screen.
    QVERIFY(forward(FocusNotificationIntent::cancel()));
    QVERIFY(m_centre->deliveredIdentifiers().isEmpty());

    // A session reset while running: its alert is withdrawn before its moment (which is far
    // enough away that a slow machine still resets in time).
    const auto reset = newIdentity();
    QVERIFY(forward(FocusNotificationIntent::running(reset, secondsFromNow(3.0))));
    QCOMPARE(m_centre->pendingIdentifiers(), QStringList {reset.identifier()});
    QVERIFY(forward(FocusNotificationIntent::cancel()));
    QVERIFY(m_centre->pendingIdentifiers().isEmpty());

    // A later session due after the reset one's moment: requests come due in order, so when
    // this one is shown, the reset one would have been shown before it.
    const auto later = newIdentity();
    QVERIFY(forward(FocusNotificationIntent::running(later, secondsFromNow(3.5))));
    QTRY_COMPARE_WITH_TIMEOUT(m_centre->deliveredIdentifiers(), QStringList {later.identifier()}, startupTimeoutMs);
    QCOMPARE(notifyCalls(), 2);
    QVERIFY(forward(FocusNotificationIntent::cancel()));
}

QTEST_GUILESS_MAIN(tst_NotificationDaemon)
#include "tst_notificationdaemon.moc"
