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

} // namespace plenk::platform
