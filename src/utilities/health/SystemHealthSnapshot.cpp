/*
 * Turns raw health readings into a snapshot that is ready to show. Readings are checked first: a
 * value out of range is dropped or clamped, and the others stay usable. Title and detail are then
 * chosen from the cleaned snapshot rather than the raw input, so words and figures agree. The
 * wording tests run in a fixed order and stop at the first match, so one message is given even
 * when several conditions hold.
 */
#include "utilities/health/SystemHealthSnapshot.h"

#include <algorithm>
#include <cmath>

namespace plenk {

namespace {

struct Wording {
    const char16_t *title;
    const char16_t *detail;
};

constexpr Wording memoryWarning {u"Your computer could use a little room.",
    u"Memory is working harder than usual. Finishing a few things may give it a little breathing room."};
constexpr Wording memoryCritical {u"A little breathing room would help.",
    u"Memory is under heavy pressure. Closing an app you’re finished with may help your computer settle."};
constexpr Wording storageLow {u"A little more storage space would help.",
    u"Storage is getting a little full. There’s room to take a look whenever you’re ready."};
constexpr Wording batteryLow {
    u"A little power would be welcome.", u"Your battery is getting low. A charger nearby would make a cozy companion."};
constexpr Wording busy {
    u"Your computer is keeping busy.", u"There’s a little more work in progress. Give things a moment to settle."};
constexpr Wording allWell {
    u"Everything’s ticking along nicely.", u"Your computer has a little room to breathe. Settle in."};
constexpr Wording partial {u"A little check-in for your computer.",
    u"Some readings aren’t available right now. The available details are ready in System."};
constexpr Wording waiting {
    u"Waiting for a little check-in.", u"System readings aren’t available right now. Try refreshing in a moment."};

// Rule 7's test, also behind isLive: any reading except the processor count.
bool someReadingIsPresent(const SystemHealthSnapshot &s)
{
    return s.pressure != MemoryPressure::unavailable || s.storageAvailableBytes || s.storageTotalBytes || s.loadAverages
        || s.uptime || s.battery.kind != BatteryStatus::Kind::unavailable;
}

// With memory at warning and the battery at 10 percent, the memory wording wins because it is
// tested first. An absent reading skips its own test and can't raise a warning.
Wording wordingFor(const SystemHealthSnapshot &s)
{
    if (s.pressure == MemoryPressure::warning)
        return memoryWarning;
    if (s.pressure == MemoryPressure::critical)
        return memoryCritical;
    if (s.storageAvailableBytes) {
        const qint64 available = *s.storageAvailableBytes;
        // The total is above 0 whenever it is set, so the division holds. With 40 GB free of 1 TB
        // the 5 GB floor is met, but 0.04 is under 0.05, so storage is low.
        const bool belowRatio = s.storageTotalBytes
            && static_cast<double>(available) / static_cast<double>(*s.storageTotalBytes) < lowStorageRatio;
        if (available < lowStorageBytes || belowRatio)
            return storageLow;
    }
    if (s.battery.isReading() && s.battery.percent <= lowBatteryPercent && !s.battery.isPluggedIn)
        return batteryLow;
    // With 8 processors the one-minute load must exceed 16.0; exactly 16.0 is not busy. A count of
    // 0 switches the test off.
    if (s.loadAverages && s.processorCount > 0 && (*s.loadAverages)[0] > 2.0 * static_cast<double>(s.processorCount))
        return busy;
    // The reassuring text needs every reading. A computer known to have no battery still
    // qualifies; an unreadable battery does not.
    if (s.pressure == MemoryPressure::normal && s.storageAvailableBytes && s.storageTotalBytes
        && s.battery.kind != BatteryStatus::Kind::unavailable && s.loadAverages && s.processorCount > 0 && s.uptime)
        return allWell;
    return someReadingIsPresent(s) ? partial : waiting;
}

} // namespace

SystemHealthSnapshot makeSystemHealthSnapshot(const SystemHealthReadings &readings)
{
    SystemHealthSnapshot s;
    s.pressure = readings.pressure;
    // The total must be settled first, since the available figure is clamped to it.
    if (readings.storageTotal && *readings.storageTotal > 0)
        s.storageTotalBytes = readings.storageTotal;
    if (readings.storageAvailable && *readings.storageAvailable >= 0) {
        s.storageAvailableBytes = s.storageTotalBytes ? std::min(*readings.storageAvailable, *s.storageTotalBytes)
                                                      : *readings.storageAvailable;
    }
    s.battery = readings.battery;
    if (s.battery.isReading()) {
        // A level such as 101 discards the whole battery reading, flags included, instead of being
        // clamped.
        if (s.battery.percent < 0 || s.battery.percent > 100)
            s.battery = BatteryStatus::unavailable();
        else
            s.battery.isPluggedIn = s.battery.isPluggedIn || s.battery.isCharging;
    }
    // One negative or non-finite average drops all three.
    if (readings.loadAverages
        && std::ranges::all_of(*readings.loadAverages, [](double v) { return std::isfinite(v) && v >= 0.0; })) {
        s.loadAverages = readings.loadAverages;
        for (double &v : *s.loadAverages)
            v += 0.0; // minus zero reads as zero
    }
    s.processorCount = std::max<qint64>(readings.processorCount, 0);
    if (readings.uptime && std::isfinite(*readings.uptime) && *readings.uptime >= 0.0)
        s.uptime = readings.uptime;
    s.updatedAt = readings.updatedAt;

    const Wording wording = wordingFor(s);
    s.title = QString::fromUtf16(wording.title);
    s.detail = QString::fromUtf16(wording.detail);
    s.isLive = someReadingIsPresent(s) && s.updatedAt.has_value();
    return s;
}

} // namespace plenk
