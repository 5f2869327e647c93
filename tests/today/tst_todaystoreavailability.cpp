#include "today/TodayStoreAvailability.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

using namespace plenk;

// Runs on a private bus that can activate nothing (bus-without-services.conf): the store's
// names exist only while this test owns them.
class tst_TodayStoreAvailability : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsTheStoresNames()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        TodayStoreAvailability availability;
        QSignalSpy changed(&availability, &TodayStoreAvailability::accessChanged);
        // Nothing is known until the bus answers, and nothing waits for it.
        QCOMPARE(availability.access(), TodayAccess::notDetermined);
        QTRY_COMPARE(availability.access(), TodayAccess::unavailable);
        QCOMPARE(changed.count(), 1);

        const QStringList names = TodayStoreAvailability::serviceNames();
        QVERIFY(bus.registerService(names.at(0)));
        QVERIFY(bus.registerService(names.at(1)));
        QTRY_COMPARE(availability.access(), TodayAccess::fullAccess);

        QVERIFY(bus.unregisterService(names.at(1)));
        QTRY_COMPARE(availability.access(), TodayAccess::unavailable);
        bus.unregisterService(names.at(0));
    }
};

QTEST_GUILESS_MAIN(tst_TodayStoreAvailability)
#include "tst_todaystoreavailability.moc"
