/*
 * Checks the readers of memory pressure, batteries, storage and kernel files, and then the
 * provider that joins them, mostly against small proc and sys trees written into temporary
 * folders. The readers take their root folder as an argument, so the battery and memory state of
 * the machine running the tests does not matter to the tables. Pressure and battery are
 * table-driven: Qt Test runs the method ending in _data first, then the method of the same name
 * once per row, which builds the tree and compares the result. Storage, uptime and processor count
 * are real figures, so only their presence and range are checked.
 */
#include "utilities/health/LiveSystemHealthProvider.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using plenk::BatteryStatus;
using plenk::MemoryPressure;
namespace health = plenk::health;

namespace {

// One entry of class/power_supply: a link into devices/ holding the attribute files, or a
// link to nothing.
struct Supply {
    QString name;
    QMap<QString, QString> files;
    bool broken = false;
};
using Supplies = QList<Supply>;

// Makes the parent folders first, since QFile creates only the file itself. A short or failed
// write gives a count other than the size and so returns false; an empty array leaves an empty
// file and returns true.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lays the tree out as sysfs does, with the class folder holding only links and the attributes
// lying under devices. QVERIFY leaves the function it stands in with a plain return, so this
// helper has to return void.
void buildSupplies(const QString &sys, const Supplies &supplies)
{
    // Made even for an empty list: a class folder without entries means no battery, while a
    // missing one means the state is unavailable.
    QDir().mkpath(sys + u"/class/power_supply"_qs);
    for (const Supply &supply : supplies) {
        const QString device = sys + u"/devices/"_qs + supply.name;
        if (!supply.broken) {
            QDir().mkpath(device);
            // Every value gets a trailing newline, as in sysfs, so a reader has to strip it before
            // it compares a status or parses a number.
            for (auto it = supply.files.cbegin(); it != supply.files.cend(); ++it)
                QVERIFY(writeFile(device + u'/' + it.key(), it.value().toUtf8() + '\n'));
        }
        // A relative target is resolved from the folder of the link, so two steps up from
        // class/power_supply lead back to the root of the tree. A broken supply gets the same
        // link, but its device folder was never made, so the link dangles.
        QVERIFY(QFile::link(u"../../devices/"_qs + supply.name, sys + u"/class/power_supply/"_qs + supply.name));
    }
}

// The given files are inserted last and replace equal keys, so a caller could also override the
// type.
Supply batteryEntry(const QString &name, const QMap<QString, QString> &files)
{
    QMap<QString, QString> all {{u"type"_qs, u"Battery"_qs}};
    all.insert(files);
    return {name, all};
}

Supply mains(bool online)
{
    return {u"AC"_qs, {{u"type"_qs, u"Mains"_qs}, {u"online"_qs, online ? u"1"_qs : u"0"_qs}}};
}

// Both avg10 figures, 0.52 and 0.00, lie well under the limit of 10 that the rows below probe.
const QByteArray psiNormal = "some avg10=0.52 avg60=0.30 avg300=0.10 total=123\n"
                             "full avg10=0.00 avg60=0.00 avg300=0.00 total=45\n";

} // namespace

// Table columns and QFETCH carry values through Qt's meta-type system, so custom column types are
// declared here, outside any namespace.
Q_DECLARE_METATYPE(Supplies)
Q_DECLARE_METATYPE(BatteryStatus)
Q_DECLARE_METATYPE(MemoryPressure)

class tst_LiveSystemHealthProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressure_data();
    void pressure();
    void battery_data();
    void battery();
    void kernelFilesAreBounded();
    void storage();
    void wholeReadingFromFixtureRoots();
};

