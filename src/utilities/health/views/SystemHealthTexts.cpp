/*
 * Turns a health snapshot into the words and figures that the tiles show. Each tile function
 * handles a missing reading itself, so callers can pass a snapshot with gaps. The formatting
 * helpers below hold no state; sizes, loads and clock times follow the given locale, while
 * durations and battery levels use plain digits. For most tiles the spoken value equals the shown
 * one, and only the load tile spells out more.
 */
#include "utilities/health/views/SystemHealthTexts.h"

#include <cmath>

namespace plenk::health {

namespace {
const QString unavailableText = QStringLiteral("Unavailable");
} // namespace

TileText pressureTile(const SystemHealthSnapshot &snapshot)
{
    TileText tile;
    // There is no default branch, so a new pressure state needs its own case here; without one,
    // the tile would have an empty value and no description.
    switch (snapshot.pressure) {
    case MemoryPressure::normal:
        tile.value = QStringLiteral("Comfortable");
        tile.descriptions = {QStringLiteral("The system reports that memory is being managed comfortably.")};
        break;
    case MemoryPressure::warning:
        tile.value = QStringLiteral("A little busy");
        tile.descriptions = {QStringLiteral("Memory is getting busier. A little breathing room may help.")};
        break;
    case MemoryPressure::critical:
        tile.value = QStringLiteral("Working hard");
        tile.descriptions = {QStringLiteral("Memory is under pressure. Closing an unused app may help.")};
        break;
    case MemoryPressure::unavailable:
        tile.value = unavailableText;
        tile.descriptions = {QStringLiteral("The system isn’t sharing a memory-pressure reading right now.")};
        break;
    }
    tile.accessibleName = QStringLiteral("Memory pressure");
    tile.accessibleValue = tile.value;
    return tile;
}

// Available and total space are tested separately. With only the available figure known, the value
// is still shown and the description leaves out the total.
TileText storageTile(const SystemHealthSnapshot &snapshot, const QLocale &locale)
{
    TileText tile;
    tile.value = snapshot.storageAvailableBytes ? byteText(*snapshot.storageAvailableBytes, locale) : unavailableText;
    tile.descriptions = {snapshot.storageTotalBytes
            ? QStringLiteral("Available on your home volume, out of ") + byteText(*snapshot.storageTotalBytes, locale)
                + QStringLiteral(". May include space the system can reclaim.")
            : QStringLiteral("Free space on your home volume. Some volumes may not report this reading.")};
    tile.accessibleName = QStringLiteral("Storage available");
    tile.accessibleValue = tile.value;
    return tile;
}

TileText batteryTile(const SystemHealthSnapshot &snapshot)
{
    TileText tile;
    const BatteryStatus &battery = snapshot.battery;
    switch (battery.kind) {
    case BatteryStatus::Kind::reading:
        tile.value = QString::number(battery.percent) + u'%';
        // Charging has to be tested first. A normalised snapshot marks a charging battery as
        // plugged in too, so the opposite order would never reach the charging text.
        if (battery.isCharging)
            tile.descriptions = {QStringLiteral("Charging, with a little energy on the way.")};
        else if (battery.isPluggedIn)
            tile.descriptions = {QStringLiteral("Connected to power.")};
        else
            tile.descriptions = {QStringLiteral("Using battery power.")};
        break;
    case BatteryStatus::Kind::noBattery:
        tile.value = QStringLiteral("No battery");
        tile.descriptions = {QStringLiteral("This computer doesn’t report a built-in battery.")};
        break;
    case BatteryStatus::Kind::unavailable:
        tile.value = unavailableText;
        tile.descriptions = {QStringLiteral("Battery information isn’t available right now.")};
        break;
    }
    tile.accessibleName = QStringLiteral("Battery");
    tile.accessibleValue = tile.value;
    return tile;
}

TileText loadTile(const SystemHealthSnapshot &snapshot, const QLocale &locale)
{
    TileText tile;
    tile.accessibleName = QStringLiteral("Load averages");
    // Returns early because everything below reads the three averages.
    if (!snapshot.loadAverages) {
        tile.value = unavailableText;
        tile.descriptions = {QStringLiteral("This computer isn’t reporting its recent load averages.")};
        tile.accessibleValue = unavailableText;
        return tile;
    }
    const auto &[one, five, fifteen] = *snapshot.loadAverages;
    tile.value = loadText(one, locale);
    // The first line carries the two longer averages, since the tile's value already shows the
    // one-minute figure. The second relates them to the processor count.
    tile.descriptions = {QStringLiteral("1-minute average · 5 min: ") + loadText(five, locale)
            + QStringLiteral(" · 15 min: ") + loadText(fifteen, locale),
        QStringLiteral("Work waiting or running across ") + QString::number(snapshot.processorCount)
            + QStringLiteral(" logical processors.")};
    // The tile's value is the one-minute figure alone, so the spoken value names all three
    // periods.
    tile.accessibleValue = QStringLiteral("1 minute: ") + loadText(one, locale) + QStringLiteral(", 5 minutes: ")
        + loadText(five, locale) + QStringLiteral(", 15 minutes: ") + loadText(fifteen, locale);
    return tile;
}

TileText uptimeTile(const SystemHealthSnapshot &snapshot)
{
    TileText tile;
    if (!snapshot.uptime)
        tile.value = unavailableText;
    else if (*snapshot.uptime < 60.0)
        tile.value = QStringLiteral("Less than a minute");
    else
        tile.value = durationText(*snapshot.uptime);
    tile.descriptions = {QStringLiteral("Time awake since this computer restarted. Sleep time isn’t included.")};
    tile.accessibleName = QStringLiteral("Uptime");
    tile.accessibleValue = tile.value;
    return tile;
}

// With an English locale, 1,500,000,000 bytes reads "1.50 GB".
QString byteText(qint64 bytes, const QLocale &locale)
{
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

QString loadText(double value, const QLocale &locale)
{
    return locale.toString(value, 'f', 2);
}

QString durationText(double seconds)
{
    // These bounds must be checked before the cast below: converting NaN, infinity or a value too
    // large for qint64 is undefined. The upper bound of 1e15 seconds gives about 1.7e13 minutes,
    // well within range.
    if (!std::isfinite(seconds) || seconds < 60.0 || seconds > 1e15)
        return unavailableText;
    // Rounds down to whole minutes, so 119 seconds is still "1m". As a longer example, 191,400
    // seconds is 3,190 minutes: 2 days, 5 hours and 10 minutes, shown as "2d 5h".
    const auto minutes = static_cast<qint64>(std::floor(seconds / 60.0));
    const qint64 days = minutes / (24 * 60);
    const qint64 hours = minutes / 60 % 24;
    const qint64 rest = minutes % 60;
    const auto unit = [](qint64 count, char16_t letter) -> QString { return QString::number(count) + letter; };
    // The largest unit present, then the next one down when it is not zero.
    const auto pair = [&unit](qint64 major, char16_t majorLetter, qint64 minor, char16_t minorLetter) -> QString {
        // A zero minor unit is left out and not replaced by a smaller one: 86,700 seconds is 1
        // day, 0 hours and 5 minutes, and reads "1d".
        return minor > 0 ? unit(major, majorLetter) + u' ' + unit(minor, minorLetter) : unit(major, majorLetter);
    };
    if (days > 0)
        return pair(days, u'd', hours, u'h');
    if (hours > 0)
        return pair(hours, u'h', rest, u'm');
    return unit(rest, u'm');
}

QString updatedLine(const std::optional<QDateTime> &updatedAt, const QLocale &locale)
{
    // A time that is present but invalid counts as no reading.
    if (!updatedAt || !updatedAt->isValid())
        return QStringLiteral("Waiting for a reading");
    // Only the time of day is shown, so a reading from an earlier day looks the same as one from
    // today.
    return QStringLiteral("Updated ") + locale.toString(updatedAt->toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace plenk::health
