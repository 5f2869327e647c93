/*
 * Lists and changes files below a connected root folder, working through held descriptors and file
 * identities rather than trusting paths alone. The public calls queue jobs on a pool with a single
 * thread, so jobs of one worker do not overlap, and each job runs one of the methods ending in
 * "Now" or a check. A job usually turns the stored bookmark into an open root, finds the item or
 * folder inside it, compares identities with what the caller saw, and then acts by descriptor.
 * Renames, moves and most trashings return an undo record, and undoNow accepts it only while the
 * identities in it still match. The end of the code connects the same worker to the freedesktop
 * trash, with an optional batch that spans several items.
 */
#include "files/FilesWorker.h"

#include "platform/DirectoryStream.h"
#include "platform/DurableFile.h"
#include "platform/FileBookmark.h"
#include "platform/FreedesktopTrash.h"
#include "platform/StrictJson.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <span>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plenk {

namespace {

// The unexpected value converts to a FilesResult of whatever value type the caller returns, so one
// helper serves functions with different results.
template<typename T = void> std::unexpected<FileFailure> fail(FilesError error)
{
    return std::unexpected(FileFailure::files(error));
}

// The root folder already ends in a slash: "/" and "a" give "/a", while "/x" and "a" give "/x/a".
// Without the special case the first would become "//a" and no longer match a cleaned path.
QString childPath(const QString &folder, const QString &name)
{
    return folder == u"/" ? QString(u'/' + name) : QString(folder + u'/' + name);
}

// Works on the text alone and does not touch the disk. "/x/a" gives "/x"; "/a" has its last slash
// at index 0 and gives "/", as does a text with no slash at all.
QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Resolves links and dots against the disk, so it needs an existing path. Undo and trash compare
// the answer with the path they started from: a difference means that a link lies somewhere on the
// way.
std::optional<QString> realPath(const QString &path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.toUtf8().constData(), buffer))
        return std::nullopt;
    return QString::fromUtf8(buffer);
}

// Asks about the open descriptor itself, through an empty name, so the answer stays with the
// folder being held even if its path has since been given to another one.
FilesResult<FileItemIdentity> identityOf(int fd)
{
    const auto stat = statAt(fd, {});
    if (!stat)
        return std::unexpected(stat.error());
    return stat->identity;
}

// The shared rename primitive: from (source folder, name) to (target folder, name), checking
// both folders and the item just before, never replacing anything.
FilesResult<void> renameExclusively(int sourceParent, const QByteArray &sourceName, const QUrl &sourceParentURL,
    int targetParent, const QByteArray &targetName, const QUrl &targetParentURL, const FileItemIdentity &item,
    const FileItemIdentity &sourceParentIdentity, const FileItemIdentity &targetParentIdentity)
{
    // Identities come from the descriptors used in the rename below, not from paths. Both folders
    // must be the ones the caller recorded, which matters most for undo, where the record may be
    // much older than the descriptors.
    const auto sourceFolder = identityOf(sourceParent);
    const auto targetFolder = identityOf(targetParent);
    if (!sourceFolder || !targetFolder || *sourceFolder != sourceParentIdentity
        || *targetFolder != targetParentIdentity)
        return fail(FilesError::changedParent);
    // Read as late as possible, because the caller's own check was made earlier and the name may
    // have been given to another item since.
    const auto current = statAt(sourceParent, sourceName);
    if (!current)
        return fail(FilesError::staleItem);
    // Tested before the identity, so a link that replaced the item is reported as a link and not
    // merely as a stale item.
    if (current->type == S_IFLNK)
        return fail(FilesError::linkTraversal);
    if (current->identity != item)
        return fail(FilesError::staleItem);
    // A rename cannot carry data to another device. The difference is reported here and nothing
    // falls back to copying and deleting.
    if (current->identity.device != targetFolder->device)
        return fail(FilesError::crossVolume);
    // The comparisons above concern the descriptors alone. These two calls also take the URLs, so
    // that a folder moved away while its descriptor stayed open does not receive or lose an item
    // unnoticed.
    if (const auto unchanged = verifyDirectoryUnchanged(sourceParentURL, sourceParent); !unchanged)
        return unchanged;
    if (const auto unchanged = verifyDirectoryUnchanged(targetParentURL, targetParent); !unchanged)
        return unchanged;
    // The refusal to replace is part of the rename itself. An earlier look at the target name
    // could not give that, since another process can create the name between the look and the
    // rename.
    const int error
        = platform::renameNoReplace(sourceParent, sourceName.constData(), targetParent, targetName.constData());
    // Errors that the checks above could already have reported are mapped again, because the state
    // can change up to the moment of the call. EXDEV is also possible with equal device numbers,
    // when one file system is mounted in two places.
    switch (error) {
    case 0:
        return {};
    case ENOENT:
        return fail(FilesError::staleItem);
    case EEXIST:
    case ENOTEMPTY:
        return fail(FilesError::collision);
    case EXDEV:
        return fail(FilesError::crossVolume);
    default:
        return std::unexpected(FileFailure::posix(error));
    }
}

// Removes a tree this worker made itself (a copy's temporary), by descriptor.
void removeTree(int parent, const QByteArray &name)
{
    // A name that is already gone needs no work, so this can be called after a copy that failed
    // before creating anything.
    const auto stat = statAt(parent, name);
    if (!stat)
        return;
    if (stat->type == S_IFDIR) {
        // O_NOFOLLOW keeps the removal inside the tree: a link put in the folder's place makes the
        // open fail instead of leading to the folder it points to.
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (DIR *stream = ::fdopendir(fd)) {
                // Names are collected first and removed afterwards, since deleting entries while
                // reading a directory can make readdir skip some. A skipped one would leave the
                // folder non-empty and the final unlinkat would fail.
                QList<QByteArray> names;
                while (const dirent *entry = ::readdir(stream)) {
                    const QByteArray child(entry->d_name);
                    if (child != "." && child != "..")
                        names.append(child);
                }
                // The stream took over the descriptor with fdopendir, so children are reached
                // through dirfd and closedir closes both. Just the branch where fdopendir failed
                // has to close the descriptor itself.
                for (const QByteArray &child : names)
                    removeTree(::dirfd(stream), child);
                ::closedir(stream);
            } else {
                ::close(fd);
            }
        }
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
    } else {
        ::unlinkat(parent, name.constData(), 0);
    }
}

// One write may take fewer bytes than offered, so the rest is offered again: if 262144 bytes are
// given and 100000 are taken, the next round starts 100000 further on with 162144 left. A size of
// zero succeeds without a call.
FilesResult<void> writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is turned into EIO, because errno has no meaning then and
        // repeating the call could loop for ever.
        if (n <= 0)
            return std::unexpected(FileFailure::posix(n < 0 ? errno : EIO));
        data += n;
        size -= n;
    }
    return {};
}

// Has to run after the contents are complete, since later writes to a file or new entries in a
// folder would set a new modification time. Failures are not reported, so a copy still counts as
// made where the target cannot keep the mode or times.
void copyTimesAndMode(int fd, const ItemStat &stat)
{
    ::fchmod(fd, stat.permissions);
    // The first element is the access time, which UTIME_OMIT leaves as it is; the second carries
    // the source's modification time down to the nanosecond.
    const timespec times[2] = {{0, UTIME_OMIT}, {stat.modifiedSeconds, stat.modifiedNanoseconds}};
    ::futimens(fd, times);
}

