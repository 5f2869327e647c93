/*
 * Runs the real keep-awake provider against fake portal, login manager and session manager
 * services on the session bus. It checks which services are asked and with what arguments, and
 * that no hold outlasts its owner. testServices() tells the provider the same names under which
 * Services registers the fakes, so a test creates Services before it starts a hold. run() turns a
 * coroutine into a plain result by keeping the event loop going, which the fakes in this process
 * need as well. The crash test takes its hold in a child process, so that the holder can be
 * killed.
 */
#include "utilities/SystemKeepAwakeProvider.h"

#include "utilities/KeepAwakeFakeServices.h"
#include "utilities/KeepAwakeSession.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <memory>
#include <optional>

#include <signal.h>

using plenk::KeepAwakeDuration;
using plenk::KeepAwakeError;
using plenk::KeepAwakePhase;
using plenk::KeepAwakeServices;
using plenk::KeepAwakeSession;
using plenk::KeepAwakeSound;
using plenk::SystemKeepAwakeProvider;
using plenk::test::FakeHold;
using plenk::test::FakeLoginManager;
using plenk::test::FakePortal;
using plenk::test::FakeSessionManager;

namespace {

// The process id keeps test runs that share a bus from claiming the same name. The "p" is needed
// because a part of a well-known D-Bus name may not begin with a digit.
QString testName(const char *service)
{
    return QStringLiteral("org.plenk.test.%1.p%2").arg(QLatin1String(service)).arg(QCoreApplication::applicationPid());
}

// Everything on the test's session bus, under names of this test's own.
KeepAwakeServices testServices()
{
    return {QDBusConnection::sessionBus(), QDBusConnection::sessionBus(), testName("portal"), testName("login"),
        testName("sessionManager")};
}

// Lets plain code wait for a coroutine. The result slot is shared, so if run() gives up first, a
// late answer still has somewhere valid to go. Both parameters are taken by value because the
// caller's arguments may be gone once the coroutine has suspended.
template<typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await task;
}

// An empty result means that nothing came within ten seconds. A filled one may still hold the
// provider's own error, so callers check two layers.
template<typename T> std::optional<T> run(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    collect(std::move(task), out);
    if (!QTest::qWaitFor([&] { return out->has_value(); }, 10000))
        qWarning("the operation did not finish");
    return *out;
}

// With "absent" nobody owns the portal's name, while with "refuses" the portal runs but turns the
// request down. Both must lead to the other services.
enum class PortalState { absent, grants, refuses };

// The fakes a test asks for, started on the bus.
struct Services {
    Services(PortalState portalState, bool withLogin, bool withSessionManager)
    {
        if (portalState != PortalState::absent) {
            portal = std::make_unique<FakePortal>();
            portal->refuses = portalState == PortalState::refuses;
            QVERIFY(portal->start(testName("portal")));
        }
        if (withLogin) {
            login = std::make_unique<FakeLoginManager>();
            QVERIFY(login->start(testName("login")));
        }
        if (withSessionManager) {
            sessionManager = std::make_unique<FakeSessionManager>();
            QVERIFY(sessionManager->start(testName("sessionManager")));
        }
    }
    // A fake that was not started counts as no holds here and as ended below, so tests can ask
    // about all three in any row.
    static qsizetype count(const std::unique_ptr<plenk::test::FakeInhibitService> &service)
    {
        return service ? service->holds.size() : 0;
    }
    static bool ended(const std::unique_ptr<plenk::test::FakeInhibitService> &service)
    {
        return !service || service->allEnded();
    }

    std::unique_ptr<plenk::test::FakeInhibitService> portal;
    std::unique_ptr<plenk::test::FakeInhibitService> login;
    std::unique_ptr<plenk::test::FakeInhibitService> sessionManager;
};

// The unique name that the bus gave this connection, and not one of the names made by testName.
// The fakes record their callers by it.
QString ownName()
{
    return QDBusConnection::sessionBus().baseService();
}

} // namespace

Q_DECLARE_METATYPE(PortalState)

class tst_SystemKeepAwakeProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void holdsThroughTheServicesThatRun_data();
    void holdsThroughTheServicesThatRun();
    void exactArguments();
    void noServiceAtAll();
    void portalLeavingEndsTheSessionEarly();
    void startRejectsBadDurationsAndASecondHold();
    void releaseWhileStartingLetsTheGrantGo();
    void crashEndsEveryHold_data();
    void crashEndsEveryHold();
};

