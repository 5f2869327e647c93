/*
 * Turns file URLs into checked paths, descriptors, entries and bookmarks. A URL passes usablePath
 * first; folder walks then hold an O_PATH descriptor for the current folder and open the next name
 * relative to it, refusing links at each step. statAt supplies the type and the identity (device,
 * inode and, where known, birth time) by which later calls tell whether a path still names the
 * same item. Failures travel as FileFailure, holding either an errno or a FilesError.
 */
#include "files/FileAccess.h"

#include "collections/TextHelpers.h"
#include "platform/FileBookmark.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plenk {

// Closes the descriptor held so far and leaves `other` at -1, so that one object alone closes each
// descriptor. The walks below rely on this: assigning the next folder to `current` closes the one
// before. Without the self check, a self-move would close the descriptor and then keep its number.
UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// With a name, looks it up relative to `dirFd`, which an absolute path ignores; with a null or
// empty name, describes `dirFd` itself, which also works for O_PATH descriptors. A link in the
// last place is reported as a link; links earlier in a path are followed.
FilesResult<ItemStat> statAt(int dirFd, const char *name)
{
    struct statx st { };
    if (!name)
        name = "";
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::unexpected(FileFailure::posix(errno));
    ItemStat stat;
    stat.type = st.stx_mode & S_IFMT;
    stat.permissions = st.stx_mode & 07777;
    stat.linkCount = st.stx_nlink;
    stat.size = qint64(st.stx_size);
    stat.modifiedSeconds = st.stx_mtime.tv_sec;
    stat.modifiedNanoseconds = st.stx_mtime.tv_nsec;
    stat.identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    stat.identity.inode = st.stx_ino;
    // Not every file system records a birth time, and the mask tells whether one was filled in.
    // Without it the birth fields keep their defaults, as they do in bookmarkIdentity, so the two
    // identities can still be compared.
    if (st.stx_mask & STATX_BTIME) {
        stat.identity.birthSeconds = st.stx_btime.tv_sec;
        stat.identity.birthNanoseconds = st.stx_btime.tv_nsec;
    }
    return stat;
}

std::optional<QString> usablePath(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    // The path must reach the system calls unchanged. An embedded NUL would end the C string
    // early, so "/a", NUL, "b" would open "/a"; a lone surrogate does not survive the trip through
    // UTF-8.
    if (!path.startsWith(u'/') || path.contains(QChar(0)) || QString::fromUtf8(path.toUtf8()) != path)
        return std::nullopt;
    return path;
}

QUrl urlForPath(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

namespace {

// A path urlForPath turns into a URL with an empty host and the path as it is: absolute, and not
// starting with the two slashes that would name a host.
bool isPlainAbsolute(const QString &path)
{
    return path.startsWith(u'/') && !path.startsWith(u"//");
}

} // namespace

// Builds the folder's URL once, so that each item's URL can start as a copy of it. For a folder
// path that is not plain absolute, m_folder stays empty and every call goes through urlForPath.
ItemUrlMaker::ItemUrlMaker(const QString &folderPath)
    : m_folder(isPlainAbsolute(folderPath) ? urlForPath(folderPath) : QUrl())
{
}

// Replaces the whole path of the copied URL, so `path` is the full path and not a name within the
// folder. A path that starts with two slashes takes the slow way, since urlForPath may read a host
// from it.
QUrl ItemUrlMaker::operator()(const QString &path) const
{
    if (m_folder.isEmpty() || !isPlainAbsolute(path))
        return urlForPath(path);
    QUrl url = m_folder;
    // Taking the path as decoded text first escapes every '%'; without one, the text is the same
    // in both modes and the escaping pass is skipped.
    url.setPath(path, path.contains(u'%') ? QUrl::DecodedMode : QUrl::TolerantMode);
    return url;
}

namespace {

// Resolves every link on the way, so for a cleaned absolute path the result differs from the input
// when a link lies anywhere in it; containedURL uses that as its test.
FilesResult<QString> realPath(const QString &path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.toUtf8().constData(), buffer))
        return std::unexpected(FileFailure::posix(errno));
    return QString::fromUtf8(buffer);
}

