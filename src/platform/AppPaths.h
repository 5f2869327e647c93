#pragma once

#include <QString>

namespace plenk::platform {

// Where Plenk keeps its files, resolved once at start-up.
struct AppPaths {
    QString dataRoot; // $XDG_DATA_HOME/Plenk, with symbolic links in the home path resolved
    QString configDir; // $XDG_CONFIG_HOME/plenk
    QString runtimeDir; // $XDG_RUNTIME_DIR (or a private folder under /tmp when unset)

    [[nodiscard]] QString defaultsDatabase() const { return configDir + u"/defaults.sqlite3"; }

    // Reads the XDG variables of this process. The data root's existing prefix is resolved with
    // realpath so that a symlinked home (/home -> /var/home) passes the no-link path checks.
    [[nodiscard]] static AppPaths fromEnvironment();
};

// Makes `path` a folder only its owner may enter (0700, whatever the umask): missing folders on
// the way are created with 0700 too, and an existing `path` of ours is narrowed to 0700. Folders
// that already existed above it are left alone. False when it is not a folder of this user.
bool ensurePrivateFolder(const QString &path);

// Why `path` is no folder for private files (a link, not a folder, another user's, or open to
// group or others), or empty when it is one. Read with lstat: a final link is not followed.
[[nodiscard]] QString privateFolderProblem(const QString &path);

} // namespace plenk::platform
