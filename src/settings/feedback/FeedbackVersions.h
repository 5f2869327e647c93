#pragma once

#include <QString>

namespace plenk {

// What the report says about the app and the system; read once when the feedback window's
// content is built.
struct FeedbackVersions {
    QString appVersion;
    QString build;
    QString macOS; // the system's name and version, as os-release tells it

    bool operator==(const FeedbackVersions &) const = default;

    // The running app and system.
    [[nodiscard]] static FeedbackVersions current();

    // "plenk. version: 1.2 (45)", a line feed, "System: Debian GNU/Linux 12 (bookworm)".
    [[nodiscard]] QString reportLines() const;
};

// The system's name from an os-release file: PRETTY_NAME, else NAME and VERSION_ID, unquoted,
// free of control characters and at most 100 characters; "Unknown" when neither file gives one.
// `etcPath` may be a symbolic link (it is one on Debian); `usrPath` is read when it gives nothing.
[[nodiscard]] QString readSystemName(const QString &etcPath = QStringLiteral("/etc/os-release"),
    const QString &usrPath = QStringLiteral("/usr/lib/os-release"));

} // namespace plenk