// Opens each component from "/" with O_PATH|O_NOFOLLOW; a link anywhere is linkTraversal, a
// component that is not a folder is unavailable.
FilesResult<UniqueFd> walkFolder(const QString &path)
{
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        return std::unexpected(FileFailure::posix(errno));
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts)) {
        UniqueFd next(::openat(current.get(), component.toUtf8().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return std::unexpected(FileFailure::posix(errno));
        const auto stat = statAt(next.get(), {});
        if (!stat)
            return std::unexpected(stat.error());
        // O_PATH with O_NOFOLLOW opens a link successfully and yields the link itself, so openat
        // does not fail here and the type has to be looked at.
        if (stat->type == S_IFLNK)
            return std::unexpected(FileFailure::files(FilesError::linkTraversal));
        if (stat->type != S_IFDIR)
            return std::unexpected(FileFailure::files(FilesError::unavailable));
        current = std::move(next);
    }
    return current;
}

} // namespace

// Compares cleaned text and never asks the disk, so the items need not exist and links go
// unnoticed. A URL with no local path is inside nothing.
bool isSameOrInside(const QUrl &candidate, const QUrl &folder)
{
    const QString c = QDir::cleanPath(candidate.toLocalFile());
    const QString f = QDir::cleanPath(folder.toLocalFile());
    if (c.isEmpty() || f.isEmpty())
        return false;
    // The root needs its own case, because adding a slash to it would give the prefix "//", which
    // "/etc" does not have.
    if (f == u"/")
        return c.startsWith(u'/');
    // The added slash keeps siblings apart: "/a/bc" starts with "/a/b" but is not inside it.
    return c == f || c.startsWith(f + u'/');
}

