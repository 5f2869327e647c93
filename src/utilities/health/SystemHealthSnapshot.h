#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace plenk {

// One reading of the computer's health with the headline and sentence chosen for it.
struct SystemHealthSnapshot {
    enum class MemoryPressure { normal, warning, critical, unavailable };

    // The built-in battery: a reading, none, or a state that could not be read.
    struct BatteryStatus {
        enum class Kind { reading, noBattery, unavailable };
        Kind kind = Kind::unavailable;
        qint64 percent = 0;
        bool isCharging = false;
        bool isPluggedIn = false;

        [[nodiscard]] static BatteryStatus reading(qint64 percent, bool isCharging, bool isPluggedIn)
        {
            return {Kind::reading, percent, isCharging, isPluggedIn};
        }
        [[nodiscard]] static BatteryStatus noBattery() { return {Kind::noBattery}; }
        [[nodiscard]] static BatteryStatus unavailable() { return {Kind::unavailable}; }
        [[nodiscard]] bool isReading() const { return kind == Kind::reading; }

        // The level and flags only count for a reading.
        friend bool operator==(const BatteryStatus &a, const BatteryStatus &b)
        {
            if (a.kind != b.kind)
                return false;
            return a.kind != Kind::reading
                || (a.percent == b.percent && a.isCharging == b.isCharging && a.isPluggedIn == b.isPluggedIn);
        }
    };

    using LoadAverages = std::array<double, 3>; // 1, 5 and 15 minutes

    QString title;
    QString detail;
    bool isLive = false;
    MemoryPressure pressure = MemoryPressure::unavailable;
    std::optional<qint64> storageAvailableBytes;
    std::optional<qint64> storageTotalBytes; // only when above 0
    BatteryStatus battery;
    std::optional<LoadAverages> loadAverages;
    qint64 processorCount = 0;
    std::optional<double> uptime; // seconds awake since start-up, sleep not counted
    std::optional<QDateTime> updatedAt;

    // Every field counts, the time of the reading too.
    friend bool operator==(const SystemHealthSnapshot &, const SystemHealthSnapshot &) = default;
};

using MemoryPressure = SystemHealthSnapshot::MemoryPressure;
using BatteryStatus = SystemHealthSnapshot::BatteryStatus;

// The readings as taken, before normalisation and wording.
struct SystemHealthReadings {
    std::optional<qint64> storageAvailable;
    std::optional<qint64> storageTotal;
    std::optional<SystemHealthSnapshot::LoadAverages> loadAverages;
    MemoryPressure pressure = MemoryPressure::unavailable;
    BatteryStatus battery;
    qint64 processorCount = 0;
    std::optional<double> uptime;
    std::optional<QDateTime> updatedAt;
};

// Normalises the readings (storage clamped to a positive total, battery levels within 0...100,
// charging counted as plugged in), then picks the title and detail by the first of the eight
// rules that holds and sets isLive.
[[nodiscard]] SystemHealthSnapshot makeSystemHealthSnapshot(const SystemHealthReadings &readings);

// Storage below either bound is low: an absolute floor and a share of the volume.
inline constexpr qint64 lowStorageBytes = 5'000'000'000;
inline constexpr double lowStorageRatio = 0.05;
// A battery at or below this level, off the mains, is low.
inline constexpr qint64 lowBatteryPercent = 15;

} // namespace plenk
