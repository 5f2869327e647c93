/*
 * Checks a chosen .desktop file and turns it into a name, an id, a path and an icon name; it also
 * finds an entry again from its id and launches one. Inspection and launching both read the entry
 * through loadEntry, which parses a size-limited copy of the file and builds GIO's object from it.
 * Inspection and lookup share applicationsFolders, so both work with the same folders in the same
 * order. Nothing is cached: each call reads the environment and the disk afresh.
 */
#include "shelf/AppBundleInspection.h"

#include "collections/TextHelpers.h"
#include "platform/GioLibrary.h"
#include "platform/LocalFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plenk {

namespace {

// Compared with a lowercased file name, so it has to stay lowercase itself.
const QString entrySuffix = QStringLiteral(".desktop");
constexpr char entryGroup[] = "Desktop Entry";

struct GFreeDeleter {
    void operator()(void *p) const { g_free(p); }
};
// Only ever holds objects made through the GIO table, so the table is there.
struct ObjectDeleter {
    void operator()(void *p) const { platform::gio()->objectUnref(p); }
};
// A GKeyFile is a reference-counted GLib structure, not a GObject, so objectUnref cannot release
// it.
struct KeyFileDeleter {
    void operator()(GKeyFile *p) const { g_key_file_unref(p); }
};
using OwnedChars = std::unique_ptr<char, GFreeDeleter>;
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;
using DesktopAppInfo = std::unique_ptr<GDesktopAppInfo, ObjectDeleter>;

// Follows every link and needs the path to exist. inspectAppBundle reads errno after an empty
// result, so nothing that changes errno may come between the failed call and the return.
std::optional<QString> realPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
}

// A variable that is set but empty counts as unset, as the base directory specification asks.
QString environmentOr(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// A parsed entry: the key file and GIO's view of it. Fails like inspectAppBundle.
struct LoadedEntry {
    // Kept beside `info` because inspectAppBundle still reads the raw Icon string from it.
    KeyFile keyFile;
    DesktopAppInfo info;
};

// Goes from cheap tests to costly ones: bounded read, key file syntax, Type, then GIO. A returned
// entry proves that the GIO table is loaded, and the callers use platform::gio() without a test on
// the strength of that.
std::expected<LoadedEntry, PersonalShelfError> loadEntry(const QString &file)
{
    // The entry may be hard-linked (image-based systems link /usr), so links are allowed here.
    const auto bytes = platform::readBoundedFile(file, desktopEntrySizeLimit, {.allowHardLinks = true});
    if (!bytes) {
        // A file that is gone or cannot be read may come back, so it keeps an error of its own;
        // one that is too large or of the wrong sort is reported as unsupported.
        switch (bytes.error()) {
        case platform::LocalFileError::missing:
            return std::unexpected(PersonalShelfError::missing);
        case platform::LocalFileError::fileTooLarge:
        case platform::LocalFileError::invalidSelection:
            return std::unexpected(PersonalShelfError::unsupportedApp);
        default:
            return std::unexpected(PersonalShelfError::needsAccess);
        }
    }
    if (bytes->isEmpty())
        return std::unexpected(PersonalShelfError::unsupportedApp);
    KeyFile keyFile(g_key_file_new());
    if (!g_key_file_load_from_data(keyFile.get(), bytes->constData(), gsize(bytes->size()), G_KEY_FILE_NONE, nullptr))
        return std::unexpected(PersonalShelfError::unsupportedApp);
    // Link and Directory are valid types too, but have no program to start. A missing key gives
    // null and is refused the same way.
    const OwnedChars type(g_key_file_get_string(keyFile.get(), entryGroup, "Type", nullptr));
    if (!type || qstrcmp(type.get(), "Application") != 0)
        return std::unexpected(PersonalShelfError::unsupportedApp);
    const platform::GioFunctions *gio = platform::gio();
    if (!gio)
        return std::unexpected(PersonalShelfError::unsupportedApp);
    // GIO returns null for an entry it cannot use, for instance when its TryExec program is not
    // installed. Hidden=true means that the entry counts as deleted, even though the file is
    // there.
    DesktopAppInfo info(gio->desktopAppInfoNewFromKeyfile(keyFile.get()));
    if (!info || gio->desktopAppInfoGetIsHidden(info.get()))
        return std::unexpected(PersonalShelfError::unsupportedApp);
    return LoadedEntry {std::move(keyFile), std::move(info)};
}

// The program that Exec names: absolute, or found on PATH; an executable regular file once
// links are followed.
bool hasRunnableProgram(GDesktopAppInfo *info)
{
    // The string belongs to `info`, so it is neither freed here nor used after `info` is gone.
    const char *executable = platform::gio()->appInfoGetExecutable(platform::asAppInfo(info));
    if (!executable || !*executable)
        return false;
    const QString program = QFile::decodeName(executable);
    if (containsControlCharacter(program))
        return false;
    QString found;
    if (program.startsWith(u'/')) {
        found = program;
    } else if (program.contains(u'/')) {
        return false; // relative to whatever folder we happen to run in
    } else {
        // A bare name is looked up on the PATH of this process: "foo" may become "/usr/bin/foo".
        // The result is newly allocated, hence the owner.
        const OwnedChars inPath(g_find_program_in_path(executable));
        if (!inPath)
            return false;
        found = QFile::decodeName(inPath.get());
    }
    const QByteArray native = QFile::encodeName(found);
    struct stat st { };
    // stat follows links, so a link to a program passes. The regular-file test is needed because
    // X_OK also succeeds for a folder that may be searched.
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.constData(), X_OK) == 0;
}

} // namespace