// Checks the candidate as text first, then walks from the root to it one component at a time. On
// success the result owns its descriptors: `parent` and `name` for acting on the item relative to
// its folder, and `item` for the item itself. For the root only `item` is set; for an allowed
// missing item only `parent` and `name` are.
FilesResult<ContainedItem> containedURL(const QUrl &candidate, const QUrl &root, ContainmentOptions options, int rootFd)
{
    const auto candidatePath = usablePath(candidate);
    const auto rootPath = usablePath(root);
    if (!candidatePath || !rootPath)
        return std::unexpected(FileFailure::files(FilesError::outsideRoot));
    // Cleaning resolves ".." as text before the comparison: with root "/r", the candidate
    // "/r/a/../../x" becomes "/x" and is refused as outsideRoot without being opened.
    const QString r = QDir::cleanPath(*rootPath);
    const QString c = QDir::cleanPath(*candidatePath);

    UniqueFd current;
    if (rootFd >= 0) {
        // The caller keeps ownership of `rootFd`. The walk closes or hands over `current`, so it
        // must work on a duplicate.
        current = UniqueFd(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
        if (!current.valid())
            return std::unexpected(FileFailure::posix(errno));
    } else {
        const auto resolved = realPath(r);
        // A failed realPath is not reported here; walkFolder opens the same path below and gives
        // the error.
        if (resolved && *resolved != r)
            return std::unexpected(FileFailure::files(FilesError::linkTraversal));
    }
    if (!isSameOrInside(urlForPath(c), urlForPath(r)))
        return std::unexpected(FileFailure::files(FilesError::outsideRoot));
    if (!options.allowRoot && c == r)
        return std::unexpected(FileFailure::files(FilesError::rootMutation));
    if (!current.valid()) {
        auto opened = walkFolder(r);
        if (!opened)
            return std::unexpected(opened.error());
        current = std::move(*opened);
    }

    ContainedItem result;
    result.url = urlForPath(c);
    result.path = c;
    // A descriptor from the caller has not been through walkFolder, so its type is checked here.
    // The same stat is returned when the candidate is the root.
    const auto rootStat = statAt(current.get(), {});
    if (!rootStat)
        return std::unexpected(rootStat.error());
    if (rootStat->type != S_IFDIR)
        return std::unexpected(FileFailure::files(FilesError::unavailable));

    // With root "/r" and candidate "/r/a/b" the rest is "/a/b"; with root "/" it is "a/b".
    // Skipping empty parts makes both "a", "b".
    const QStringList components = c.mid(r.size()).split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty()) {
        result.item = std::move(current);
        result.exists = true;
        result.stat = *rootStat;
        return result;
    }
    for (qsizetype i = 0; i < components.size(); ++i) {
        const bool last = i == components.size() - 1;
        const QByteArray name = components[i].toUtf8();
        UniqueFd next(::openat(current.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // Saved at once, because later calls may overwrite errno.
            const int error = errno;
            // Only the last component may be missing: for "a/b" without "a", ENOENT is returned as
            // an error. The open parent lets the caller create the name in the very folder that
            // was checked.
            if (last && options.allowMissing && error == ENOENT) {
                result.parent = std::move(current);
                result.name = name;
                result.exists = false;
                return result;
            }
            return std::unexpected(FileFailure::posix(error));
        }
        const auto stat = statAt(next.get(), {});
        if (!stat)
            return std::unexpected(stat.error());
        if (stat->type == S_IFLNK)
            return std::unexpected(FileFailure::files(FilesError::linkTraversal));
        // Every component before the last must be a folder. The last may be of any type except a
        // link, unless a directory is required.
        if (stat->type != S_IFDIR && (!last || options.requireDirectory))
            return std::unexpected(FileFailure::files(FilesError::unavailable));
        if (last) {
            result.parent = std::move(current);
            result.name = name;
            result.item = std::move(next);
            result.exists = true;
            result.stat = *stat;
            return result;
        }
        current = std::move(next);
    }
    return std::unexpected(FileFailure::files(FilesError::unavailable));
}

// Accepts a single path component. The trimmed text serves only to refuse blank names; "a " passes
// with its space. A colon is refused too, although Linux file systems generally allow it.
FilesResult<void> validateItemName(const QString &name)
{
    const auto invalid = std::unexpected(FileFailure::files(FilesError::invalidName));
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return invalid;
    if (name.contains(u'/') || name.contains(u':') || containsControlCharacter(name))
        return invalid;
    // A lone surrogate has no bytes on disk: the name made would not be the name asked for.
    if (QString::fromUtf8(name.toUtf8()) != name)
        return invalid;
    return {};
}

std::optional<FileItemIdentity> bookmarkIdentity(const QByteArray &bytes, const QString &path)
{
    const auto bookmark = platform::FileBookmark::decode(bytes);
    if (!bookmark || bookmark->path != path)
        return std::nullopt;
    FileItemIdentity identity;
    // The bookmark keeps the major number in the upper 32 bits and the minor in the lower; makedev
    // brings them into the form statAt produces, without which equal devices would compare as
    // different.
    identity.device = makedev(unsigned(bookmark->device >> 32), unsigned(bookmark->device & 0xffffffffu));
    identity.inode = bookmark->inode;
    if (bookmark->birthNanoseconds) {
        // Splits one count of nanoseconds: 5'250'000'000 becomes 5 seconds and 250'000'000
        // nanoseconds.
        identity.birthSeconds = *bookmark->birthNanoseconds / 1'000'000'000;
        identity.birthNanoseconds = *bookmark->birthNanoseconds % 1'000'000'000;
    }
    return identity;
}

// Any failure to stat becomes staleItem, whatever its errno. A link gets no identity, so callers
// never compare the link in place of its target.
FilesResult<FileItemIdentity> itemIdentity(const QUrl &url)
{
    const auto path = usablePath(url);
    if (!path)
        return std::unexpected(FileFailure::files(FilesError::staleItem));
    const auto stat = statAt(AT_FDCWD, path->toUtf8());
    if (!stat)
        return std::unexpected(FileFailure::files(FilesError::staleItem));
    if (stat->type == S_IFLNK)
        return std::unexpected(FileFailure::files(FilesError::linkTraversal));
    return stat->identity;
}

FilesResult<UniqueFd> openDirectoryNoFollow(const QUrl &url, bool forTraversal)
{
    const auto path = usablePath(url);
    if (!path)
        return std::unexpected(FileFailure::files(FilesError::unavailable));
    auto walked = walkFolder(QDir::cleanPath(*path));
    // A link keeps its own error, so that callers can tell it apart; every other failure of the
    // walk becomes unavailable.
    if (!walked)
        return std::unexpected(walked.error().is(FilesError::linkTraversal)
                ? walked.error()
                : FileFailure::files(FilesError::unavailable));
    if (forTraversal)
        return walked;
    // The walk's O_PATH descriptor serves for openat and stat but cannot list a folder. Opening
    // "." relative to it gives a readable descriptor of the same folder without looking up the
    // path again.
    UniqueFd reading(::openat(walked->get(), ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!reading.valid())
        return std::unexpected(FileFailure::files(FilesError::unavailable));
    return reading;
}

// Compares the folder held open with whatever the path names now. Another item in its place gives
// changedParent, a path that no longer resolves gives staleItem, and a link gives linkTraversal.
FilesResult<void> verifyDirectoryUnchanged(const QUrl &url, int fd)
{
    const auto held = statAt(fd, {});
    if (!held)
        return std::unexpected(FileFailure::files(FilesError::changedParent));
    const auto now = itemIdentity(url);
    if (!now)
        return std::unexpected(now.error());
    if (*now != held->identity)
        return std::unexpected(FileFailure::files(FilesError::changedParent));
    return {};
}

FilesResult<FileEntry> entryFromStat(QUrl url, QString name, const ItemStat &stat)
{
    FileEntry entry;
    entry.url = std::move(url);
    // Must be read before `name` is moved from on the next line.
    entry.isHidden = name.startsWith(u'.');
    entry.name = std::move(name);
    entry.identity = stat.identity;
    entry.isDownloaded = true;
    // A link is described as itself: its time is kept in whole seconds and no size is set. Folders
    // get no size either.
    if (stat.type == S_IFLNK) {
        entry.kind = FileEntry::Kind::link;
        entry.modified = QDateTime::fromSecsSinceEpoch(stat.modifiedSeconds, Qt::UTC);
        return entry;
    }
    if (stat.type != S_IFREG && stat.type != S_IFDIR)
        return std::unexpected(FileFailure::files(FilesError::unsupportedItem));
    entry.kind = stat.type == S_IFDIR ? FileEntry::Kind::folder : FileEntry::Kind::file;
    if (entry.kind == FileEntry::Kind::file)
        entry.size = stat.size;
    // Fractions below a millisecond are dropped: 10 s and 250'900'000 ns give 10'250 ms.
    entry.modified
        = QDateTime::fromMSecsSinceEpoch(stat.modifiedSeconds * 1000 + stat.modifiedNanoseconds / 1'000'000, Qt::UTC);
    return entry;
}

FilesResult<FileEntry> readEntry(const QUrl &url)
{
    const auto path = usablePath(url);
    if (!path)
        return std::unexpected(FileFailure::files(FilesError::staleItem));
    const auto stat = statAt(AT_FDCWD, path->toUtf8());
    if (!stat)
        return std::unexpected(FileFailure::files(FilesError::staleItem));
    // statAt does not follow a final link, so a link yields an entry of kind link even when its
    // target is gone.
    return entryFromStat(url, url.fileName(), *stat);
}

FilesResult<QByteArray> SystemFileAccessProvider::makeBookmark(const QUrl &url, FileAccessMode mode)
{
    const auto path = usablePath(url);
    if (!path)
        return std::unexpected(FileFailure::posix(EINVAL));
    const auto bookmark = platform::FileBookmark::create(QDir::cleanPath(*path),
        mode == FileAccessMode::readOnly ? platform::FileBookmark::Access::readOnly
                                         : platform::FileBookmark::Access::readWrite);
    if (!bookmark)
        return std::unexpected(FileFailure::posix(bookmark.error()));
    return bookmark->encode();
}

FilesResult<FileBookmarkResolution> SystemFileAccessProvider::resolveBookmark(const QByteArray &bytes)
{
    const auto bookmark = platform::FileBookmark::decode(bytes);
    if (!bookmark)
        return std::unexpected(FileFailure::posix(EINVAL));
    switch (bookmark->checkIdentity()) {
    case platform::FileBookmark::Identity::same:
        return FileBookmarkResolution {urlForPath(bookmark->path), false};
    // A changed identity still resolves to the stored path; the true flag leaves it to the caller
    // whether to accept the item now there.
    case platform::FileBookmark::Identity::changed:
        return FileBookmarkResolution {urlForPath(bookmark->path), true};
    case platform::FileBookmark::Identity::missing:
        return std::unexpected(FileFailure::posix(ENOENT));
    // Leaves the switch for the EACCES below, which keeps an item that cannot be examined distinct
    // from a missing one, ENOENT.
    case platform::FileBookmark::Identity::unreadable:
        break;
    }
    return std::unexpected(FileFailure::posix(EACCES));
}

} // namespace plenk
