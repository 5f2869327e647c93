/*
 * Checks when the service asks its provider for a reading and when it tells listeners about one.
 * The fake counts the readings and QSignalSpy counts the notifications, so each test compares the
 * two numbers after a series of calls. Creating the service already takes one reading, which is
 * part of every count.
 */
#include "utilities/health/SystemHealthService.h"

#include "FakeSystemHealthProvider.h"

#include <QSignalSpy>
#include <QTest>

using plenk::SystemHealthService;

namespace {

// The service owns the fake; the plain pointer is only for looking in and is valid as long as the
// service lives.
struct Rig {
    FakeSystemHealthProvider *provider = nullptr;
    std::unique_ptr<SystemHealthService> service;

    explicit Rig(bool automaticallyRefreshes = true, bool stamped = true)
    {
        auto fake = std::make_unique<FakeSystemHealthProvider>();
        // Taken before the move below empties the unique_ptr. The fake must also be set up by
        // then, because the service reads it during construction.
        provider = fake.get();
        provider->stamped = stamped;
        provider->next.title = u"Reading"_qs;
        service = std::make_unique<SystemHealthService>(std::move(fake), automaticallyRefreshes);
    }
};

} // namespace

class tst_SystemHealthService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOnceWhenCreated();
    void startingTwiceReadsOnce();
    void withoutAutomaticRefreshNothingStarts();
    void stopIsHarmlessAndRestartReadsAgain();
    void equalReadingsNotifyNobody();
    void liveProviderByDefault();
};

void tst_SystemHealthService::readsOnceWhenCreated()
{
    Rig rig;
    QCOMPARE(rig.provider->readings, 1);
    QCOMPARE(rig.service->snapshot().title, u"Reading"_qs);
    QVERIFY(!rig.service->isRefreshing());
}

void tst_SystemHealthService::startingTwiceReadsOnce()
{
    Rig rig;
    // Attached after creation, so the first reading is not among the signals: two readings, one
    // change. The second start finds refreshing already under way and does nothing.
    QSignalSpy changes(rig.service.get(), &SystemHealthService::snapshotChanged);
    rig.service->startRefreshing();
    rig.service->startRefreshing();
    QCOMPARE(rig.provider->readings, 2);
    QCOMPARE(changes.count(), 1);
    QVERIFY(rig.service->isRefreshing());
}

void tst_SystemHealthService::withoutAutomaticRefreshNothingStarts()
{
    Rig rig(false);
    rig.service->startRefreshing();
    QCOMPARE(rig.provider->readings, 1);
    QVERIFY(!rig.service->isRefreshing());
    rig.service->refresh(); // the Refresh button still reads
    QCOMPARE(rig.provider->readings, 2);
}

void tst_SystemHealthService::stopIsHarmlessAndRestartReadsAgain()
{
    Rig rig;
    rig.service->stopRefreshing();
    QVERIFY(!rig.service->isRefreshing());
    QCOMPARE(rig.provider->readings, 1);
    rig.service->startRefreshing();
    rig.service->stopRefreshing();
    QVERIFY(!rig.service->isRefreshing());
    rig.service->startRefreshing();
    QVERIFY(rig.service->isRefreshing());
    // One reading at creation and one for each of the two starts; stopping takes none.
    QCOMPARE(rig.provider->readings, 3);
}

void tst_SystemHealthService::equalReadingsNotifyNobody()
{
    // Without stamps the readings are equal, so all three pass in silence.
    Rig rig(true, false);
    QSignalSpy changes(rig.service.get(), &SystemHealthService::snapshotChanged);
    rig.service->refresh();
    rig.service->startRefreshing();
    QCOMPARE(rig.provider->readings, 3);
    QCOMPARE(changes.count(), 0);

    rig.provider->next.detail = u"Something new"_qs;
    rig.service->refresh();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(rig.service->snapshot().detail, u"Something new"_qs);
}

void tst_SystemHealthService::liveProviderByDefault()
{
    // An empty provider pointer makes the service use the live one.
    SystemHealthService service({}, false);
    QVERIFY(service.snapshot().updatedAt.has_value());
    QVERIFY(service.snapshot().processorCount > 0);
}

QTEST_GUILESS_MAIN(tst_SystemHealthService)
#include "tst_systemhealthservice.moc"
