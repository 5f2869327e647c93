/*
 * Checks how makeSystemHealthSnapshot turns raw readings into a snapshot: which of eight titles it
 * picks, whether the result counts as live, and how odd values are corrected or dropped. The table
 * rows each hold a function that alters one comfortable set of readings, so a row shows only what
 * differs from it. The title stands for the rule that fired. The remaining tests look at the
 * normalised fields, at equality and at two of the detail texts.
 */
#include "utilities/health/SystemHealthSnapshot.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using plenk::BatteryStatus;
using plenk::MemoryPressure;
using plenk::SystemHealthReadings;
using plenk::SystemHealthSnapshot;
using Change = std::function<void(SystemHealthReadings &)>;
// Lets a table column hold a function; QFETCH needs the type declared.
Q_DECLARE_METATYPE(Change)

namespace {

// Every reading present and comfortable: rule 6.
SystemHealthReadings allWell()
{
    SystemHealthReadings r;
    // 40 % free space, a load of 1.0 on 4 processors and an 80 % battery stay clear of every limit
    // that the rows probe, so a changed reading alone decides the outcome.
    r.storageAvailable = 200'000'000'000;
    r.storageTotal = 500'000'000'000;
    r.loadAverages = SystemHealthSnapshot::LoadAverages {1.0, 1.0, 1.0};
    r.pressure = MemoryPressure::normal;
    r.battery = BatteryStatus::reading(80, false, false);
    r.processorCount = 4;
    r.uptime = 3600.0;
    // A fixed time, so that two calls give equal readings; the equality checks below rely on it.
    r.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return r;
}

// Rule n is entry n - 1, so inserting a title in the middle shifts the numbers used in the rows.
// The texts are compared exactly, down to the curly apostrophe.
const QString ruleTitles[] = {
    u"Your computer could use a little room."_qs,
    u"A little breathing room would help."_qs,
    u"A little more storage space would help."_qs,
    u"A little power would be welcome."_qs,
    u"Your computer is keeping busy."_qs,
    u"Everything’s ticking along nicely."_qs,
    u"A little check-in for your computer."_qs,
    u"Waiting for a little check-in."_qs,
};

} // namespace

class tst_SystemHealthRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data();
    void rules();
    void normalisation();
    void detailsOfTheEdgeRules();
};

void tst_SystemHealthRules::rules_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("isLive");
    const auto row = [](const char *name, Change change, int rule, bool live = true) {
        QTest::newRow(name) << change << rule << live;
    };
    row(
        "all well", [](SystemHealthReadings &) {}, 6);
    row(
        "pressure warning", [](SystemHealthReadings &r) { r.pressure = MemoryPressure::warning; }, 1);
    row(
        "pressure critical", [](SystemHealthReadings &r) { r.pressure = MemoryPressure::critical; }, 2);
    row(
        "critical wins over low storage",
        [](SystemHealthReadings &r) {
            r.pressure = MemoryPressure::critical;
            r.storageAvailable = 1;
        },
        2);
    // 5 of 100 GB meets both storage limits exactly, and neither counts as low until the value
    // falls below it.
    row(
        "exactly 5 GB at 5 %",
        [](SystemHealthReadings &r) {
            r.storageAvailable = 5'000'000'000;
            r.storageTotal = 100'000'000'000;
        },
        6);
    row(
        "one byte under 5 GB",
        [](SystemHealthReadings &r) {
            r.storageAvailable = 4'999'999'999;
            r.storageTotal = 100'000'000'000;
        },
        3);
    // 9 of 200 GB is 4.5 %. Falling under either limit is enough, so the share alone triggers the
    // rule here.
    row(
        "above 5 GB but 4.5 %",
        [](SystemHealthReadings &r) {
            r.storageAvailable = 9'000'000'000;
            r.storageTotal = 200'000'000'000;
        },
        3);
    // A total of 0 counts as missing. The 5 GB free are not low by themselves, but with a reading
    // missing the verdict cannot be that all is well, hence rule 7.
    row(
        "no total, 5 GB free",
        [](SystemHealthReadings &r) {
            r.storageAvailable = 5'000'000'000;
            r.storageTotal = 0;
        },
        7);
    // The limit in bytes works without a usable total: 4 GB is low whatever the size of the disk.
    row(
        "negative total, under 5 GB free",
        [](SystemHealthReadings &r) {
            r.storageAvailable = 4'000'000'000;
            r.storageTotal = -1;
        },
        3);
    // 15 % is still low and 16 % no longer is; the rows after that show that charging or being
    // plugged in lifts the rule.
    row(
        "battery 15 % on battery",
        [](SystemHealthReadings &r) { r.battery = BatteryStatus::reading(15, false, false); }, 4);
    row(
        "battery 16 % on battery",
        [](SystemHealthReadings &r) { r.battery = BatteryStatus::reading(16, false, false); }, 6);
    row(
        "battery 15 % charging", [](SystemHealthReadings &r) { r.battery = BatteryStatus::reading(15, true, false); },
        6);
    row(
        "battery 15 % plugged in", [](SystemHealthReadings &r) { r.battery = BatteryStatus::reading(15, false, true); },
        6);
    // An impossible percentage is treated as a missing reading, so the result is rule 7 and not a
    // full battery.
    row(
        "battery above 100 %", [](SystemHealthReadings &r) { r.battery = BatteryStatus::reading(101, false, false); },
        7);
    // Having no battery is a complete answer, so a desktop computer can still reach rule 6.
    row(
        "no battery", [](SystemHealthReadings &r) { r.battery = BatteryStatus::noBattery(); }, 6);
    // The limit is twice the processor count and must be exceeded: 8.0 / 4 is exactly 2 and
    // passes, while 8.01 / 4 is 2.0025 and does not.
    row(
        "load 8.0 on 4",
        [](SystemHealthReadings &r) {
            r.loadAverages = {8.0, 1.0, 1.0};
        },
        6);
    row(
        "load 8.01 on 4",
        [](SystemHealthReadings &r) {
            r.loadAverages = {8.01, 1.0, 1.0};
        },
        5);
    // Without a positive processor count the load cannot be judged, so even 80 does not give rule
    // 5.
    row(
        "heavy load, no processors",
        [](SystemHealthReadings &r) {
            r.loadAverages = {80.0, 1.0, 1.0};
            r.processorCount = -2;
        },
        7);
    // One value that is not finite spoils all three averages, even though the first is fine.
    row(
        "load not finite",
        [](SystemHealthReadings &r) {
            r.loadAverages = {1.0, std::numeric_limits<double>::infinity(), 1.0};
        },
        7);
    row(
        "negative uptime", [](SystemHealthReadings &r) { r.uptime = -1.0; }, 7);
    row(
        "pressure unavailable, all else well",
        [](SystemHealthReadings &r) { r.pressure = MemoryPressure::unavailable; }, 7);
    // Knowing that there is no battery counts as a reading, which gives rule 7 and a live
    // snapshot. The next row leaves that out and drops to rule 8.
    row(
        "only no battery",
        [](SystemHealthReadings &r) {
            r = {};
            r.battery = BatteryStatus::noBattery();
            r.processorCount = 8;
            r.updatedAt = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
        },
        7);
    row(
        "nothing readable",
        [](SystemHealthReadings &r) {
            r = {};
            r.processorCount = 8; // never counts as a reading
            r.updatedAt = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
        },
        8, false);
    // The title does not depend on the time, but a snapshot without one is not live.
    row(
        "readings without a time", [](SystemHealthReadings &r) { r.updatedAt.reset(); }, 6, false);
}

