/*
 * Reads the kernel clocks as fractional seconds and turns the boot identifier into checked
 * upper-case text; failures become nullopt, except for the wall clock.
 */
#include "platform/Clocks.h"

#include <QFile>

#include <cctype>

#include <ctime>

namespace plenk::platform {

namespace {

std::optional<double> readClock(clockid_t clock)
{
    timespec ts {};
    if (clock_gettime(clock, &ts) != 0)
        return std::nullopt;
    // 5 s and 250000000 ns become 5.25.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

std::optional<double> bootTimeSeconds()
{
    return readClock(CLOCK_BOOTTIME);
}

std::optional<double> monotonicSeconds()
{
    return readClock(CLOCK_MONOTONIC);
}

double realTimeSeconds()
{
    // A failed read comes back as 0.0, since the return type has no empty value.
    return readClock(CLOCK_REALTIME).value_or(0.0);
}

std::optional<QString> parseBootId(const QByteArray &text)
{
    QByteArray trimmed = text;
    if (trimmed.endsWith('\n'))
        trimmed.chop(1);
    if (trimmed.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed.at(i);
        // Dashes sit at these four offsets (groups of 8-4-4-4-12); the other 32 characters must be
        // hex digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QString::fromLatin1(trimmed).toUpper();
}

std::optional<QString> bootSessionId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // 64 bytes leave room beyond the 37 accepted, so overlong text reaches the length check and is
    // refused.
    return parseBootId(file.read(64));
}

} // namespace plenk::platform