// A portal that grants is used alone, even when the others run. Otherwise the provider takes one
// hold from each of the other two that is present.
void tst_SystemKeepAwakeProvider::holdsThroughTheServicesThatRun_data()
{
    QTest::addColumn<PortalState>("portal");
    QTest::addColumn<bool>("withLogin");
    QTest::addColumn<bool>("withSessionManager");
    QTest::addColumn<QList<int>>("holds"); // portal, logind, session manager

    QTest::newRow("portal only") << PortalState::grants << false << false << QList {1, 0, 0};
    QTest::newRow("portal first") << PortalState::grants << true << true << QList {1, 0, 0};
    QTest::newRow("logind and session manager") << PortalState::absent << true << true << QList {0, 1, 1};
    QTest::newRow("logind only") << PortalState::absent << true << false << QList {0, 1, 0};
    QTest::newRow("session manager only") << PortalState::absent << false << true << QList {0, 0, 1};
    QTest::newRow("portal refuses") << PortalState::refuses << true << true << QList {0, 1, 1};
}

void tst_SystemKeepAwakeProvider::holdsThroughTheServicesThatRun()
{
    QFETCH(PortalState, portal);
    QFETCH(bool, withLogin);
    QFETCH(bool, withSessionManager);
    QFETCH(QList<int>, holds);

    Services services(portal, withLogin, withSessionManager);
    SystemKeepAwakeProvider provider(testServices());
    const auto started = run(provider.start(1800));
    QVERIFY(started && started->has_value());
    QVERIFY(provider.isActive());
    QCOMPARE((QList<qsizetype> {Services::count(services.portal), Services::count(services.login),
                 Services::count(services.sessionManager)}),
        (QList<qsizetype> {holds[0], holds[1], holds[2]}));

    QVERIFY(provider.release().has_value());
    QVERIFY(!provider.isActive());
    // The provider stops being active at once, but the services hear of the release over the bus,
    // so this has to wait.
    QTRY_VERIFY(Services::ended(services.portal) && Services::ended(services.login)
        && Services::ended(services.sessionManager));
    // A hold also ends when its caller leaves the bus, as the crash test shows. The ended check
    // alone would therefore not prove that the provider gave it back.
    for (const auto *service : {services.portal.get(), services.login.get(), services.sessionManager.get()}) {
        if (service) {
            for (const FakeHold &hold : service->holds)
                QVERIFY2(hold.released && !hold.callerGone, "released by us, not by leaving the bus");
        }
    }
}

void tst_SystemKeepAwakeProvider::exactArguments()
{
    const QString reason = u"A time-limited Plenk coffee mug, started by the user."_qs;
    {
        // The enclosing block takes this portal away again. The second half needs it gone, or the
        // provider would not go on to the other two services.
        Services services(PortalState::grants, false, false);
        SystemKeepAwakeProvider provider(testServices());
        QVERIFY(run(provider.start(900)).value().has_value());
        const FakeHold &hold = services.portal->holds.constFirst();
        QCOMPARE(hold.caller, ownName());
        QCOMPARE(hold.arguments.size(), 3);
        QCOMPARE(hold.arguments[0].toString(), QString());
        QCOMPARE(hold.arguments[1].toUInt(), 4u);
        // A dictionary inside a D-Bus message arrives as a packed argument and has to be unpacked
        // before it can be compared.
        QCOMPARE(qdbus_cast<QVariantMap>(hold.arguments[2]), (QVariantMap {{u"reason"_qs, reason}}));
    }
    Services services(PortalState::absent, true, true);
    SystemKeepAwakeProvider provider(testServices());
    QVERIFY(run(provider.start(900)).value().has_value());
    QCOMPARE(services.login->holds.constFirst().arguments,
        (QVariantList {u"idle"_qs, u"Plenk coffee mug"_qs, reason, u"block"_qs}));
    QCOMPARE(services.sessionManager->holds.constFirst().arguments, (QVariantList {u"plenk"_qs, 0u, reason, 4u}));
}

void tst_SystemKeepAwakeProvider::noServiceAtAll()
{
    // Nothing is registered under the test's names, so each request fails. The sound callback
    // itself fails the test if it is called.
    KeepAwakeSession session(
        KeepAwakeDuration::thirtyMinutes, std::make_unique<SystemKeepAwakeProvider>(testServices()),
        [] { return std::optional(100.0); }, [](KeepAwakeSound) { QFAIL("no sound after a failure"); });
    (void)session.start();
    QTRY_VERIFY(!session.isStarting());
    QCOMPARE(session.phase(), KeepAwakePhase::idle);
    QCOMPARE(session.error(), std::optional(KeepAwakeSession::uncleanStartSentence));
}

