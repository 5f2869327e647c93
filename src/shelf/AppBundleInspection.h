#pragma once

#include "shelf/PersonalShelfApp.h"

#include <QList>
#include <QString>

#include <expected>

namespace plenk {

// The largest desktop entry we read.
inline constexpr qint64 desktopEntrySizeLimit = 1'048'576;

// An XDG applications folder, as the environment names it and with every link resolved.
struct ApplicationsFolder {
    QString written;
    QString resolved;
};

// "$XDG_DATA_HOME/applications" then each of "$XDG_DATA_DIRS/applications", in precedence order,
// read from the environment on each call; folders that do not resolve are left out.
[[nodiscard]] QList<ApplicationsFolder> applicationsFolders();

// Checks a chosen desktop entry. Only entries inside the applications folders are accepted: an
// entry is a command line, and one picked from anywhere would bypass the desktop's trust check.
// A final link is accepted when the link itself lies in a folder (packaged exports are links);
// a path through a linked folder inside them is not. Fails with invalidApp, unsupportedApp,
// missing or needsAccess. Keeps no state; any thread.
[[nodiscard]] std::expected<AppBundleInspection, PersonalShelfError> inspectAppBundle(const QString &path);

// The entry whose desktop-file id is `desktopId` (without regard to case) in the first folder
// that has one, as a path under that folder's resolved form; empty when none has it.
[[nodiscard]] QString findDesktopEntry(const QString &desktopId);

// Starts the application of the entry at `path` (checked before) with GIO, without Plenk's own
// PLENK_* variables in its environment. Main thread; false when the system refused.
[[nodiscard]] bool launchDesktopEntry(const QString &path);

// The entry's icon drawn at 64 pixels as PNG bytes, or empty when the theme has none. Main
// thread (it draws through the desktop's icon theme).
[[nodiscard]] QByteArray appIconData(const QString &iconName);

} // namespace plenk
