#pragma once

#include "utilities/health/SystemHealthSnapshot.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace plenk::health {

// What one reading tile of the System screen shows and says.
struct TileText {
    QString value;
    QStringList descriptions; // one or two
    QString accessibleName;
    QString accessibleValue;
};

[[nodiscard]] TileText pressureTile(const SystemHealthSnapshot &snapshot);
[[nodiscard]] TileText storageTile(const SystemHealthSnapshot &snapshot, const QLocale &locale = {});
[[nodiscard]] TileText batteryTile(const SystemHealthSnapshot &snapshot);
[[nodiscard]] TileText loadTile(const SystemHealthSnapshot &snapshot, const QLocale &locale = {});
[[nodiscard]] TileText uptimeTile(const SystemHealthSnapshot &snapshot);

// Byte counts in decimal units (1 kB = 1,000 bytes).
[[nodiscard]] QString byteText(qint64 bytes, const QLocale &locale = {});
// A load average with exactly two fraction digits in the locale's separators.
[[nodiscard]] QString loadText(double value, const QLocale &locale = {});
// At most two of days, hours and minutes ("2d 5h", "3h 12m", "7m"), whole units only.
[[nodiscard]] QString durationText(double seconds);
// "Waiting for a reading", or "Updated " and the reading's local time in the locale's short style.
[[nodiscard]] QString updatedLine(const std::optional<QDateTime> &updatedAt, const QLocale &locale = {});

} // namespace plenk::health