void tst_SystemKeepAwakeProvider::portalLeavingEndsTheSessionEarly()
{
    // The other two services run as well, yet losing the portal must end the hold and not move it
    // over to them.
    Services services(PortalState::grants, true, true);
    auto owned = std::make_unique<SystemKeepAwakeProvider>(testServices());
    SystemKeepAwakeProvider *provider = owned.get();
    QList<KeepAwakeSound> sounds;
    // The clock stands still at 100, so the deadline cannot be reached and the timer can stop only
    // because the hold was lost.
    KeepAwakeSession session(
        KeepAwakeDuration::thirtyMinutes, std::move(owned), [] { return std::optional(100.0); },
        [&sounds](KeepAwakeSound sound) { sounds.append(sound); });
    (void)session.start();
    QTRY_COMPARE(session.phase(), KeepAwakePhase::running);

    services.portal->stop();
    QTRY_VERIFY(!provider->isActive());
    session.tick();
    QCOMPARE(session.phase(), KeepAwakePhase::stopped);
    QCOMPARE(session.error(), std::optional(KeepAwakeSession::earlyEndSentence));
    QCOMPARE(sounds, QList {KeepAwakeSound::start});
}

void tst_SystemKeepAwakeProvider::startRejectsBadDurationsAndASecondHold()
{
    Services services(PortalState::grants, false, false);
    SystemKeepAwakeProvider provider(testServices());
    QCOMPARE(run(provider.start(0.5)).value(), std::unexpected(KeepAwakeError::invalidDuration));
    QCOMPARE(run(provider.start(7201)).value(), std::unexpected(KeepAwakeError::invalidDuration));
    // Both bad durations must be turned down before any service is asked.
    QVERIFY(services.portal->holds.isEmpty());
    QVERIFY(run(provider.start(60)).value().has_value());
    QCOMPARE(run(provider.start(60)).value(), std::unexpected(KeepAwakeError::alreadyActive));
    QCOMPARE(services.portal->holds.size(), 1);
}

void tst_SystemKeepAwakeProvider::releaseWhileStartingLetsTheGrantGo()
{
    Services services(PortalState::absent, true, true);
    SystemKeepAwakeProvider provider(testServices());
    auto out = std::make_shared<std::optional<std::expected<void, KeepAwakeError>>>();
    // Started without run(), which would wait for the answer. The release has to come before the
    // event loop can deliver any reply.
    collect(provider.start(1800), out);
    QVERIFY(provider.release().has_value()); // the quit path, before any reply
    QTRY_VERIFY(out->has_value());
    // The fakes grant the request, but a start overtaken by a release must report failure, and the
    // late grants must be given back.
    QCOMPARE(out->value(), std::unexpected(KeepAwakeError::creationFailed));
    QVERIFY(!provider.isActive());
    QTRY_VERIFY(services.login->allEnded() && services.sessionManager->allEnded());
}

void tst_SystemKeepAwakeProvider::crashEndsEveryHold_data()
{
    QTest::addColumn<bool>("withPortal");
    QTest::newRow("portal") << true;
    QTest::newRow("logind and session manager") << false;
}

void tst_SystemKeepAwakeProvider::crashEndsEveryHold()
{
    QFETCH(bool, withPortal);
    // The two groups get separate rows, because a granting portal would keep the provider from
    // asking the others.
    Services services(withPortal ? PortalState::grants : PortalState::absent, !withPortal, !withPortal);

    QProcess child;
    child.start(QStringLiteral(KEEPAWAKE_CHILD), {testName("portal"), testName("login"), testName("sessionManager")});
    QVERIFY(child.waitForStarted());
    // Keeps the event loop running, since the fakes that must answer the child live in this
    // process. An early exit of the child also ends the wait, so a failed start does not cost ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 10000);
    const QByteArray line = child.readLine().trimmed();
    QVERIFY2(line.startsWith("held "), line.constData());
    // "held " is five characters long; the rest is the id of the program that the child started.
    const pid_t sleeper = static_cast<pid_t>(line.mid(5).toLongLong());
    QVERIFY(sleeper > 0);
    // That program is detached and outlives the child, so it is ended here even when a later check
    // fails.
    const auto cleanUp = qScopeGuard([sleeper] { ::kill(sleeper, SIGKILL); });

    const std::vector<plenk::test::FakeInhibitService *> held = withPortal
        ? std::vector<plenk::test::FakeInhibitService *> {services.portal.get()}
        : std::vector<plenk::test::FakeInhibitService *> {services.login.get(), services.sessionManager.get()};
    // The holds must exist and be open before the kill, or seeing them ended afterwards would
    // prove nothing.
    for (const auto *service : held) {
        QCOMPARE(service->holds.size(), 1);
        QVERIFY(!service->holds.constFirst().ended());
    }

    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // Within a second of the kill, with the child's own program still running: the portal and the
    // session manager see the caller's name go, logind's descriptor reaches end of file.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(held.cbegin(), held.cend(), [](const auto *service) { return service->allEnded(); }), 1000);
    // Signal 0 is not delivered and only tells whether the process exists. The started program
    // must still run, or the test would not show that it fails to keep the hold alive.
    QCOMPARE(::kill(sleeper, 0), 0);
    QTRY_COMPARE(child.state(), QProcess::NotRunning);
}

QTEST_GUILESS_MAIN(tst_SystemKeepAwakeProvider)
#include "tst_systemkeepawakeprovider.moc"
