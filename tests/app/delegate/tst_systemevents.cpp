#include "app/PlenkAppDelegate.h"
#include "app/PlenkStore.h"
#include "app/TimeZoneWatcher.h"

#include "app/StoreFixture.h"
#include "app/delegate/FakeSystemServices.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/timex.h>
#include <time.h>

using namespace Qt::StringLiterals;
using delegate_fakes::FakeSystemServices;

// After launch, each system event that can move the Focus clock reads it again exactly once.
// A refresh of the idle session writes one checkpoint, so writes count refreshes.
class tst_SystemEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wakeRefreshesOnce();
    void clockSetRefreshesOnce();
    void timeZoneChangeRefreshesOnce();
    void newDayRefreshesOnce();
    void withoutLogindTheOthersStillWork();
    void terminationStopsObserving();
    void zoneOfALinkOrAFile();
};

namespace {

constexpr qint64 farFuture = 4102444800000; // 2100-01-01

// The next day starts at the times queued here, then never again.
struct DayStarts {
    QList<qint64> queued;
    int asked = 0;
    plenk::WallClockWatcher::NextDayStart function()
    {
        return [this] {
            ++asked;
            return queued.isEmpty() ? farFuture : queued.takeFirst();
        };
    }
};

// Points the zone link at another zone the way timedated does: a new link renamed over the old.
bool pointZoneLink(const QString &link, const QString &zone)
{
    const QString fresh = link + u".new"_s;
    QFile::remove(fresh);
    return QFile::link(u"/usr/share/zoneinfo/"_s + zone, fresh)
        && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

struct LaunchedDelegate {
    explicit LaunchedDelegate(bool ownSystemNames = true)
        : services(ownSystemNames)
    {
        localtime = folder.filePath(u"localtime"_s);
        pointZoneLink(localtime, u"Etc/UTC"_s);
        delegate.setStore(fixture.store.get());
        delegate.setObserverOptions({QDBusConnection::sessionBus(), localtime, days.function()});
    }

    void launch()
    {
        delegate.applicationDidFinishLaunching();
        QCoreApplication::processEvents();
        base = fixture.focusStorage->writes;
    }
    [[nodiscard]] int refreshes() const { return fixture.focusStorage->writes - base; }

    // Everything the fake services sent before this has been handled once this wake arrives:
    // one connection's messages keep their order.
    bool wakeAsFence(int expected)
    {
        services.sleep(false);
        return QTest::qWaitFor([&] { return refreshes() == expected; }, 5000);
    }

    QTemporaryDir folder;
    QString localtime;
    DayStarts days;
    FakeSystemServices services;
    StoreFixture fixture;
    plenk::PlenkAppDelegate delegate;
    int base = 0;
};

// Steps the wall clock by `nanoseconds`; false when this process may not.
bool stepWallClock(long nanoseconds)
{
    timex adjustment {};
    adjustment.modes = ADJ_SETOFFSET | ADJ_NANO;
    adjustment.time.tv_sec = nanoseconds < 0 ? -1 : 0;
    adjustment.time.tv_usec = nanoseconds < 0 ? 1000000000 + nanoseconds : nanoseconds;
    return ::clock_adjtime(CLOCK_REALTIME, &adjustment) >= 0;
}

} // namespace

void tst_SystemEvents::wakeRefreshesOnce()
{
    LaunchedDelegate launched;
    QVERIFY(launched.services.ownsNames());
    launched.launch();

    launched.services.sleep(true); // going to sleep is not a wake
    launched.services.sleep(false);
    QTRY_COMPARE(launched.refreshes(), 1);
    QVERIFY(launched.wakeAsFence(2));
    QCOMPARE(launched.refreshes(), 2);
}

void tst_SystemEvents::clockSetRefreshesOnce()
{
    LaunchedDelegate launched;
    QVERIFY(launched.services.ownsNames());
    launched.launch();
    // One nanosecond forward, then back: the clock ends where it was.
    if (!stepWallClock(1))
        QSKIP("This process may not set the wall clock.");
    QTRY_COMPARE(launched.refreshes(), 1);
    QVERIFY(stepWallClock(-1));
    QTRY_COMPARE(launched.refreshes(), 2);
    QVERIFY(launched.wakeAsFence(3));
    QCOMPARE(launched.days.asked, 3); // midnight was armed again after each change
}

void tst_SystemEvents::timeZoneChangeRefreshesOnce()
{
    LaunchedDelegate launched;
    QVERIFY(launched.services.ownsNames());
    launched.launch();

    // timedated announces the zone first, then its link change shows up: one refresh.
    launched.services.timezone(u"Europe/Berlin"_s);
    QTRY_COMPARE(launched.refreshes(), 1);
    QVERIFY(pointZoneLink(launched.localtime, u"Europe/Berlin"_s));
    QTest::qWait(200); // room for a second report, which must not come
    QCOMPARE(launched.refreshes(), 1);

    // The link changes first (say, by hand), then timedated tells the same: one refresh.
    QVERIFY(pointZoneLink(launched.localtime, u"Asia/Tokyo"_s));
    QTRY_COMPARE(launched.refreshes(), 2);
    launched.services.timezone(u"Asia/Tokyo"_s);
    QVERIFY(launched.wakeAsFence(3));
    QCOMPARE(launched.refreshes(), 3);
    QCOMPARE(launched.days.asked, 3); // local midnight moved with each zone
}

void tst_SystemEvents::newDayRefreshesOnce()
{
    LaunchedDelegate launched;
    QVERIFY(launched.services.ownsNames());
    launched.days.queued = {QDateTime::currentMSecsSinceEpoch() + 300};
    launched.launch();
    QTRY_COMPARE(launched.refreshes(), 1);
    QCOMPARE(launched.days.asked, 2); // armed again for the day after
    QVERIFY(launched.wakeAsFence(2));
}

void tst_SystemEvents::withoutLogindTheOthersStillWork()
{
    // Nobody owns logind's name: a wake sent by anyone else is not believed.
    LaunchedDelegate launched(false);
    launched.days.queued = {QDateTime::currentMSecsSinceEpoch() + 300};
    launched.launch();
    launched.services.sleep(false);
    QTRY_COMPARE(launched.refreshes(), 1); // the new day
    QTest::qWait(200);
    QCOMPARE(launched.refreshes(), 1);
}

void tst_SystemEvents::terminationStopsObserving()
{
    LaunchedDelegate launched;
    QVERIFY(launched.services.ownsNames());
    launched.launch();
    launched.delegate.applicationWillTerminate();
    launched.services.sleep(false);
    launched.services.timezone(u"Europe/Paris"_s);
    QTest::qWait(200);
    QCOMPARE(launched.refreshes(), 0);
}

void tst_SystemEvents::zoneOfALinkOrAFile()
{
    QTemporaryDir folder;
    const QString link = folder.filePath(u"localtime"_s);
    QCOMPARE(plenk::TimeZoneWatcher::zoneOf(link), QString()); // none yet
    QVERIFY(pointZoneLink(link, u"America/Argentina/Buenos_Aires"_s));
    QCOMPARE(plenk::TimeZoneWatcher::zoneOf(link), u"America/Argentina/Buenos_Aires"_s);

    // A copied zone file is known by its contents.
    const QString copy = folder.filePath(u"copied"_s);
    QFile file(copy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("TZif2 pretend zone");
    file.close();
    const QString zone = plenk::TimeZoneWatcher::zoneOf(copy);
    QVERIFY(zone.startsWith(u'#'));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("TZif2 another zone");
    file.close();
    QVERIFY(plenk::TimeZoneWatcher::zoneOf(copy) != zone);
}

QTEST_GUILESS_MAIN(tst_SystemEvents)
#include "tst_systemevents.moc"