// The rows fix the limits. In the pressure file a "some" avg10 of 10 or more is a warning and a
// "full" avg10 of 10 or more is critical. Meminfo is consulted when that file is absent or
// unusable: available memory under 20 % of the total is a warning, under 10 % critical.
void tst_LiveSystemHealthProvider::pressure_data()
{
    QTest::addColumn<QByteArray>("psi"); // null: no file
    QTest::addColumn<QByteArray>("meminfo"); // null: no file
    QTest::addColumn<MemoryPressure>("expected");
    // A default-constructed QByteArray is null, which the test tells apart from an empty one.
    const QByteArray none;
    const auto psi = [](const char *some, const char *full) -> QByteArray {
        return QByteArray("some avg10=") + some + " avg60=1.00 avg300=1.00 total=9\nfull avg10=" + full
            + " avg60=0.00 avg300=0.00 total=1\n";
    };
    // With a total of 1000000 kB, 199999 available is 19.9999 %. MemFree stays at 0.1 %, so a
    // reader that took it for the available memory would fail the rows that expect normal.
    const auto meminfo = [](int available) -> QByteArray {
        return QByteArray("MemTotal:        1000000 kB\nMemFree:          1000 kB\nMemAvailable:   ")
            + QByteArray::number(available) + " kB\n";
    };
    QTest::newRow("psi normal") << psiNormal << none << MemoryPressure::normal;
    QTest::newRow("psi just under warning") << psi("9.99", "0.00") << none << MemoryPressure::normal;
    QTest::newRow("psi warning") << psi("10.00", "9.99") << none << MemoryPressure::warning;
    QTest::newRow("psi critical") << psi("60.00", "10.00") << none << MemoryPressure::critical;
    // A missing "full" line does not spoil the file: 12.00 on the "some" line is enough for a
    // warning.
    QTest::newRow("psi without a full line")
        << QByteArray("some avg10=12.00 avg60=0 avg300=0 total=0\n") << none << MemoryPressure::warning;
    QTest::newRow("psi malformed, no meminfo")
        << QByteArray("some avg10=lots\n") << none << MemoryPressure::unavailable;
    QTest::newRow("psi malformed falls back") << QByteArray("garbage") << meminfo(500000) << MemoryPressure::normal;
    QTest::newRow("psi out of range falls back") << psi("120.0", "0.00") << meminfo(150000) << MemoryPressure::warning;
    QTest::newRow("meminfo 20 %") << none << meminfo(200000) << MemoryPressure::normal;
    QTest::newRow("meminfo just under 20 %") << none << meminfo(199999) << MemoryPressure::warning;
    QTest::newRow("meminfo under 10 %") << none << meminfo(99999) << MemoryPressure::critical;
    QTest::newRow("meminfo without MemAvailable")
        << none << QByteArray("MemTotal: 1000 kB\n") << MemoryPressure::unavailable;
    // A total of 0 leaves no share to work out, so the answer is unavailable, not critical.
    QTest::newRow("meminfo total 0") << none << QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n")
                                     << MemoryPressure::unavailable;
    QTest::newRow("neither file") << none << none << MemoryPressure::unavailable;
}

void tst_LiveSystemHealthProvider::pressure()
{
    QFETCH(QByteArray, psi);
    QFETCH(QByteArray, meminfo);
    QFETCH(MemoryPressure, expected);
    QTemporaryDir proc;
    if (!psi.isNull())
        QVERIFY(writeFile(proc.filePath(u"pressure/memory"_qs), psi));
    if (!meminfo.isNull())
        QVERIFY(writeFile(proc.filePath(u"meminfo"_qs), meminfo));
    QCOMPARE(health::readMemoryPressure(proc.path()), expected);
}

// The arguments of BatteryStatus::reading are the percentage, whether it is charging and whether
// it is plugged in.
void tst_LiveSystemHealthProvider::battery_data()
{
    QTest::addColumn<Supplies>("supplies");
    QTest::addColumn<BatteryStatus>("expected");
    const auto discharging = [](const char *capacity) {
        return QMap<QString, QString> {
            {u"status"_qs, u"Discharging"_qs}, {u"capacity"_qs, QString::fromLatin1(capacity)}};
    };
    QTest::newRow("15 % discharging, mains offline") << Supplies {mains(false),
        batteryEntry(u"BAT0"_qs, discharging("15"))} << BatteryStatus::reading(15, false, false);
    // Differs from the row above only in the mains entry: an online supply makes the battery
    // plugged in even while its status says Discharging.
    QTest::newRow("discharging, mains online") << Supplies {mains(true), batteryEntry(u"BAT0"_qs, discharging("15"))}
                                               << BatteryStatus::reading(15, false, true);
    // 1010 of 2000 is 50.5 %. The capacity of 7 is there to show that the energy pair is preferred
    // to it. There is no mains entry, so plugged in follows from the status Charging alone.
    QTest::newRow("charging from the energy pair") << Supplies {batteryEntry(u"BAT0"_qs,
        {{u"status"_qs, u"Charging"_qs}, {u"energy_now"_qs, u"1010"_qs}, {u"energy_full"_qs, u"2000"_qs},
            {u"capacity"_qs, u"7"_qs}})} << BatteryStatus::reading(51, true, true); // 50.5 rounds away from zero
    QTest::newRow("charge pair, full") << Supplies {batteryEntry(
        u"BAT1"_qs, {{u"status"_qs, u"Full"_qs}, {u"charge_now"_qs, u"3000"_qs}, {u"charge_full"_qs, u"3000"_qs}})}
                                       << BatteryStatus::reading(100, false, true);
    QTest::newRow("not charging counts as plugged in")
        << Supplies {batteryEntry(u"BAT0"_qs, {{u"status"_qs, u"Not charging"_qs}, {u"capacity"_qs, u"80"_qs}})}
        << BatteryStatus::reading(80, false, true);
    // A supply with the scope Device powers a peripheral, not the computer, so its 5 % must not
    // appear and the result is that of a machine without a battery.
    QTest::newRow("device battery ignored") << Supplies {batteryEntry(u"hidpp_battery_0"_qs,
        {{u"scope"_qs, u"Device"_qs}, {u"status"_qs, u"Discharging"_qs}, {u"capacity"_qs, u"5"_qs}})}
                                            << BatteryStatus::noBattery();
    QTest::newRow("no entries") << Supplies {} << BatteryStatus::noBattery();
    QTest::newRow("mains only") << Supplies {mains(true)} << BatteryStatus::noBattery();
    // The dangling entry has a name that sorts before BAT0; failing to read it must not end the
    // search.
    QTest::newRow("unreadable entry before a good battery") << Supplies {Supply {u"AAA"_qs, {}, true},
        batteryEntry(u"BAT0"_qs, discharging("64"))} << BatteryStatus::reading(64, false, false);
    // BBB exists but has no type file. When entries are there and none can be identified, the
    // reader may not claim that there is no battery.
    QTest::newRow("only unreadable entries")
        << Supplies {Supply {u"AAA"_qs, {}, true}, Supply {u"BBB"_qs, {{u"online"_qs, u"1"_qs}}}}
        << BatteryStatus::unavailable();
    QTest::newRow("battery without a status")
        << Supplies {batteryEntry(u"BAT0"_qs, {{u"capacity"_qs, u"50"_qs}})} << BatteryStatus::unavailable();
    // A percentage outside the range is rejected, not cut down to 100.
    QTest::newRow("capacity above 100") << Supplies {batteryEntry(u"BAT0"_qs, discharging("101"))}
                                        << BatteryStatus::unavailable();
    QTest::newRow("no level at all") << Supplies {batteryEntry(u"BAT0"_qs, {{u"status"_qs, u"Discharging"_qs}})}
                                     << BatteryStatus::unavailable();
}

