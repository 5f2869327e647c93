#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace plenk::platform {

namespace {

QString envPath(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    // The XDG rules ignore relative paths.
    return value.startsWith(u'/') ? QDir::cleanPath(value) : fallback;
}

// Resolves links in the longest existing prefix of `path` and appends the rest unchanged.
QString resolveExistingPrefix(const QString &path)
{
    QString prefix = path;
    QString rest;
    while (!prefix.isEmpty() && !QFile::exists(prefix)) {
        const qsizetype slash = prefix.lastIndexOf(u'/');
        if (slash <= 0)
            return path;
        rest = prefix.mid(slash) + rest;
        prefix.truncate(slash);
    }
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(prefix).constData(), resolved))
        return path;
    return QFile::decodeName(resolved) + rest;
}

} // namespace

AppPaths AppPaths::fromEnvironment()
{
    const QString home = QDir::homePath();
    AppPaths paths;
    paths.dataRoot = resolveExistingPrefix(envPath("XDG_DATA_HOME", home + u"/.local/share") + u"/Plenk");
    paths.configDir = envPath("XDG_CONFIG_HOME", home + u"/.config") + u"/plenk";
    paths.runtimeDir = envPath("XDG_RUNTIME_DIR", QDir::tempPath() + u"/plenk-" + QString::number(::getuid()));
    return paths;
}

} // namespace plenk::platform
