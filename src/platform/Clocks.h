#pragma once

#include <QString>

#include <optional>

namespace plenk::platform {

// Seconds on CLOCK_BOOTTIME: monotonic and, unlike CLOCK_MONOTONIC, counting time spent in
// suspend. nullopt when the clock cannot be read.
[[nodiscard]] std::optional<double> bootTimeSeconds();
// Seconds on CLOCK_MONOTONIC (time awake, without suspend).
[[nodiscard]] std::optional<double> monotonicSeconds();
// Unix seconds on CLOCK_REALTIME.
[[nodiscard]] double realTimeSeconds();

// The current boot session's identifier from /proc/sys/kernel/random/boot_id as canonical
// upper-case UUID text, or nullopt when it cannot be read or is malformed.
[[nodiscard]] std::optional<QString> bootSessionId();
// Validates boot_id text: one 36-character UUID, an optional trailing newline, no braces.
[[nodiscard]] std::optional<QString> parseBootId(const QByteArray &text);

} // namespace plenk::platform