// The user's data folder comes first, then the system ones in their listed order; findDesktopEntry
// relies on this for precedence. With neither variable set and the home /home/u, the candidates
// are /home/u/.local/share/applications, /usr/local/share/applications and
// /usr/share/applications. Folders that do not exist are left out, because they cannot be
// resolved.
QList<ApplicationsFolder> applicationsFolders()
{
    QStringList roots {environmentOr("XDG_DATA_HOME", QDir::homePath() + u"/.local/share")};
    roots += environmentOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                 .split(u':', Qt::SkipEmptyParts);
    QList<ApplicationsFolder> folders;
    for (const QString &root : roots) {
        if (!root.startsWith(u'/'))
            continue; // the base directory specification ignores relative entries
        // Cleaned so that "/usr/share/" gives "/usr/share/applications" with single slashes;
        // inspectAppBundle compares these paths as text.
        const QString written = QDir::cleanPath(root + u"/applications");
        if (const auto resolved = realPath(written))
            folders.append({written, *resolved});
    }
    return folders;
}

// Tests the text of the path first, then the file system, then the contents, so a path outside the
// applications folders is refused before its file is opened.
std::expected<AppBundleInspection, PersonalShelfError> inspectAppBundle(const QString &chosen)
{
    if (!chosen.startsWith(u'/'))
        return std::unexpected(PersonalShelfError::invalidApp);
    // This removes ".." as text, without following links; the realPath comparison further down
    // catches a path whose folders really lead elsewhere.
    const QString path = QDir::cleanPath(chosen);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString fileName = path.mid(slash + 1);
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
    // The size test refuses a file called just ".desktop", which would leave no name once the
    // suffix is cut off.
    if (fileName.size() <= entrySuffix.size() || !fileName.toLower().endsWith(entrySuffix))
        return std::unexpected(PersonalShelfError::invalidApp);

    // Inside an applications folder as written or as resolved (a linked home is fine), and no
    // link between that folder and the entry.
    std::optional<ApplicationsFolder> folder;
    // Either empty or starting with a slash: the parent /usr/share/applications/kde gives "/kde".
    // The slash added to the base in the test keeps /usr/share/applications-old from matching.
    QString relativeFolder;
    for (const ApplicationsFolder &candidate : applicationsFolders()) {
        for (const QString &base : {candidate.written, candidate.resolved}) {
            if (parent == base || parent.startsWith(base + u'/')) {
                folder = candidate;
                relativeFolder = parent.mid(base.size());
                break;
            }
        }
        if (folder)
            break;
    }
    if (!folder)
        return std::unexpected(PersonalShelfError::invalidApp);

    // lstat describes the link itself, so a link with a missing target gets past this point and
    // fails at its own resolution below.
    struct stat item { };
    if (::lstat(QFile::encodeName(path).constData(), &item) != 0)
        return std::unexpected(
            errno == ENOENT || errno == ENOTDIR ? PersonalShelfError::missing : PersonalShelfError::needsAccess);
    // If "kde" is a link to /opt/kde, the left side is /opt/kde and the entry is refused. A parent
    // that cannot be resolved is an empty optional, which equals no string, so it is refused too.
    if (realPath(parent) != folder->resolved + relativeFolder)
        return std::unexpected(PersonalShelfError::invalidApp);
    const QString resolvedPath = folder->resolved + relativeFolder + u'/' + fileName;

    // A final link lies in the folder (checked above); read what it points to.
    QString file = resolvedPath;
    if (S_ISLNK(item.st_mode)) {
        const auto target = realPath(resolvedPath);
        if (!target)
            return std::unexpected(errno == ENOENT ? PersonalShelfError::missing : PersonalShelfError::needsAccess);
        // The target may lie outside every applications folder. Only the reading uses it; the id
        // and the returned path still come from the link.
        file = *target;
    } else if (!S_ISREG(item.st_mode)) {
        return std::unexpected(PersonalShelfError::unsupportedApp);
    }

    auto entry = loadEntry(file);
    if (!entry)
        return std::unexpected(entry.error());

    // The desktop-file id: the path below the applications folder with "/" written "-".
    const QString relativePath = relativeFolder.isEmpty() ? fileName : relativeFolder.mid(1) + u'/' + fileName;
    // "/kde" and "okular.desktop" give "kde-okular.desktop". findDesktopEntry builds ids by the
    // same rule, so the two have to change together.
    const QString identifier = QString(relativePath).replace(u'/', u'-');
    if (identifier.trimmed().isEmpty() || containsWhitespaceOrControl(identifier))
        return std::unexpected(PersonalShelfError::unsupportedApp);
    if (!hasRunnableProgram(entry->info.get()))
        return std::unexpected(PersonalShelfError::unsupportedApp);

    // An entry without a usable name falls back to its file name: "foo.desktop" is shown as "foo".
    QString name = QString::fromUtf8(platform::gio()->appInfoGetName(platform::asAppInfo(entry->info.get()))).trimmed();
    if (name.isEmpty())
        name = fileName.chopped(entrySuffix.size());
    // A missing Icon key is no failure: the name stays empty, and appIconData returns no data for
    // it.
    const OwnedChars icon(g_key_file_get_string(entry->keyFile.get(), entryGroup, "Icon", nullptr));
    const QString iconName = icon ? QString::fromUtf8(icon.get()).trimmed() : QString();
    return AppBundleInspection {name, identifier, resolvedPath, iconName};
}