void tst_LiveSystemHealthProvider::battery()
{
    QFETCH(Supplies, supplies);
    QFETCH(BatteryStatus, expected);
    QTemporaryDir sys;
    buildSupplies(sys.path(), supplies);
    const BatteryStatus actual = health::readBattery(sys.path());
    QCOMPARE(actual.kind, expected.kind);
    QCOMPARE(actual, expected);
    QTemporaryDir empty;
    QCOMPARE(health::readBattery(empty.path()), BatteryStatus::unavailable()); // no power_supply class
}

// A file of exactly the limit comes back whole. One byte more gives nothing at all instead of a
// shortened text, so a caller never parses half a file.
void tst_LiveSystemHealthProvider::kernelFilesAreBounded()
{
    QTemporaryDir dir;
    const QByteArray full(health::kernelFileLimit, 'x');
    QVERIFY(writeFile(dir.filePath(u"full"_qs), full));
    QVERIFY(writeFile(dir.filePath(u"longer"_qs), full + 'x'));
    QCOMPARE(health::readKernelFile(dir.filePath(u"full"_qs)), std::optional(full));
    QCOMPARE(health::readKernelFile(dir.filePath(u"longer"_qs)), std::nullopt);
    QCOMPARE(health::readKernelFile(dir.filePath(u"missing"_qs)), std::nullopt);
    QCOMPARE(health::readKernelFile(dir.path()), std::nullopt); // a folder cannot be read
    // The real files report a size of 0 and are still read.
    QVERIFY(health::readKernelFile(u"/proc/self/stat"_qs).value_or(QByteArray()).size() > 0);
}

// The free space of the real disk is unknown here, so the test asks only for presence and sign.
// The first check must stay ahead of the second, which dereferences both values. For a missing
// path both stay empty instead of becoming 0.
void tst_LiveSystemHealthProvider::storage()
{
    QTemporaryDir dir;
    const health::Storage storage = health::readStorage(dir.path());
    QVERIFY(storage.available && storage.total);
    QVERIFY(*storage.total > 0 && *storage.available >= 0);
    const health::Storage missing = health::readStorage(dir.filePath(u"missing"_qs));
    QVERIFY(!missing.available && !missing.total);
}

void tst_LiveSystemHealthProvider::wholeReadingFromFixtureRoots()
{
    QTemporaryDir proc;
    QTemporaryDir sys;
    QTemporaryDir home;
    QVERIFY(writeFile(proc.filePath(u"pressure/memory"_qs), psiNormal));
    // Charging at 42 % with the mains online should come out as reading(42, true, true).
    buildSupplies(sys.path(),
        {mains(true), batteryEntry(u"BAT0"_qs, {{u"status"_qs, u"Charging"_qs}, {u"capacity"_qs, u"42"_qs}})});
    plenk::LiveSystemHealthProvider provider({proc.path(), sys.path(), home.path()});
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const plenk::SystemHealthSnapshot snapshot = provider.snapshot();
    QCOMPARE(snapshot.pressure, MemoryPressure::normal);
    QCOMPARE(snapshot.battery, BatteryStatus::reading(42, true, true));
    QVERIFY(snapshot.storageTotalBytes);
    QVERIFY(snapshot.processorCount > 0);
    // The proc fixture holds only the pressure file, so uptime, like the processor count, has to
    // come from the running system.
    QVERIFY(snapshot.uptime && *snapshot.uptime > 0.0);
    QVERIFY(snapshot.updatedAt && *snapshot.updatedAt >= before);
    QVERIFY(snapshot.isLive);
}

// Guiless, so the test needs no display. A class with Q_OBJECT defined in a .cpp file also needs
// the moc include that follows.
QTEST_GUILESS_MAIN(tst_LiveSystemHealthProvider)
#include "tst_livesystemhealthprovider.moc"
