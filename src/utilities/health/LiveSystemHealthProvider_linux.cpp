#include "utilities/health/LiveSystemHealthProvider.h"

#include "platform/Clocks.h"

#include <QDir>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plenk {

namespace health {

namespace {

// Pressure stall information: the share of the last ten seconds in which at least one task
// ("some") or every runnable task ("full") waited for memory. A tenth of the time with someone
// waiting is "warning"; a tenth of the time with everyone waiting is "critical".
constexpr double psiWarningSomePercent = 10.0;
constexpr double psiCriticalFullPercent = 10.0;
// Without pressure stall information: less than a fifth of the memory available is "warning",
// less than a tenth "critical".
constexpr double meminfoWarningShare = 0.20;
constexpr double meminfoCriticalShare = 0.10;

// The avg10 figure of the pressure file's line `kind`: absent when there is no such line,
// nullopt inside when the line is malformed.
std::optional<std::optional<double>> psiAverage10(const QByteArray &text, const QByteArray &kind)
{
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.first() != kind)
            continue;
        for (const QByteArray &field : fields) {
            if (!field.startsWith("avg10="))
                continue;
            bool ok = false;
            const double value = field.mid(6).toDouble(&ok);
            if (!ok || !std::isfinite(value) || value < 0.0 || value > 100.0)
                break;
            return std::optional(value);
        }
        return std::optional<double>();
    }
    return std::nullopt;
}