void tst_SystemHealthRules::rules()
{
    QFETCH(Change, change);
    QFETCH(int, rule);
    QFETCH(bool, isLive);
    SystemHealthReadings readings = allWell();
    change(readings);
    const SystemHealthSnapshot snapshot = plenk::makeSystemHealthSnapshot(readings);
    QCOMPARE(snapshot.title, ruleTitles[rule - 1]);
    QCOMPARE(snapshot.isLive, isLive);
}

// The first half holds values that are corrected, the second values that are dropped. Both use the
// same readings object, so fields not set again carry over.
void tst_SystemHealthRules::normalisation()
{
    SystemHealthReadings readings = allWell();
    // 600 GB free on a 500 GB disk is cut down to the total.
    readings.storageAvailable = 600'000'000'000; // more than the total
    // Charging implies plugged in, so the last flag is expected to turn true.
    readings.battery = BatteryStatus::reading(40, true, false);
    // -0.0 compares equal to 0.0, so only signbit can show that the minus sign is gone.
    readings.loadAverages = {-0.0, 0.5, 0.25};
    SystemHealthSnapshot snapshot = plenk::makeSystemHealthSnapshot(readings);
    QCOMPARE(snapshot.storageAvailableBytes, std::optional<qint64>(500'000'000'000));
    QCOMPARE(snapshot.battery, BatteryStatus::reading(40, true, true));
    QVERIFY(snapshot.loadAverages && !std::signbit((*snapshot.loadAverages)[0]));

    readings.storageTotal = 0;
    readings.storageAvailable = -5;
    readings.loadAverages = {1.0, -0.5, 1.0};
    snapshot = plenk::makeSystemHealthSnapshot(readings);
    QVERIFY(!snapshot.storageTotalBytes);
    QVERIFY(!snapshot.storageAvailableBytes);
    QVERIFY(!snapshot.loadAverages);

    // Equality counts the time of the reading; a battery's flags only count for a reading.
    const SystemHealthSnapshot first = plenk::makeSystemHealthSnapshot(allWell());
    SystemHealthReadings later = allWell();
    later.updatedAt = later.updatedAt->addSecs(15);
    QVERIFY(first != plenk::makeSystemHealthSnapshot(later));
    QVERIFY(first == plenk::makeSystemHealthSnapshot(allWell()));
    QCOMPARE((BatteryStatus {BatteryStatus::Kind::noBattery, 3, true, true}), BatteryStatus::noBattery());
}

void tst_SystemHealthRules::detailsOfTheEdgeRules()
{
    SystemHealthReadings readings = allWell();
    readings.pressure = MemoryPressure::critical;
    QCOMPARE(plenk::makeSystemHealthSnapshot(readings).detail,
        u"Memory is under heavy pressure. Closing an app you’re finished with may help your computer settle."_qs);
    // Default readings have neither values nor a time, so this is the text that goes with rule 8.
    QCOMPARE(plenk::makeSystemHealthSnapshot({}).detail,
        u"System readings aren’t available right now. Try refreshing in a moment."_qs);
}

QTEST_GUILESS_MAIN(tst_SystemHealthRules)
#include "tst_systemhealthrules.moc"
