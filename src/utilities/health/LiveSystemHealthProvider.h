#pragma once

#include "utilities/health/SystemHealthProviding.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace plenk {

// Reads the computer's health from the kernel: storage of the home folder (statvfs), load
// averages, online processors, time awake (CLOCK_MONOTONIC), memory pressure from /proc and the
// battery from /sys. The roots are injectable so that tests can hand fixture trees.
class LiveSystemHealthProvider final : public SystemHealthProviding {
public:
    struct Roots {
        QString proc = QStringLiteral("/proc");
        QString sys = QStringLiteral("/sys");
        QString home; // empty: the user's home folder
    };

    LiveSystemHealthProvider() = default;
    explicit LiveSystemHealthProvider(Roots roots)
        : m_roots(std::move(roots))
    {
    }

    [[nodiscard]] SystemHealthSnapshot snapshot() override;
    // The raw readings, in the order they are taken.
    [[nodiscard]] SystemHealthReadings readings() const;

private:
    Roots m_roots;
};

namespace health {

// Files under /proc and /sys report a size of 0 or 4096 whatever they hold, so they are read
// here rather than by size: at most this many bytes.
inline constexpr qint64 kernelFileLimit = 4096;

// Reads a kernel file (opened close-on-exec and non-blocking, so a FIFO cannot hang us). A file
// that cannot be read, or that is longer than kernelFileLimit, is absent: never cut short.
[[nodiscard]] std::optional<QByteArray> readKernelFile(const QString &path);

// Memory pressure from <proc>/pressure/memory, else from MemAvailable/MemTotal of <proc>/meminfo.
[[nodiscard]] MemoryPressure readMemoryPressure(const QString &procRoot);
// The levels from the pressure file's text; unavailable when it is malformed.
[[nodiscard]] MemoryPressure pressureFromPsi(const QByteArray &text);
// The levels from /proc/meminfo's text; unavailable when a value is missing or the total is 0.
[[nodiscard]] MemoryPressure pressureFromMeminfo(const QByteArray &text);

// The built-in battery from <sys>/class/power_supply.
[[nodiscard]] BatteryStatus readBattery(const QString &sysRoot);

struct Storage {
    std::optional<qint64> available;
    std::optional<qint64> total;
};
[[nodiscard]] Storage readStorage(const QString &folder);

} // namespace health

} // namespace plenk