std::optional<qint64> meminfoKilobytes(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(QByteArray(key + ':')))
            continue;
        QByteArray value = line.mid(key.size() + 1).trimmed();
        if (value.endsWith(" kB"))
            value.chop(3);
        bool ok = false;
        const qint64 kilobytes = value.trimmed().toLongLong(&ok);
        return ok && kilobytes >= 0 ? std::optional(kilobytes) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> readAttribute(const QString &entry, const char *name)
{
    auto text = readKernelFile(entry + u'/' + QLatin1String(name));
    if (!text)
        return std::nullopt;
    *text = text->trimmed();
    if (text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> readNumber(const QString &entry, const char *name)
{
    const auto text = readAttribute(entry, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// now/full as a whole percent, halves away from zero; none when the pair is missing or
// inconsistent.
std::optional<qint64> percentFromPair(const QString &entry, const char *now, const char *full)
{
    const auto current = readNumber(entry, now);
    const auto maximum = readNumber(entry, full);
    if (!current || !maximum || *maximum <= 0 || *current < 0 || *current > *maximum)
        return std::nullopt;
    return std::llround(static_cast<double>(*current) / static_cast<double>(*maximum) * 100.0);
}

BatteryStatus decide(const QString &battery, bool anotherSupplyOnline)
{
    const auto status = readAttribute(battery, "status");
    if (!status)
        return BatteryStatus::unavailable();
    auto percent = percentFromPair(battery, "energy_now", "energy_full");
    if (!percent)
        percent = percentFromPair(battery, "charge_now", "charge_full");
    if (!percent)
        percent = readNumber(battery, "capacity");
    if (!percent || *percent < 0 || *percent > 100)
        return BatteryStatus::unavailable();
    const bool charging = *status == "Charging";
    const bool plugged = charging || *status == "Full" || *status == "Not charging" || anotherSupplyOnline;
    return BatteryStatus::reading(*percent, charging, plugged);
}

} // namespace

std::optional<QByteArray> readKernelFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[kernelFileLimit + 1];
    bool failed = false;
    // One byte past the limit tells a full file from a longer one.
    while (bytes.size() <= kernelFileLimit) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            failed = true;
            break;
        }
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    ::close(fd);
    if (failed || bytes.size() > kernelFileLimit)
        return std::nullopt;
    return bytes;
}

MemoryPressure pressureFromPsi(const QByteArray &text)
{
    const auto some = psiAverage10(text, "some");
    const auto full = psiAverage10(text, "full"); // older kernels may leave it out
    if (!some || !*some || (full && !*full))
        return MemoryPressure::unavailable;
    if (full && **full >= psiCriticalFullPercent)
        return MemoryPressure::critical;
    return **some >= psiWarningSomePercent ? MemoryPressure::warning : MemoryPressure::normal;
}

MemoryPressure pressureFromMeminfo(const QByteArray &text)
{
    const auto available = meminfoKilobytes(text, "MemAvailable");
    const auto total = meminfoKilobytes(text, "MemTotal");
    if (!available || !total || *total <= 0)
        return MemoryPressure::unavailable;
    const double share = static_cast<double>(*available) / static_cast<double>(*total);
    if (share < meminfoCriticalShare)
        return MemoryPressure::critical;
    return share < meminfoWarningShare ? MemoryPressure::warning : MemoryPressure::normal;
}

MemoryPressure readMemoryPressure(const QString &procRoot)
{
    // A kernel without pressure stall information (or with it switched off) refuses the file.
    if (const auto psi = readKernelFile(procRoot + QStringLiteral("/pressure/memory"))) {
        if (const MemoryPressure pressure = pressureFromPsi(*psi); pressure != MemoryPressure::unavailable)
            return pressure;
    }
    if (const auto meminfo = readKernelFile(procRoot + QStringLiteral("/meminfo")))
        return pressureFromMeminfo(*meminfo);
    return MemoryPressure::unavailable;
}

BatteryStatus readBattery(const QString &sysRoot)
{
    const QDir supplies(sysRoot + QStringLiteral("/class/power_supply"));
    if (!supplies.exists())
        return BatteryStatus::unavailable();
    // The entries are links into the device tree; reading through them follows them.
    const QStringList names
        = supplies.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    std::optional<QString> battery;
    bool unreadable = false;
    for (const QString &name : names) {
        const QString entry = supplies.filePath(name);
        const auto type = readAttribute(entry, "type");
        if (!type) {
            unreadable = true;
            continue;
        }
        // A mouse's or a headset's battery has the scope "Device": it says nothing about this computer.
        if (*type != "Battery" || readAttribute(entry, "scope") == "Device")
            continue;
        battery = entry;
        break;
    }
    if (!battery)
        return unreadable ? BatteryStatus::unavailable() : BatteryStatus::noBattery();

    bool anotherOnline = false;
    for (const QString &name : names) {
        const QString entry = supplies.filePath(name);
        if (entry != *battery && readAttribute(entry, "online") == "1") {
            anotherOnline = true;
            break;
        }
    }
    return decide(*battery, anotherOnline);
}

Storage readStorage(const QString &folder)
{
    struct statvfs info { };
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    const auto bytes = [&info](unsigned long long blocks) -> std::optional<qint64> {
        qint64 result = 0;
        if (__builtin_mul_overflow(blocks, static_cast<unsigned long long>(info.f_frsize), &result))
            return std::nullopt;
        return result;
    };
    return {bytes(info.f_bavail), bytes(info.f_blocks)};
}

} // namespace health

SystemHealthReadings LiveSystemHealthProvider::readings() const
{
    SystemHealthReadings readings;
    const health::Storage storage = health::readStorage(m_roots.home.isEmpty() ? QDir::homePath() : m_roots.home);
    readings.storageAvailable = storage.available;
    readings.storageTotal = storage.total;

    SystemHealthSnapshot::LoadAverages load {};
    if (::getloadavg(load.data(), 3) == 3)
        readings.loadAverages = load;

    readings.pressure = health::readMemoryPressure(m_roots.proc);
    readings.battery = health::readBattery(m_roots.sys);
    readings.processorCount = std::max<long>(::sysconf(_SC_NPROCESSORS_ONLN), 0);
    readings.uptime = platform::monotonicSeconds();
    readings.updatedAt = QDateTime::currentDateTimeUtc();
    return readings;
}

SystemHealthSnapshot LiveSystemHealthProvider::snapshot()
{
    return makeSystemHealthSnapshot(readings());
}

} // namespace plenk