// Copies (source folder, name) to (target folder, new name) by descriptor: regular files and
// folders only; a link met here was put there after the check and stops the copy.
FilesResult<void> copyTree(int sourceParent, const QByteArray &name, int targetParent, const QByteArray &newName,
    const std::function<bool()> &cancelled)
{
    if (cancelled && cancelled())
        return std::unexpected(FileFailure::cancelled());
    // This one reading serves the whole call: it chooses the branch, is compared with the file
    // once opened, and supplies the mode and times given to the copy.
    const auto stat = statAt(sourceParent, name);
    if (!stat)
        return std::unexpected(stat.error());
    if (stat->type == S_IFLNK)
        return fail(FilesError::unsupportedCopy);
    if (stat->type == S_IFREG) {
        // O_NONBLOCK matters if a pipe has taken the name since the stat above: opening a pipe for
        // reading would otherwise wait for a writer and hold up the only worker thread.
        UniqueFd source(::openat(sourceParent, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!source.valid())
            return std::unexpected(FileFailure::posix(errno));
        // Ties the open descriptor to the item that was examined. From here on the name may be
        // reused without changing which file is read.
        const auto opened = statAt(source.get(), {});
        if (!opened || opened->identity != stat->identity || opened->type != S_IFREG)
            return fail(FilesError::staleItem);
        // O_EXCL makes an existing name an error instead of overwriting it. The mode 0600 keeps
        // the unfinished copy private to its owner until the source's mode is applied at the end.
        UniqueFd target(
            ::openat(targetParent, newName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!target.valid())
            return std::unexpected(FileFailure::posix(errno));
        // Cancelling is looked at once per block, so a large file stops within one read and write
        // of at most 256 KiB. The buffer is left unfilled because only the n bytes just read are
        // ever written from it.
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (;;) {
            if (cancelled && cancelled())
                return std::unexpected(FileFailure::cancelled());
            const ssize_t n = ::read(source.get(), buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::unexpected(FileFailure::posix(errno));
            if (n == 0)
                break;
            if (const auto written = writeAll(target.get(), buffer.constData(), n); !written)
                return written;
        }
        copyTimesAndMode(target.get(), *stat);
        return {};
    }
    if (stat->type != S_IFDIR)
        return fail(FilesError::unsupportedItem);
    UniqueFd source(::openat(sourceParent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.valid())
        return std::unexpected(FileFailure::posix(errno));
    // The folder starts as 0700 so that children can be created in it even when the source folder
    // is not writable. Its real mode follows after the last child.
    if (::mkdirat(targetParent, newName.constData(), 0700) != 0)
        return std::unexpected(FileFailure::posix(errno));
    UniqueFd target(::openat(targetParent, newName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!target.valid())
        return std::unexpected(FileFailure::posix(errno));
    const auto stream = platform::openDirectoryStream(source.get());
    if (!stream)
        return std::unexpected(FileFailure::posix(EIO));
    FilesResult<void> result;
    for (;;) {
        // readdir returns null both at the end and on an error, and errno is the sole difference.
        // It must be cleared before each call, because the work on the previous child may have
        // left a value in it.
        errno = 0;
        const dirent *entry = ::readdir(stream.get());
        if (!entry) {
            if (errno)
                result = std::unexpected(FileFailure::posix(errno));
            break;
        }
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        // Each level passes its own two descriptors down, so no path is built or resolved again
        // and renaming a folder above does not divert the copy. The first failure ends the loop
        // and is handed up unchanged; the caller at the top removes what was made.
        result = copyTree(source.get(), child, target.get(), child, cancelled);
        if (!result)
            break;
    }
    // Setting these before the children were made could take away the right to create them, and
    // each new child would have changed the modification time again.
    if (result)
        copyTimesAndMode(target.get(), *stat);
    return result;
}

// Gives the failure the full result type, so that it can stand in a conditional expression beside
// fail() or an empty result, where both arms need a common type.
FilesResult<void> stopWith(FileFailure failure)
{
    return std::unexpected(failure);
}

} // namespace

// -- Resolved roots -------------------------------------------------------------------------------

FilesWorker::ResolvedRoot::ResolvedRoot(std::shared_ptr<FileAccessProvider> provider, QUrl scoped)
    : scopedURL(std::move(scoped))
    , m_provider(std::move(provider))
{
}

// Moving takes the provider away from the source, which leaves it null there. That null tells the
// destructor to do nothing, so one startAccessing is matched by one stopAccessing however often
// the root is moved.
FilesWorker::ResolvedRoot::ResolvedRoot(ResolvedRoot &&other) noexcept
    : scopedURL(std::move(other.scopedURL))
    , folderURL(std::move(other.folderURL))
    , fd(std::move(other.fd))
    , identity(other.identity)
    , m_provider(std::move(other.m_provider))
{
}

// Ends the access that the creator of this object began. Callers must therefore construct a
// ResolvedRoot only after startAccessing succeeded, and keep it alive for as long as files are
// being used.
FilesWorker::ResolvedRoot::~ResolvedRoot()
{
    if (m_provider)
        m_provider->stopAccessing(scopedURL);
}

// An item that passed checkItem: its place, with the parent folder held open, and an entry built
// from the disk in place of the one the caller sent.
struct FilesWorker::CheckedItem {
    ContainedItem item;
    FileEntry fresh;
};

// -- Construction ---------------------------------------------------------------------------------

FilesWorker::FilesWorker(std::shared_ptr<FileAccessProvider> accessProvider,
    std::shared_ptr<FileTrashProviding> trashProvider, BeforeReadEntry beforeReadEntry,
    std::shared_ptr<FileItemOpening> opener)
    : m_access(accessProvider ? std::move(accessProvider) : std::make_shared<SystemFileAccessProvider>())
    , m_trash(trashProvider ? std::move(trashProvider) : std::make_shared<SystemFileTrashProvider>())
    , m_beforeReadEntry(std::move(beforeReadEntry))
    , m_opener(std::move(opener))
{
    // With one thread, queued jobs run one after another, so a listing and a change from the same
    // worker do not interleave. It also means that a long copy delays every job queued behind it.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("FilesWorker"));
}

// The jobs capture this, so the members must outlive them. Waiting blocks the destroying thread
// until queued jobs are done too, and nothing here cancels them.
FilesWorker::~FilesWorker()
{
    m_pool.waitForDone();
}

// -- Asynchronous entry points --------------------------------------------------------------------

QFuture<FilesResult<FileRoot>> FilesWorker::connectRoot(QUrl url, FileAccessMode mode, QList<FileRoot> roots)
{
    // Arguments are captured by value because the job runs after this call has returned, when the
    // caller's objects may be gone. The other entry points do the same.
    return QtConcurrent::run(&m_pool, [this, url, mode, roots] { return connectRootNow(url, mode, roots); });
}

QFuture<FilesResult<FileListing>> FilesWorker::list(FileRoot root, QUrl directory, Progress onProgress)
{
    // The form that takes a promise is used where a job must notice that its future was cancelled.
    // The progress function is called on the worker thread, so a receiver living elsewhere has to
    // pass the reports on itself.
    return QtConcurrent::run(&m_pool, [this, root, directory, onProgress](QPromise<FilesResult<FileListing>> &promise) {
        const Cancel cancel {[&promise] { return promise.isCanceled(); }};
        promise.addResult(listNow(root, directory, onProgress, cancel));
    });
}

QFuture<FilesResult<FileRoot>> FilesWorker::changeAccessMode(
    FileRoot root, FileAccessMode mode, std::optional<QUrl> chosen)
{
    return QtConcurrent::run(&m_pool, [this, root, mode, chosen] { return changeAccessModeNow(root, mode, chosen); });
}

QFuture<FilesResult<void>> FilesWorker::createFolder(
    FileRoot root, QUrl parent, QString name, std::optional<FileItemIdentity> expectedParent)
{
    return QtConcurrent::run(&m_pool,
        [this, root, parent, name, expectedParent] { return createFolderNow(root, parent, name, expectedParent); });
}

QFuture<FilesResult<FileItemOutcome>> FilesWorker::rename(FileRoot root, FileEntry entry, QString newName)
{
    return QtConcurrent::run(&m_pool, [this, root, entry, newName] { return renameNow(root, entry, newName); });
}

QFuture<FilesResult<FileBatchResult>> FilesWorker::perform(
    FileRoot root, QList<FileEntry> entries, FileBatchAction action)
{
    // Cancelling the future does not discard the job: performNow still goes through the list and
    // records the remaining entries as cancelled.
    return QtConcurrent::run(&m_pool, [this, root, entries, action](QPromise<FilesResult<FileBatchResult>> &promise) {
        const Cancel cancel {[&promise] { return promise.isCanceled(); }};
        promise.addResult(performNow(root, entries, action, cancel));
    });
}

QFuture<FilesResult<FileItemOutcome>> FilesWorker::transfer(FileRoot root, FileEntry entry, QUrl destination, bool copy)
{
    return QtConcurrent::run(
        &m_pool, [this, root, entry, destination, copy] { return transferNow(root, entry, destination, copy, {}); });
}

QFuture<FilesResult<void>> FilesWorker::undo(FileRoot root, FileUndoRecord record)
{
    return QtConcurrent::run(&m_pool, [this, root, record] { return undoNow(root, record); });
}

QCoro::Task<FilesAnswer<void>> FilesWorker::open(FileRoot root, FileEntry entry)
{
    // The disk checks run on the worker, while the code after the await calls the opener outside
    // this job. The shared pointer carries the open root across, so access lasts through the
    // opening.
    auto checking = QtConcurrent::run(&m_pool, [this, root, entry]() -> FilesResult<std::shared_ptr<ResolvedRoot>> {
        auto resolved = checkOpenable(root, {entry});
        if (!resolved)
            return std::unexpected(resolved.error());
        // A folder would pass the checks before this one, so it is refused separately; opening is
        // for entries of other kinds.
        if (entry.kind == FileEntry::Kind::folder)
            return std::unexpected(FileFailure::files(FilesError::packageTraversal));
        return std::make_shared<ResolvedRoot>(std::move(*resolved));
    });
    auto checked = co_await checking;
    if (!checked)
        co_return {std::unexpected(checked.error())};
    // Having no opener counts as a failed opening. The result is kept and not returned at once,
    // because the access has to be given back first in either case.
    const bool opened = m_opener && m_opener->open(entry.url);
    // Access ends on the worker, after the opening returned.
    auto stopping = QtConcurrent::run(&m_pool, [held = std::move(*checked)]() mutable { held.reset(); });
    co_await stopping;
    if (!opened)
        co_return {std::unexpected(FileFailure::files(FilesError::openFailed))};
    co_return {};
}

QCoro::Task<FilesAnswer<void>> FilesWorker::reveal(FileRoot root, QList<FileEntry> entries, FileItemOpening *opener)
{
    if (entries.isEmpty())
        co_return {std::unexpected(FileFailure::files(FilesError::noSelection))};
    if (entries.size() > batchLimit)
        co_return {std::unexpected(FileFailure::files(FilesError::tooManyItems))};
    // One entry that fails its check refuses the whole request, so nothing is shown for a
    // selection that is partly out of date.
    auto checking = QtConcurrent::run(&m_pool, [this, root, entries]() -> FilesResult<std::shared_ptr<ResolvedRoot>> {
        auto resolved = checkOpenable(root, entries);
        if (!resolved)
            return std::unexpected(resolved.error());
        return std::make_shared<ResolvedRoot>(std::move(*resolved));
    });
    auto checked = co_await checking;
    if (!checked)
        co_return {std::unexpected(checked.error())};
    QList<QUrl> urls;
    for (const FileEntry &entry : entries)
        urls.append(entry.url);
    // An opener passed in takes precedence over the worker's own. The pointer is used after the
    // check has been awaited, so whoever passes it must keep it alive until this task has
    // finished.
    FileItemOpening *using_ = opener ? opener : m_opener.get();
    bool shown = false;
    if (using_) {
        auto revealing = using_->reveal(urls);
        shown = co_await revealing;
    }
    auto stopping = QtConcurrent::run(&m_pool, [held = std::move(*checked)]() mutable { held.reset(); });
    co_await stopping;
    if (!shown)
        co_return {std::unexpected(FileFailure::files(FilesError::openFailed))};
    co_return {};
}

// -- Resolving ------------------------------------------------------------------------------------

FilesResult<QUrl> FilesWorker::validateFolder(const QUrl &url)
{
    const auto path = usablePath(url);
    if (!path)
        return fail(FilesError::unavailable);
    // The item at the path itself is examined before realpath runs. Afterwards a link could no
    // longer be told from the folder it leads to.
    const auto stat = statAt(AT_FDCWD, path->toUtf8());
    if (!stat)
        return fail(FilesError::unavailable);
    if (stat->type == S_IFLNK)
        return fail(FilesError::linkTraversal);
    if (stat->type != S_IFDIR)
        return fail(FilesError::unavailable);
    const auto resolved = realPath(*path);
    if (!resolved)
        return fail(FilesError::unavailable);
    // The canonical, cleaned form is what gets stored as a root's path and what resolveRoot later
    // compares with it, so both sides must come from here.
    return urlForPath(QDir::cleanPath(*resolved));
}

// Every operation on an existing root starts here. A bookmark that still resolves is not enough:
// the folder must be at the stored path and, where the bookmark recorded an identity, must also be
// the same folder.
FilesResult<FilesWorker::ResolvedRoot> FilesWorker::resolveRoot(const FileRoot &root) const
{
    const auto resolution = m_access->resolveBookmark(root.bookmarkData);
    if (!resolution)
        return fail(FilesError::unavailable);
    if (resolution->isStale)
        return fail(FilesError::staleBookmark);
    if (!m_access->startAccessing(resolution->url))
        return fail(FilesError::unavailable);
    // Made directly after startAccessing so that each return below gives the access back through
    // the destructor. Placing a check between the two would leak the access when it fails.
    ResolvedRoot resolved(m_access, resolution->url);
    const auto folder = validateFolder(resolution->url);
    if (!folder)
        return std::unexpected(folder.error());
    // A folder that was moved or renamed may still be found by its bookmark. It is reported as
    // stale, because stored URLs below the old path would no longer fit.
    if (folder->toLocalFile() != root.path)
        return fail(FilesError::staleBookmark);
    resolved.folderURL = *folder;
    auto fd = openDirectoryNoFollow(*folder, true);
    if (!fd)
        return std::unexpected(fd.error());
    // Taken from the descriptor that later work uses, so the comparison below concerns that very
    // folder and not whatever the path names a moment later.
    const auto identity = identityOf(fd->get());
    if (!identity)
        return fail(FilesError::unavailable);
    // The folder opened must be the one the bookmark recorded, not one put there since.
    if (const auto recorded = bookmarkIdentity(root.bookmarkData, root.path); recorded && *recorded != *identity)
        return fail(FilesError::staleBookmark);
    resolved.fd = std::move(*fd);
    resolved.identity = *identity;
    return resolved;
}

FilesResult<FileRoot> FilesWorker::connectRootNow(
    const QUrl &url, FileAccessMode mode, const QList<FileRoot> &roots) const
{
    if (!m_access->startAccessing(url))
        return fail(FilesError::unavailable);
    ResolvedRoot access(m_access, url);
    const auto folder = validateFolder(url);
    if (!folder)
        return std::unexpected(folder.error());
    const QString b = QDir::cleanPath(folder->toLocalFile());
    // The slash belongs to the comparison: "/data/a" contains "/data/a/x" but not "/data/ab". For
    // "/" a further slash would match nothing, so it is tested on its own.
    const auto inside = [](const QString &inner, const QString &outer) {
        return outer == u"/" ? inner.startsWith(u'/') : inner.startsWith(outer + u'/');
    };
    // Roots may not contain one another, in either direction. The folder already connected under
    // the same path is passed over, since connecting it again renews it.
    for (const FileRoot &root : roots) {
        if (root.path == b)
            continue;
        const QString a = QDir::cleanPath(root.path);
        if (a == b || inside(b, a) || inside(a, b))
            return fail(FilesError::overlappingRoot);
    }
    const auto bookmark = m_access->makeBookmark(url, mode);
    if (!bookmark)
        return std::unexpected(bookmark.error());
    // A new id is replaced by the old one when the path is already connected, so anything that
    // refers to the root by id, such as an undo record, still fits after reconnecting.
    QUuid id = platform::newUuid();
    for (const FileRoot &root : roots) {
        if (root.path == b) {
            id = root.id;
            break;
        }
    }
    // The folder "/" has no last component to use as a name, so its path is shown instead.
    return FileRoot {id, folder->fileName().isEmpty() ? b : folder->fileName(), b, mode, *bookmark};
}

FilesResult<FileRoot> FilesWorker::changeAccessModeNow(
    const FileRoot &root, FileAccessMode mode, const std::optional<QUrl> &chosen) const
{
    // Full access needs a folder chosen anew and cannot be derived from the stored bookmark. Going
    // back to read-only needs no choice and works from the existing root.
    if (mode == FileAccessMode::fullAccess) {
        if (!chosen)
            return fail(FilesError::reauthorizationRequired);
        if (!m_access->startAccessing(*chosen))
            return fail(FilesError::unavailable);
        ResolvedRoot access(m_access, *chosen);
        const auto folder = validateFolder(*chosen);
        if (!folder)
            return std::unexpected(folder.error());
        // The choice must lead to the folder that is already connected. Accepting another one
        // would leave the root's id and name attached to different contents.
        if (folder->toLocalFile() != root.path)
            return fail(FilesError::wrongFolder);
        const auto bookmark = m_access->makeBookmark(*chosen, FileAccessMode::fullAccess);
        if (!bookmark)
            return std::unexpected(bookmark.error());
        // Starting from a copy keeps the id, name and path, so only the mode and the bookmark
        // differ for the holder of the root.
        FileRoot changed = root;
        changed.mode = FileAccessMode::fullAccess;
        changed.bookmarkData = *bookmark;
        return changed;
    }
    const auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto bookmark = m_access->makeBookmark(resolved->folderURL, FileAccessMode::readOnly);
    if (!bookmark)
        return std::unexpected(bookmark.error());
    FileRoot changed = root;
    changed.mode = FileAccessMode::readOnly;
    changed.bookmarkData = *bookmark;
    return changed;
}

// -- Listing --------------------------------------------------------------------------------------

FilesResult<FileListing> FilesWorker::listNow(
    const FileRoot &root, const QUrl &directory, const Progress &onProgress, const Cancel &cancel) const
{
    const auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto folder = containedURL(directory, resolved->folderURL, containFolder, resolved->fd.get());
    if (!folder)
        return std::unexpected(folder.error());
    // Opening "." again gives a separate read position, so the listing begins at the first entry
    // whatever was done with the descriptor it came from.
    UniqueFd first(::openat(folder->item.get(), ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!first.valid())
        return fail(FilesError::unavailable);
    const auto stream = platform::openDirectoryStream(first.get());
    if (!stream)
        return fail(FilesError::unavailable);
    // Confirms that the reopened folder is the one found by containedURL. This identity then
    // serves as the reference for the checks made between reports.
    const auto directoryIdentity = identityOf(first.get());
    if (!directoryIdentity || *directoryIdentity != folder->stat.identity)
        return fail(FilesError::changedParent);
    if (const auto unchanged = verifyDirectoryUnchanged(folder->url, first.get()); !unchanged)
        return std::unexpected(unchanged.error());

    const auto report = [&](const FileListing &listing) {
        if (onProgress)
            onProgress(listing);
    };
    // The first report is sent before anything is read: no entries, zero counts, not complete, but
    // already with the folder's identity. In later reports delta carries new entries only, while
    // its counts cover the listing so far.
    FileListing total {{}, 0, 0, false, *directoryIdentity};
    FileListing delta = total;
    report(delta);
    if (cancel())
        return std::unexpected(FileFailure::cancelled());

    // Each report's entries are kept as they were sent and joined once at the end, so the
    // complete listing never regrows entry by entry.
    constexpr int reportEvery = 64;
    QList<QList<FileEntry>> sent;
    // Includes the closing slash once, so each item's path is a plain joining of two texts. "/"
    // already has it.
    const QString prefix = folder->path == u"/" ? folder->path : folder->path + u'/';
    const ItemUrlMaker urlFor(prefix);
    // Reading runs a little ahead of the reports: the system calls for up to readAhead entries
    // (or for as long as readAheadTime) first, then their entries are made, then their reports
    // go out one after another. Text, URLs and allocations squeezed between system calls cost
    // several times more, the caches cold after each call, and reports sent together wake the
    // receiving thread once rather than once each. The first report goes as soon as it is read.
    constexpr int readAhead = 8 * reportEvery;
    constexpr qint64 readAheadTime = 8; // ms, half a screen refresh
    struct Read {
        ItemStat stat;
        bool named = false; // name and url made before the read, for the hook
        QString name;
        QUrl url;
        // An offset and not a pointer, because the array of names may move in memory when it
        // grows.
        int offset = 0; // of the name's bytes in `names`
        int size = 0;
    };
    // Where a report falls among the reads, and its counts.
    struct Step {
        int scannedCount = 0;
        int skippedCount = 0;
        int readsEnd = 0;
    };
    // The slots are created once and reused by each round; readCount says how many are in use.
    // Names go together into one byte array, whose reserve of 512 times 32 bytes is a starting
    // size and not a limit.
    std::vector<Read> reads(readAhead);
    int readCount = 0;
    std::vector<char> names;
    names.reserve(readAhead * 32);
    std::vector<Step> steps;
    // A running sum over the whole listing that is never set back. It stays apart from
    // total.skippedCount until the end, because it becomes known later than the other skips.
    int unsupported = 0; // pipes, sockets and devices, found as their entries are made
    // Turns the reads from `from` up to but not including `to` into entries. It moves names and
    // URLs out of their slots, so each range may be converted once only.
    const auto makeEntries = [&](int from, int to) {
        QList<FileEntry> made;
        made.reserve(to - from);
        for (Read &read : std::span(reads).subspan(from, to - from)) {
            if (!read.named) {
                read.name = QString::fromUtf8(names.data() + read.offset, read.size);
                read.url = urlFor(prefix + read.name);
            }
            // Clears the mark for the next round, in which this slot belongs to another item and
            // must not pass for one that has its name already.
            read.named = false;
            if (auto entry = entryFromStat(std::move(read.url), std::move(read.name), read.stat))
                made.append(std::move(*entry));
            else
                ++unsupported;
        }
        return made;
    };
    // Makes the entries of all waiting steps first and sends the reports afterwards. With no step
    // waiting it does nothing and succeeds, which the call after the loop relies on.
    const auto sendReports = [&]() -> FilesResult<void> {
        const qsizetype firstSent = sent.size();
        int from = 0;
        for (Step &step : steps) {
            sent.append(makeEntries(from, step.readsEnd));
            // Example: of 64 names two could not be read and one is a socket. The step holds 2,
            // the conversion raises unsupported to 1, and the report says 3 skipped with 61
            // entries.
            step.skippedCount += unsupported;
            from = step.readsEnd;
        }
        for (qsizetype i = 0; i < qsizetype(steps.size()); ++i) {
            delta.entries = sent[firstSent + i];
            delta.scannedCount = steps[i].scannedCount;
            delta.skippedCount = steps[i].skippedCount;
            report(delta);
            // Gives up this reference to the list, leaving it to `sent` and to a receiver that
            // kept it. That is what allows the final joining to move entries.
            delta.entries = {};
            if (cancel())
                return std::unexpected(FileFailure::cancelled());
            // Looks the folder up by its URL again after each report, so a listing stops soon
            // after the folder was replaced instead of reading on in one that is no longer there.
            const auto now = itemIdentity(folder->url);
            if (!now)
                return std::unexpected(now.error());
            if (*now != *directoryIdentity)
                return fail(FilesError::changedParent);
        }
        steps.clear();
        return {};
    };
    QElapsedTimer sinceSent;
    sinceSent.start();
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(stream.get());
        if (!entry) {
            if (errno)
                return std::unexpected(FileFailure::posix(errno));
            break;
        }
        const QByteArrayView bytes(entry->d_name);
        // These two are neither counted as scanned nor as skipped, so an empty folder ends with
        // both counts at zero.
        if (bytes == "." || bytes == "..") {
            if (cancel())
                return std::unexpected(FileFailure::cancelled());
            continue;
        }
        ++total.scannedCount;
        // A name that is not UTF-8 has no faithful text: it is counted, never shown under a
        // substitute that would name another item. A leading byte order mark would be dropped
        // by the decoding, so it does not round-trip either.
        bool kept = false;
        if (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF")) {
            Read &read = reads[readCount];
            bool hookPassed = true;
            // The hook needs the URL before the item is read, so name and URL are made early here.
            // A cancelled failure from it ends the listing; another failure just counts this item
            // as skipped.
            if (m_beforeReadEntry) {
                read.name = QString::fromUtf8(bytes);
                read.url = urlFor(prefix + read.name);
                read.named = true;
                const auto hook = m_beforeReadEntry(read.url);
                if (!hook && hook.error().kind == FileFailure::Kind::cancelled)
                    return std::unexpected(hook.error());
                hookPassed = bool(hook);
            }
            if (cancel())
                return std::unexpected(FileFailure::cancelled());
            if (hookPassed) {
                // An item deleted since readdir returned its name fails here and is counted as
                // skipped, without ending the listing. The slot is claimed by raising readCount
                // only once the read succeeded.
                if (const auto stat = statAt(first.get(), entry->d_name)) {
                    read.stat = *stat;
                    read.offset = int(names.size());
                    read.size = int(bytes.size());
                    names.insert(names.end(), bytes.begin(), bytes.end());
                    ++readCount;
                    kept = true;
                }
            }
            // The slot was not claimed, so the next item gets it. Text left by the hook branch has
            // to go, or that item could appear under this one's name.
            if (!kept && read.named) {
                read.named = false;
                read.name.clear();
                read.url.clear();
            }
        }
        if (!kept)
            ++total.skippedCount;
        // Counts scanned names, not kept ones, so a folder full of skipped names still reports
        // progress. The step notes how far the reads had come at this point.
        if (total.scannedCount % reportEvery == 0) {
            steps.push_back({total.scannedCount, total.skippedCount, readCount});
            // The room test looks one step ahead, since up to 64 more reads can arrive before the
            // next test. With 448 slots used, 448 + 64 is 512 and still fits; with 512 used it
            // does not, so the reads are sent and the slots start again at 0.
            if (total.scannedCount == reportEvery || readCount + reportEvery > readAhead
                || sinceSent.hasExpired(readAheadTime)) {
                if (const auto reported = sendReports(); !reported)
                    return std::unexpected(reported.error());
                readCount = 0;
                names.clear();
                sinceSent.restart();
            }
        } else if (cancel()) {
            return std::unexpected(FileFailure::cancelled());
        }
    }
    // Must be taken before sendReports empties the steps. Example: 150 names kept since the last
    // sending give steps ending at 64 and 128 if their boundaries fall there, so the last report
    // starts at 128 and carries 22 entries.
    const int afterLastStep = steps.empty() ? 0 : steps.back().readsEnd;
    if (const auto reported = sendReports(); !reported)
        return std::unexpected(reported.error());
    delta.entries = makeEntries(afterLastStep, readCount);
    // From here the skipped count also includes the unsupported items, so scanned minus skipped
    // equals the number of entries and can be used as the exact size to reserve.
    total.skippedCount += unsupported;
    // Checked once more before anything is called complete. A receiver can thus take a report
    // marked complete as the end of a listing whose folder passed this last check.
    if (const auto unchanged = verifyDirectoryUnchanged(folder->url, first.get()); !unchanged)
        return std::unexpected(unchanged.error());
    total.isComplete = true;
    // The last report holds just the entries after the last step, and is sent even when there are
    // none. The returned listing, in contrast, holds them all.
    delta.scannedCount = total.scannedCount;
    delta.skippedCount = total.skippedCount;
    delta.isComplete = true;
    report(delta);
    // A report its receiver has let go of is no longer shared: its entries move instead of being
    // copied one by one.
    total.entries.reserve(total.scannedCount - total.skippedCount);
    for (QList<FileEntry> &entries : sent)
        total.entries.append(std::move(entries));
    total.entries.append(std::move(delta.entries));
    return total;
}

// -- Checks ---------------------------------------------------------------------------------------

FilesResult<FilesWorker::CheckedItem> FilesWorker::checkItem(
    const ResolvedRoot &root, const FileEntry &entry, bool allowPackage) const
{
    // Without an identity there is nothing to prove that the item on disk is the one the caller
    // saw, so such an entry cannot be changed.
    if (!entry.identity)
        return fail(FilesError::staleItem);
    // Rename, move and trash pass true here and copy passes false, which selects a different
    // containment rule for items that will be copied.
    auto contained
        = containedURL(entry.url, root.folderURL, allowPackage ? containItem : containCopiedItem, root.fd.get());
    if (!contained)
        return std::unexpected(contained.error());
    const auto fresh = entryFromStat(contained->url, QString::fromUtf8(contained->name), contained->stat);
    if (!fresh)
        return std::unexpected(fresh.error());
    // Identity alone would accept an item renamed in the meantime, and a name alone would accept a
    // new item in the old place. Both have to match, and the kind as well.
    if (fresh->identity != entry.identity || fresh->name != entry.name || fresh->kind != entry.kind)
        return fail(FilesError::staleItem);
    if (!fresh->isDownloaded)
        return fail(FilesError::notDownloaded);
    // A second reading through the held parent folder, after the work above. It also supplies the
    // link count, which is not part of the entry.
    const auto now = statAt(contained->parent.get(), contained->name);
    if (!now || now->identity != *entry.identity)
        return fail(FilesError::staleItem);
    // A file with a second name elsewhere is refused, because a change made here would concern
    // that other name's file too. Folders are left out, as their link count commonly exceeds one
    // for other reasons.
    if (now->type == S_IFREG && now->linkCount != 1)
        return fail(FilesError::hardLink);
    return CheckedItem {std::move(*contained), *fresh};
}

// Finds the parent folder and the name for something that does not exist yet. The look at `exists`
// gives an early answer only; the final one comes from mkdirat or the exclusive rename, which fail
// if the name appears later.
FilesResult<ContainedItem> FilesWorker::availableDestination(const QUrl &url, const ResolvedRoot &root) const
{
    auto contained = containedURL(url, root.folderURL, containNewItem, root.fd.get());
    if (!contained)
        return std::unexpected(contained.error());
    if (contained->exists)
        return fail(FilesError::collision);
    return contained;
}

// Walks the whole tree before a copy writes anything, so an item that cannot be copied is found
// while there is nothing to clean up. It stops at the first obstacle and does not collect them.
FilesResult<void> FilesWorker::checkCopyable(int parentFd, const QByteArray &name, const Cancel &cancel, bool top) const
{
    if (cancel())
        return std::unexpected(FileFailure::cancelled());
    const auto stat = statAt(parentFd, name);
    if (!stat)
        return std::unexpected(stat.error());
    // The selected item being a link and a link somewhere below it are told apart for the message.
    // The recursive calls pass false for `top`.
    if (stat->type == S_IFLNK)
        return fail(top ? FilesError::linkTraversal : FilesError::unsupportedCopy);
    if (stat->type == S_IFREG)
        return {};
    if (stat->type != S_IFDIR)
        return fail(FilesError::unsupportedItem);
    UniqueFd folder(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return std::unexpected(FileFailure::posix(errno));
    const auto stream = platform::openDirectoryStream(folder.get());
    if (!stream)
        return std::unexpected(FileFailure::posix(EIO));
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(stream.get());
        // errno was cleared just before readdir, so zero means that the end of the folder was
        // reached with every child accepted.
        if (!entry)
            return errno ? stopWith(FileFailure::posix(errno)) : FilesResult<void> {};
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        if (const auto checked = checkCopyable(folder.get(), child, cancel, false); !checked)
            return checked;
    }
}

// Compares identity, name and kind as checkItem does, but leaves out the download and hard link
// checks. The returned root still holds its access, and the caller decides how long that lasts.
FilesResult<FilesWorker::ResolvedRoot> FilesWorker::checkOpenable(
    const FileRoot &root, const QList<FileEntry> &entries) const
{
    auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    for (const FileEntry &entry : entries) {
        if (!entry.identity)
            return fail(FilesError::staleItem);
        const auto contained = containedURL(entry.url, resolved->folderURL, containItem, resolved->fd.get());
        if (!contained)
            return std::unexpected(contained.error());
        const auto fresh = entryFromStat(contained->url, QString::fromUtf8(contained->name), contained->stat);
        if (!fresh)
            return std::unexpected(fresh.error());
        if (fresh->identity != entry.identity || fresh->name != entry.name || fresh->kind != entry.kind)
            return fail(FilesError::staleItem);
    }
    return resolved;
}

// -- Changes --------------------------------------------------------------------------------------

FilesResult<void> FilesWorker::createFolderNow(const FileRoot &root, const QUrl &parent, const QString &name,
    const std::optional<FileItemIdentity> &expectedParent) const
{
    if (root.mode != FileAccessMode::fullAccess)
        return fail(FilesError::readOnly);
    // The name is checked before it is joined to a path, since a slash in it would address a
    // different folder.
    if (const auto valid = validateItemName(name); !valid)
        return valid;
    const auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto folder = containedURL(parent, resolved->folderURL, containFolder, resolved->fd.get());
    if (!folder)
        return std::unexpected(folder.error());
    const auto target = availableDestination(urlForPath(childPath(folder->path, name)), *resolved);
    if (!target)
        return std::unexpected(target.error());
    // The parent was looked up a second time for the target, so it is compared with the folder
    // found first. They differ if the folder was exchanged between the two lookups.
    const auto held = identityOf(target->parent.get());
    if (!held)
        return fail(FilesError::unavailable);
    // The caller may also name the folder it had in view. Without that expectation only the two
    // lookups here have to agree.
    if (*held != folder->stat.identity || (expectedParent && *expectedParent != *held))
        return fail(FilesError::changedParent);
    if (const auto unchanged = verifyDirectoryUnchanged(folder->url, target->parent.get()); !unchanged)
        return unchanged;
    // Creating and testing for an existing name are one step in mkdirat, so two creators cannot
    // both succeed. The process's umask may take permissions away from 0755.
    if (::mkdirat(target->parent.get(), target->name.constData(), 0755) != 0)
        return errno == EEXIST ? fail(FilesError::collision) : stopWith(FileFailure::posix(errno));
    return {};
}

FilesResult<FileItemOutcome> FilesWorker::renameNow(
    const FileRoot &root, const FileEntry &entry, const QString &newName) const
{
    if (root.mode != FileAccessMode::fullAccess)
        return fail(FilesError::readOnly);
    if (const auto valid = validateItemName(newName); !valid)
        return std::unexpected(valid.error());
    const auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto checked = checkItem(*resolved, entry, true);
    if (!checked)
        return std::unexpected(checked.error());
    const ContainedItem &item = checked->item;
    // The same name is the same bytes: two spellings of one accented letter are two names here.
    if (newName.toUtf8() == item.name)
        return FileItemOutcome {checked->fresh, item.url, std::nullopt, std::nullopt, std::nullopt};
    // The new path is built from the item's checked path and not from the entry, so the item stays
    // in the folder where it was found.
    const QString parent = parentPath(item.path);
    const auto target = availableDestination(urlForPath(childPath(parent, newName)), *resolved);
    if (!target)
        return std::unexpected(target.error());
    // Both descriptors stand for the same path but were opened by separate lookups. Their
    // identities go to the rename and into the undo record.
    const auto originalParent = identityOf(item.parent.get());
    const auto currentParent = identityOf(target->parent.get());
    if (!originalParent || !currentParent)
        return fail(FilesError::changedParent);
    const QUrl parentURL = urlForPath(parent);
    if (const auto renamed = renameExclusively(item.parent.get(), item.name, parentURL, target->parent.get(),
            target->name, parentURL, *entry.identity, *originalParent, *currentParent);
        !renamed)
        return std::unexpected(renamed.error());
    // The record keeps what undoNow will compare: the root, the item and both parent folders, each
    // by identity. The empty last two fields belong to trashed items. The item's identity remains
    // valid, since a rename does not change it.
    FileUndoRecord record {platform::newUuid(), root.id, root.path, FileUndoRecord::Kind::rename, item.url, target->url,
        *entry.identity, resolved->identity, *originalParent, *currentParent, std::nullopt, {}};
    return FileItemOutcome {checked->fresh, target->url, record, std::nullopt, std::nullopt};
}

FilesResult<FileItemOutcome> FilesWorker::transferNow(
    const FileRoot &root, const FileEntry &entry, const QUrl &destination, bool copy, const Cancel &cancel) const
{
    if (root.mode != FileAccessMode::fullAccess)
        return fail(FilesError::readOnly);
    const auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto checked = checkItem(*resolved, entry, !copy);
    if (!checked)
        return std::unexpected(checked.error());
    const ContainedItem &item = checked->item;
    const auto folder = containedURL(destination, resolved->folderURL, containFolder, resolved->fd.get());
    if (!folder)
        return std::unexpected(folder.error());
    // Stops a folder from going into itself or into something below it: "/r/a" cannot be put in
    // "/r/a/b". The test comes before the copy, which would otherwise keep finding its own output.
    if (isSameOrInside(folder->url, item.url))
        return fail(FilesError::recursiveDestination);
    const QString name = QString::fromUtf8(item.name);
    // The item keeps its name, so choosing the folder it is already in leads to its own path and
    // ends as a collision.
    const auto target = availableDestination(urlForPath(childPath(folder->path, name)), *resolved);
    if (!target)
        return std::unexpected(target.error());

    if (copy) {
        if (const auto copyable = checkCopyable(item.parent.get(), item.name, cancel, true); !copyable)
            return std::unexpected(copyable.error());
        // Walking a large tree takes time, so the item is examined again before copying starts.
        // The whole entry is compared here, which also notices changes that leave the identity
        // alone.
        const auto again = checkItem(*resolved, entry, false);
        if (!again)
            return std::unexpected(again.error());
        if (again->fresh != checked->fresh)
            return fail(FilesError::staleItem);
        // Copied under a name of our own first, so a failed or cancelled copy leaves nothing
        // half-made under the item's name, and a finished one never replaces anything.
        const QByteArray temporary
            = ".plenk-copy-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        const std::function<bool()> cancelled = [&cancel] { return cancel(); };
        // The temporary item is made in the target folder itself, so giving it its final name is a
        // rename within one folder and does not move data again.
        auto copied = copyTree(item.parent.get(), item.name, target->parent.get(), temporary, cancelled);
        if (copied) {
            const int error = platform::renameNoReplace(
                target->parent.get(), temporary.constData(), target->parent.get(), target->name.constData());
            if (error)
                copied = error == EEXIST ? fail(FilesError::collision) : stopWith(FileFailure::posix(error));
        }
        // Reached both when copying stopped halfway and when the final name was taken in the
        // meantime. In each case the temporary tree goes and the original failure is returned, not
        // one from the clean-up.
        if (!copied) {
            removeTree(target->parent.get(), temporary);
            return std::unexpected(copied.error());
        }
        // A copy carries no undo record, because the original was not changed.
        return FileItemOutcome {checked->fresh, target->url, std::nullopt, std::nullopt, std::nullopt};
    }

    const auto originalParent = identityOf(item.parent.get());
    const auto currentParent = identityOf(target->parent.get());
    if (!originalParent || !currentParent)
        return fail(FilesError::changedParent);
    if (const auto moved = renameExclusively(item.parent.get(), item.name, urlForPath(parentPath(item.path)),
            target->parent.get(), target->name, folder->url, *entry.identity, *originalParent, *currentParent);
        !moved)
        return std::unexpected(moved.error());
    FileUndoRecord record {platform::newUuid(), root.id, root.path, FileUndoRecord::Kind::move, item.url, target->url,
        *entry.identity, resolved->identity, *originalParent, *currentParent, std::nullopt, {}};
    return FileItemOutcome {checked->fresh, target->url, record, std::nullopt, std::nullopt};
}

// Does not look at the access mode; performNow has done that before it calls this. The root is
// resolved again for each item, so a root lost halfway through a batch makes the later items fail.
FilesResult<FileItemOutcome> FilesWorker::trashNow(const FileRoot &root, const FileEntry &entry) const
{
    const auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto checked = checkItem(*resolved, entry, true);
    if (!checked)
        return std::unexpected(checked.error());
    const ContainedItem &item = checked->item;
    // Read before the item leaves, because undo has to recognise the folder that it came from.
    const auto originalParent = identityOf(item.parent.get());
    if (!originalParent)
        return std::unexpected(originalParent.error());
    const auto trashed = m_trash->trashItem(item.parent.get(), item.name, item.url);
    if (!trashed)
        return std::unexpected(trashed.error());
    // From here on the item is already in the trash, so later difficulties no longer make the call
    // fail. They yield a successful outcome that carries this sentence in place of an undo record.
    const QString noUndo = filesErrorSentence(FilesError::undoUnavailable);
    if (trashed->location.isEmpty())
        return FileItemOutcome {checked->fresh, std::nullopt, std::nullopt, std::nullopt, noUndo};
    const QUrl location = urlForPath(QDir::cleanPath(trashed->location.toLocalFile()));
    const FileItemOutcome withoutUndo {checked->fresh, location, std::nullopt, std::nullopt, noUndo};
    const QString path = location.toLocalFile();
    const auto resolvedPath = realPath(path);
    // Undo is offered only if the reported place can be verified: a local path other than the old
    // one, free of links, and holding the item with its former identity. A trash that made a new
    // copy of the item fails the last condition.
    const auto identity = itemIdentity(location);
    if (!location.isLocalFile() || path == item.path || !resolvedPath || *resolvedPath != path || !identity
        || *identity != *entry.identity)
        return withoutUndo;
    // A missing bookmark does not rule out undo; the record then has none and undoNow reaches the
    // trash by its path alone.
    const auto bookmark = m_access->makeBookmark(location, FileAccessMode::fullAccess);
    const auto trashFolder = itemIdentity(urlForPath(parentPath(path)));
    if (!trashFolder)
        return withoutUndo;
    FileUndoRecord record {platform::newUuid(), root.id, root.path, FileUndoRecord::Kind::trash, item.url, location,
        *identity, resolved->identity, *originalParent, *trashFolder,
        bookmark ? std::optional<QByteArray>(*bookmark) : std::nullopt, trashed->infoPath};
    return FileItemOutcome {checked->fresh, location, record, std::nullopt, std::nullopt};
}

FilesResult<FileBatchResult> FilesWorker::performNow(
    const FileRoot &root, const QList<FileEntry> &entries, const FileBatchAction &action, const Cancel &cancel) const
{
    if (root.mode != FileAccessMode::fullAccess)
        return fail(FilesError::readOnly);
    if (entries.isEmpty())
        return fail(FilesError::noSelection);
    if (entries.size() > batchLimit)
        return fail(FilesError::tooManyItems);
    // The same URL given twice refuses the batch before anything is touched. Otherwise the first
    // action could move the item away and the second would report a failure for it.
    QSet<QUrl> seen;
    for (const FileEntry &entry : entries)
        seen.insert(entry.url);
    if (seen.size() != entries.size())
        return fail(FilesError::tooManyItems);

    // Several items trashed together skip the disk flush per record and sync the trash folders
    // once at the end; a single item keeps its record on disk before it moves.
    struct TrashBatch {
        // Null for copies, moves and single items, in which case both calls are left out. Being
        // tied to the object's lifetime, the batch is also ended on an exception.
        FileTrashProviding *trash;
        explicit TrashBatch(FileTrashProviding *t)
            : trash(t)
        {
            if (trash)
                trash->beginBatch();
        }
        ~TrashBatch()
        {
            if (trash)
                trash->endBatch();
        }
        TrashBatch(const TrashBatch &) = delete;
        TrashBatch &operator=(const TrashBatch &) = delete;
    } const batch(action.kind == FileBatchAction::Kind::trash && entries.size() > 1 ? m_trash.get() : nullptr);

    // Receives one outcome per entry in the order given, so callers can match them by position.
    FileBatchResult result;
    for (const FileEntry &entry : entries) {
        // Once cancelled, this item and every later one fail without being touched.
        FilesResult<FileItemOutcome> outcome = std::unexpected(FileFailure::cancelled());
        if (!cancel()) {
            switch (action.kind) {
            case FileBatchAction::Kind::copy:
                outcome = transferNow(root, entry, action.to, true, cancel);
                break;
            case FileBatchAction::Kind::move:
                outcome = transferNow(root, entry, action.to, false, cancel);
                break;
            case FileBatchAction::Kind::trash:
                outcome = trashNow(root, entry);
                break;
            }
        }
        // A failed item becomes an outcome with its message and the loop goes on. The batch as a
        // whole fails only through the checks before the loop, so a successful result can still
        // contain failures.
        if (outcome)
            result.outcomes.append(*outcome);
        else
            result.outcomes.append(
                FileItemOutcome {entry, std::nullopt, std::nullopt, outcome.error().message(), std::nullopt});
    }
    return result;
}

FilesResult<void> FilesWorker::undoNow(const FileRoot &root, const FileUndoRecord &record) const
{
    if (root.mode != FileAccessMode::fullAccess)
        return fail(FilesError::readOnly);
    // Compared before the disk is touched. A record from another root, or from this one under a
    // different path, has URLs that cannot be judged here.
    if (record.rootID != root.id || record.rootPath != root.path)
        return fail(FilesError::outsideRoot);
    const auto resolved = resolveRoot(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    // The path can be right and the folder a new one, in which case the recorded places inside it
    // no longer mean anything.
    if (resolved->identity != record.rootIdentity)
        return fail(FilesError::changedParent);
    const QString originalPath = QDir::cleanPath(record.originalURL.toLocalFile());
    const auto originalParent
        = containedURL(urlForPath(parentPath(originalPath)), resolved->folderURL, containFolder, resolved->fd.get());
    if (!originalParent)
        return std::unexpected(originalParent.error());
    // The item goes back only into the very folder it left. A folder since created with the same
    // name is refused, even though the path would lead there.
    if (originalParent->stat.identity != record.originalParentIdentity)
        return fail(FilesError::changedParent);
    // The old place must be free again. Undo does not replace an item that has taken the name
    // since.
    const auto target = availableDestination(record.originalURL, *resolved);
    if (!target)
        return std::unexpected(target.error());

    // Declared out here so that access to the trashed item lasts until the rename below is done.
    // It stays empty for renames and moves, and for records without a bookmark.
    std::optional<ResolvedRoot> trashAccess;
    UniqueFd currentParent;
    QByteArray currentName;
    const QString currentPath = QDir::cleanPath(record.currentURL.toLocalFile());
    if (record.kind == FileUndoRecord::Kind::trash) {
        if (record.trashBookmark) {
            const auto resolution = m_access->resolveBookmark(*record.trashBookmark);
            // The bookmark must lead to the recorded place in the trash. If the item was moved
            // within the trash or elsewhere, undo is given up instead of following it.
            if (!resolution || resolution->isStale || QDir::cleanPath(resolution->url.toLocalFile()) != currentPath)
                return fail(FilesError::undoUnavailable);
            if (!m_access->startAccessing(resolution->url))
                return fail(FilesError::undoUnavailable);
            trashAccess.emplace(m_access, resolution->url);
        }
        auto parent = openDirectoryNoFollow(urlForPath(parentPath(currentPath)), true);
        if (!parent)
            return fail(FilesError::staleItem);
        currentParent = std::move(*parent);
        currentName = QFile::encodeName(record.currentURL.fileName());
    } else {
        // A renamed or moved item is still inside the root, so it goes through the same
        // containment check as other items; a trashed one usually lies outside and is opened by
        // its parent path above.
        auto current = containedURL(record.currentURL, resolved->folderURL, containItem, resolved->fd.get());
        if (!current)
            return std::unexpected(current.error());
        currentParent = std::move(current->parent);
        currentName = current->name;
    }
    // Both branches meet here with an open parent and a name. The path must be free of links, and
    // the item and its present folder must be those recorded when the change was made.
    const auto resolvedPath = realPath(currentPath);
    const auto identity = itemIdentity(urlForPath(currentPath));
    const auto parentIdentity = identityOf(currentParent.get());
    if (!resolvedPath || *resolvedPath != currentPath || !identity || *identity != record.identity || !parentIdentity
        || *parentIdentity != record.currentParentIdentity)
        return fail(FilesError::staleItem);
    // Passes the recorded identities and not those just read, so the rename compares its
    // descriptors with the state at the time of the original change. A restored item is again put
    // in place without replacing anything.
    if (const auto restored = renameExclusively(currentParent.get(), currentName, urlForPath(parentPath(currentPath)),
            target->parent.get(), target->name, originalParent->url, record.identity, record.currentParentIdentity,
            record.originalParentIdentity);
        !restored)
        return restored;
    // Done only after the item is back. Removing the record earlier would leave an item in the
    // trash without its origin if the rename then failed.
    if (record.kind == FileUndoRecord::Kind::trash && !record.trashInfoPath.isEmpty())
        m_trash->forgetRestored(record.trashInfoPath);
    return {};
}

// -- The system trash -----------------------------------------------------------------------------

struct SystemFileTrashProvider::Impl {
    explicit Impl(platform::FreedesktopTrash::Options options = {})
        : trash(std::move(options))
    {
    }
    platform::FreedesktopTrash trash;
    // Holds a value between beginBatch and endBatch only. Its presence is what makes trashItem
    // join the items together.
    std::optional<platform::TrashBatch> batch;
};

SystemFileTrashProvider::SystemFileTrashProvider()
    : m_impl(std::make_unique<Impl>())
{
}

// Takes the home trash folder and the lookup from a device number to a folder from the caller,
// instead of leaving them to the defaults of the trash.
SystemFileTrashProvider::SystemFileTrashProvider(
    QString homeTrash, std::function<std::optional<QString>(quint64)> topdirForDevice)
    : m_impl(std::make_unique<Impl>(
        platform::FreedesktopTrash::Options {std::move(homeTrash), std::move(topdirForDevice), {}}))
{
}

// Defined here, where Impl is complete, because destroying the owning pointer needs the full type.
SystemFileTrashProvider::~SystemFileTrashProvider() = default;

FilesResult<FileTrashProviding::Trashed> SystemFileTrashProvider::trashItem(
    int parentFd, const QByteArray &name, const QUrl &url)
{
    // Inside a batch the trash receives a pointer to the shared batch object, and outside one a
    // null pointer. The item is named by its parent descriptor; the path goes along as well.
    const auto receipt
        = m_impl->trash.trash(parentFd, name, url.toLocalFile(), m_impl->batch ? &*m_impl->batch : nullptr);
    if (!receipt) {
        // Only the volume case has an error of its own here. Other failures pass on the system
        // error number from the trash.
        if (receipt.error().kind == platform::TrashFailure::Kind::crossVolume)
            return fail(FilesError::crossVolume);
        return std::unexpected(FileFailure::posix(receipt.error().error));
    }
    return Trashed {urlForPath(receipt->location), receipt->infoPath};
}

void SystemFileTrashProvider::beginBatch()
{
    // Starts with a fresh batch object; one still open would be destroyed by this, so batches do
    // not nest.
    m_impl->batch.emplace();
}

void SystemFileTrashProvider::endBatch()
{
    // Destroying the object is what closes the batch. Without an open batch this does nothing.
    m_impl->batch.reset();
}

void SystemFileTrashProvider::forgetRestored(const QString &infoPath)
{
    // Only a record in a trash's "info" folder, reached without following links.
    const QString folder = parentPath(infoPath);
    // For "/t/info/a.trashinfo" the folder is "/t/info" with 7 characters, so the name starts at
    // index 8 and is "a.trashinfo". A path of another shape is left alone without a report, so a
    // damaged undo record cannot delete some other file.
    if (!infoPath.endsWith(QStringLiteral(".trashinfo")) || !folder.endsWith(QStringLiteral("/info")))
        return;
    // A failure to open the folder or delete the record is passed over, since the item itself has
    // already been restored.
    const auto fd = openDirectoryNoFollow(urlForPath(folder), true);
    if (fd)
        ::unlinkat(fd->get(), QFile::encodeName(infoPath.mid(folder.size() + 1)).constData(), 0);
}

} // namespace plenk