// The first folder with a match wins. Within a folder an exact file name is tried before the
// slower walk, which ignores case. The result is only a path; the entry is not parsed here.
QString findDesktopEntry(const QString &desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(u'/') || containsControlCharacter(desktopId))
        return {};
    for (const ApplicationsFolder &folder : applicationsFolders()) {
        const QString direct = folder.resolved + u'/' + desktopId;
        struct stat st { };
        // lstat lets a link count as found even when its target is gone. A folder of that name is
        // passed over.
        if (::lstat(QFile::encodeName(direct).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            return direct;
        // Entries in subfolders have ids with "-" for each "/"; linked subfolders are not walked.
        QDirIterator it(folder.resolved, {QStringLiteral("*.desktop")}, QDir::Files | QDir::System | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString found = it.next();
            // The part below the folder, without its leading slash, becomes the id:
            // "kde/okular.desktop" is compared as "kde-okular.desktop".
            const QString id = found.mid(folder.resolved.size() + 1).replace(u'/', u'-');
            if (id.compare(desktopId, Qt::CaseInsensitive) == 0)
                return found;
        }
    }
    return {};
}

// Reads the entry again at launch, so an edit made since the inspection takes effect. Each kind of
// failure comes back as a plain false.
bool launchDesktopEntry(const QString &path)
{
    const auto file = realPath(path);
    if (!file)
        return false;
    auto entry = loadEntry(*file);
    if (!entry)
        return false;
    const platform::GioFunctions *gio = platform::gio(); // loaded: the entry was read through it
    std::unique_ptr<GAppLaunchContext, ObjectDeleter> context(gio->appLaunchContextNew());
    // Plenk's own settings (test hooks, paths) are not the launched application's business.
    const QStringList variables = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &variable : variables) {
        // This changes only the environment handed to the new process; Plenk's own stays as it is.
        if (variable.startsWith(u"PLENK_"))
            gio->appLaunchContextUnsetenv(context.get(), QFile::encodeName(variable).constData());
    }
    // GIO allocates the error on failure and leaves its release to the caller. The null argument
    // in the call means that no files are passed to the application.
    GError *error = nullptr;
    const bool launched = gio->appInfoLaunch(platform::asAppInfo(entry->info.get()), nullptr, context.get(), &error);
    // GIO's own wording never reaches the user: the caller shows the launch sentence.
    if (error)
        g_error_free(error);
    return launched;
}

} // namespace plenk
