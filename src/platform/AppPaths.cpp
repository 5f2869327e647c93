/*
 * Works out the app's folders from the environment, and creates or judges folders meant for one
 * user. Working out the paths creates nothing; ensurePrivateFolder does that and repairs the mode,
 * while privateFolderProblem only looks and explains.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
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
        // If /home/a/link exists but /home/a/link/x does not, rest becomes /x/Plenk; with link
        // leading to /data, the result is /data/x/Plenk.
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
    // The user id keeps users apart in a shared temporary folder.
    paths.runtimeDir = envPath("XDG_RUNTIME_DIR", QDir::tempPath() + u"/plenk-" + QString::number(::getuid()));
    return paths;
}

// Creates missing parents with mode 0700 too, but leaves existing ones as they are; only the last
// folder is checked. The root path has no parts and fails at lstat.
bool ensurePrivateFolder(const QString &path)
{
    if (!path.startsWith(u'/'))
        return false;
    QString current;
    for (const QString &part : QDir::cleanPath(path).split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part;
        const QByteArray native = QFile::encodeName(current);
        // mkdir's mode is narrowed by the umask only, never widened: set it again after.
        if (::mkdir(native.constData(), 0700) == 0)
            ::chmod(native.constData(), 0700);
        else if (errno != EEXIST)
            return false;
    }
    const QByteArray native = QFile::encodeName(current);
    struct stat st { };
    // lstat does not follow a link, so a link in the last place is refused.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The mask includes the special bits, so 02700 is also reset to 0700.
    return (st.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

// An empty result means no problem.
QString privateFolderProblem(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    // Mode 0750 leaves 050 under the mask and is reported as "mode 0750".
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("other users may use it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace plenk::platform
