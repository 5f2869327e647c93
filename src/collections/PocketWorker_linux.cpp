/*
 * Keeps a list in memory in step with an index file and a folder of copies, changing the disk
 * first and the memory only once the index is written. load() reads the index and lets reconcile()
 * settle what an interrupted change left; until it succeeds, the other operations refuse. A change
 * then runs in a fixed order: checkStorageUnchanged(), checkCapacity() when something is added,
 * the copy created or moved, and writeIndex() last, which sets m_entries and m_indexData together.
 * If that last step fails, the caller undoes its work on the copy.
 */
#include "collections/PocketWorker.h"

#include "collections/CaptureItem.h"
#include "collections/TextHelpers.h"
#include "collections/UrlParts.h"
#include "platform/AppPaths.h"
#include "platform/CompareAndWrite.h"
#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"
#include "platform/StrictJson.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plenk {

using namespace Qt::StringLiterals;

namespace {

const QString filesFolder = u"Files"_s;
const QString trashFolder = u"Trash"_s;

std::unexpected<PocketFailure> fail(PocketFailure failure)
{
    return std::unexpected(std::move(failure));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// ENOTDIR means that something above the name is not a folder, so the name cannot exist either.
// Other errors, such as EACCES, leave open whether it is there.
bool isAbsent(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// A name that cannot be examined counts as nothing there. Callers that then move a file to such a
// name use moveNoReplace, which does not rely on this answer.
bool somethingExists(const QString &path)
{
    return platform::fileAttributes(path).has_value();
}

// Errors without a PocketError case become errno values, which leaves the failure's error empty;
// addFiles chooses its wording by that.
PocketFailure fromLocalFileError(platform::LocalFileError error)
{
    using platform::LocalFileError;
    switch (error) {
    case LocalFileError::invalidSelection:
    case LocalFileError::missing:
        return PocketError::invalidSelection;
    case LocalFileError::unavailableCloudFile:
        return PocketError::unavailableCloudFile;
    case LocalFileError::fileTooLarge:
        return PocketError::fileTooLarge;
    case LocalFileError::changedStorage:
        return PocketError::changedStorage;
    case LocalFileError::fileReadNoPermission:
        return PocketFailure::platform(EACCES);
    case LocalFileError::fileReadUnknown:
    case LocalFileError::creationFailed:
        return PocketFailure::platform(EIO);
    }
    // Reached only by a value outside the enumerators. With no default above, the compiler can
    // warn when a new enumerator is left out.
    return PocketFailure::platform(EIO);
}

PocketResult<void> ensurePocketFolder(const QString &path)
{
    if (const auto made = platform::ensureFolder(path); !made)
        return fail(fromLocalFileError(made.error()));
    return {};
}

// Every entry but "." and "..", dotfiles and broken links included, in the system's order.
std::expected<QStringList, int> listFolder(const QString &path)
{
    // With O_NOFOLLOW a symbolic link in the folder's place fails to open, so the names of some
    // other folder are not taken for Pocket's.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        return std::unexpected(error);
    }
    QStringList names;
    while (true) {
        // readdir() returns null both at the end and on an error, and only errno tells them apart.
        // It must be cleared before each call, or an older error would look like a failed listing.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.append(QFile::decodeName(entry->d_name));
    }
    // Taken before closedir(), which may change errno. closedir() also closes fd, which has
    // belonged to the stream since fdopendir().
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        return std::unexpected(error);
    return names;
}

// Returns 0 or the errno. Syncing a file does not put its name on the disk; that takes a sync of
// the folder that holds it.
int syncFolder(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Moves without replacing anything at the destination.
int moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = native(from);
    const QByteArray b = native(to);
    // The kernel tests the destination and renames in one step, so a file that appears there at
    // the last moment gives EEXIST and is not overwritten.
    if (::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is a file system without RENAME_NOREPLACE, ENOSYS a kernel without the call. Both
    // fall through to link() and unlink(), since link() also refuses a name that is taken.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(a.constData(), b.constData()) != 0)
        return errno;
    if (::unlink(a.constData()) != 0)
        return errno;
    return 0;
}

int currentUmask()
{
    // umask() can only be read by setting it, which races with other threads; the kernel
    // reports it in /proc instead.
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // The value is octal: from "Umask:\t0022" the text after the sixth character trims to
            // "0022", which is 18 in decimal.
            if (line.startsWith("Umask:"))
                return line.mid(6).trimmed().toInt(nullptr, 8);
        }
    }
    // Used when /proc cannot be read or has no such line; a new export then gets mode 0644.
    return 022;
}

QString parentOf(const QString &path)
{
    // "/home/a/b.txt" gives "/home/a", and "/b.txt", with its slash at 0, gives "/" and not an
    // empty text.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The text after the last point of the last component; none for ".profile" or "README".
QString pathExtension(const QString &path)
{
    const QString name = lastComponent(path);
    // "archive.tar.gz" gives "gz". A name that ends in a point gives an empty text, which
    // safeFileExtension turns into "bin".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

// realpath() needs the whole path to exist, so this gives nullopt for a file still to be created;
// exportItem therefore resolves the parent folder instead.
std::optional<QString> realPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(native(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
}

// A name Pocket could have given a copy: the lower-case id, a point and a safe extension.
bool isCopyLike(const QString &name)
{
    // 36 characters of id, the point and at least one character of extension make 38. The test
    // also keeps first(36) within the name.
    if (name.size() < 38)
        return false;
    const auto id = platform::parseUuid(QStringView(name).first(36));
    if (!id)
        return false;
    // The parsed id and the name are put into a throwaway item, so names found on disk are judged
    // by the same rule as names in the index. An id written in upper case parses but fails this
    // check.
    const PocketItem probe {*id, PocketKind::file, u"copy"_s, -qInf(), std::nullopt, name, 0};
    return hasValidStoredName(probe);
}

double nowReferenceSeconds()
{
    return platform::unixToReference(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

} // namespace

QString pocketRootPath(const platform::AppPaths &paths)
{
    return paths.dataRoot + u"/Pocket"_s;
}

PocketResult<void> AtomicPocketIndexWriter::replaceIndex(
    const QString &indexPath, const QByteArray &bytes, const std::optional<QByteArray> &expected)
{
    platform::CompareAndWriteOptions options;
    options.read = {.limit = pocket::maxIndexBytes, .singleLink = true};
    options.tempPrefix = QString::fromLatin1(temporaryPrefix);
    // The bytes on disk must be ours even when they already equal the new ones: another
    // window that wrote them has its own idea of the list.
    options.acceptIdentical = false;
    // The comparison just before the rename is the unchanged check of the index write; the
    // worker compared the index at the start of the change as well.
    options.checkBeforeWriting = false;
    options.readBack = false;
    const auto written = platform::compareAndWriteFile(indexPath, bytes, expected, options);
    if (!written) {
        // A failed write keeps its errno for the caller; every other refusal is reported as
        // storage that is not what we last saw.
        if (written.error().error == platform::StoredFileError::writeFailed)
            return fail(PocketFailure::platform(written.error().errorNumber));
        return fail(PocketError::changedStorage);
    }
    return {};
}

PocketResult<PocketCreatedPayload> createFileExclusively(const QByteArray &bytes, const QString &path)
{
    // O_EXCL makes the test and the creation one step: a file or link already under the name is
    // neither opened nor truncated.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_NOFOLLOW | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno == EEXIST ? PocketError::changedStorage : PocketError::storageFailure);
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return fail(PocketError::storageFailure);
    }
    // Read from the open descriptor, not from the path, so it is the identity of the file made
    // here even if the name has since been given to another.
    const PocketCreatedPayload payload {path, st.st_dev, st.st_ino};
    // For failures while fd is open. The failed folder sync further down rolls back by itself,
    // because fd is closed by then.
    const auto abandon = [&] {
        ::close(fd);
        rollBackCreatedFile(payload);
        return fail(PocketError::storageFailure);
    };
    // The umask may have narrowed 0600; it must not be wider either.
    if (::fchmod(fd, 0600) != 0)
        return abandon();
    qsizetype written = 0;
    // write() may take only part of the bytes, so each round goes on from what is already written.
    // An interrupted call is repeated, and a result of 0 counts as a failure so that the loop
    // cannot spin. Empty bytes skip the loop and leave an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon();
        written += n;
    }
    if (::fsync(fd) != 0)
        return abandon();
    ::close(fd);
    // The new name must be on the disk before an index names it.
    if (syncFolder(parentOf(path)) != 0) {
        rollBackCreatedFile(payload);
        return fail(PocketError::storageFailure);
    }
    return payload;
}

void rollBackCreatedFile(const PocketCreatedPayload &payload)
{
    struct stat st { };
    const QByteArray path = native(payload.path);
    // lstat() looks at the name itself, so a link put in the file's place is left alone. So is
    // another file under the same name, or ours once it has a second hard link: a leftover is
    // better than deleting what this call did not make.
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_dev != payload.device
        || st.st_ino != payload.inode)
        return;
    ::unlink(path.constData());
}

std::optional<QString> storedCopyPath(const PocketItem &item, const QString &root, const QString &folder)
{
    // The name check comes first because it guarantees that fileName holds a value before it is
    // read below, and that the name has no slash with which the path could leave the folder.
    if (!hasValidStoredName(item) || !platform::isExistingFolder(root))
        return std::nullopt;
    const QString folderPath = root + u'/' + folder;
    if (!platform::isExistingFolder(folderPath))
        return std::nullopt;
    const QString path = folderPath + u'/' + *item.fileName;
    if (!platform::isPlainRegularFile(path))
        return std::nullopt;
    const auto attributes = platform::fileAttributes(path);
    // Only the size is compared. A copy with other content of the same length passes, which is why
    // importCapture compares the bytes as well.
    if (!attributes || attributes->size != item.byteCount)
        return std::nullopt;
    return path;
}

PocketResult<ChosenFile> readChosenFile(const QString &path, qint64 limit)
{
    if (!path.startsWith(u'/') || containsControlCharacter(path))
        return fail(PocketError::invalidSelection);
    // Whole components are compared, so "a..b" is an ordinary name while "/home/../x" is refused.
    for (const QStringView component : QStringView(path).split(u'/')) {
        if (component == u"." || component == u"..")
            return fail(PocketError::invalidSelection);
    }
    const auto attributes = platform::fileAttributes(path);
    // The type is that of the name itself, so a symbolic link is refused even when it leads to a
    // regular file, and so is a file with more than one hard link.
    if (!attributes || attributes->type != S_IFREG || attributes->linkCount != 1)
        return fail(PocketError::invalidSelection);
    // Aliases, packages and cloud placeholders do not exist here.
    auto bytes = platform::readBoundedFile(path, limit);
    if (!bytes)
        return fail(fromLocalFileError(bytes.error()));
    // The title keeps the full name with its extension. "Report.PDF" is stored with the extension
    // "pdf", "README" with "bin".
    return ChosenFile {std::move(*bytes), pocketTitle(lastComponent(path)), safeFileExtension(pathExtension(path))};
}

PocketWorker::PocketWorker(
    QString rootPath, std::shared_ptr<PocketSecurityScope> scope, std::shared_ptr<PocketIndexWriting> indexWriter)
    : m_root(std::move(rootPath))
    , m_scope(std::move(scope))
    , m_indexWriter(std::move(indexWriter))
{
}

QString PocketWorker::indexPath() const
{
    return m_root + u"/index.json"_s;
}

QString PocketWorker::filesPath() const
{
    return m_root + u'/' + filesFolder;
}

QString PocketWorker::trashPath() const
{
    return m_root + u'/' + trashFolder;
}

PocketResult<QList<PocketItem>> PocketWorker::load()
{
    // A second load answers from memory without reading the disk. A change made there by others is
    // noticed by checkStorageUnchanged at the next operation.
    if (m_loaded)
        return m_entries;
    if (auto made = ensurePocketFolder(m_root); !made)
        return fail(made.error());

    QList<PocketItem> items;
    std::optional<QByteArray> indexData;
    const auto indexAttributes = platform::fileAttributes(indexPath());
    if (!indexAttributes) {
        // Only a missing index means new storage; one that cannot be examined is not ours to
        // overwrite.
        if (!isAbsent(indexAttributes.error()))
            return fail(PocketError::corruptIndex);
        // Copies without an index mean that the list naming them is lost. Going on with an empty
        // list would let reconcile delete them all as unnamed, so new storage is accepted only
        // when both folders are absent or empty.
        for (const QString &folder : {filesPath(), trashPath()}) {
            if (!somethingExists(folder))
                continue;
            if (!platform::isExistingFolder(folder))
                return fail(PocketError::corruptIndex);
            const auto names = listFolder(folder);
            if (!names)
                return fail(PocketFailure::platform(names.error()));
            if (!names->isEmpty())
                return fail(PocketError::corruptIndex);
        }
    } else {
        if (!platform::isPlainRegularFile(indexPath()))
            return fail(PocketError::corruptIndex);
        auto bytes = platform::readBoundedFile(indexPath(), pocket::maxIndexBytes);
        if (!bytes)
            return fail(PocketError::corruptIndex);
        auto decoded = decodePocketIndex(*bytes);
        if (!decoded)
            return fail(PocketError::corruptIndex);
        items = std::move(*decoded);
        // The bytes are kept as read, not encoded again, since later checks compare them with the
        // file byte for byte.
        indexData = std::move(*bytes);
    }

    // The folders are made only after the index was accepted; an index that is refused leaves them
    // as they were.
    if (auto made = ensurePocketFolder(filesPath()); !made)
        return fail(made.error());
    if (auto made = ensurePocketFolder(trashPath()); !made)
        return fail(made.error());
    // Must follow the decoding: reconcile deletes copies that the list does not name, so it needs
    // the complete list.
    if (auto reconciled = reconcile(items); !reconciled)
        return fail(reconciled.error());

    // An index write stopped by a crash leaves its temporary file beside the index.
    if (const auto names = listFolder(m_root)) {
        for (const QString &name : *names) {
            if (name.startsWith(QLatin1StringView(AtomicPocketIndexWriter::temporaryPrefix)) && name.endsWith(u".tmp")
                && platform::isPlainRegularFile(m_root + u'/' + name))
                ::unlink(native(m_root + u'/' + name).constData());
        }
    }

    // Set last, so that a failure anywhere above leaves the worker not loaded and the next load()
    // starts from the beginning.
    m_entries = std::move(items);
    m_indexData = std::move(indexData);
    m_loaded = true;
    return m_entries;
}

PocketResult<void> PocketWorker::checkFoldersUnchanged() const
{
    // Tested here so that both checkStorageUnchanged and writeIndex refuse before a successful
    // load.
    if (!m_loaded)
        return fail(PocketError::notLoaded);
    if (!platform::isExistingFolder(m_root) || !platform::isExistingFolder(filesPath())
        || !platform::isExistingFolder(trashPath()))
        return fail(PocketError::changedStorage);
    return {};
}

PocketResult<void> PocketWorker::checkStorageUnchanged() const
{
    if (auto folders = checkFoldersUnchanged(); !folders)
        return folders;
    // Empty m_indexData after a load means that no index has been written yet. One that turns up
    // meanwhile came from elsewhere and must not be replaced.
    if (m_indexData) {
        if (!platform::isPlainRegularFile(indexPath()))
            return fail(PocketError::changedStorage);
        if (!platform::boundedFileEquals(indexPath(), *m_indexData, pocket::maxIndexBytes))
            return fail(PocketError::changedStorage);
    } else {
        const auto attributes = platform::fileAttributes(indexPath());
        // An index that cannot be examined counts as changed, not as absent.
        if (attributes || !isAbsent(attributes.error()))
            return fail(PocketError::changedStorage);
    }
    return {};
}

PocketResult<void> PocketWorker::checkCapacity(qint64 extraBytes) const
{
    // Speaks for exactly one more item: with 99 entries it passes, with 100 it refuses. Callers
    // look for an existing item first, so that saving the same thing again works in a full Pocket.
    if (m_entries.size() >= pocket::maxItems)
        return fail(PocketError::tooManyItems);
    // Items with text have no file, so their bytes come from the list. Copies are measured on
    // disk, which also counts leftovers in "Trash" that no entry names.
    qint64 noteBytes = 0;
    for (const PocketItem &item : m_entries) {
        if (item.text)
            noteBytes += item.byteCount;
    }
    // Each size is cut to 262,144,001 and the loop ends once the sum gets that far. The sum
    // therefore stays at or below 524,288,001, however large a file claims to be.
    constexpr qint64 overLimit = pocket::maxTotalBytes + 1;
    qint64 copyBytes = 0;
    for (const QString &folder : {filesPath(), trashPath()}) {
        const auto names = listFolder(folder);
        if (!names)
            return fail(PocketFailure::platform(names.error()));
        for (const QString &name : *names) {
            const QString path = folder + u'/' + name;
            if (!platform::isPlainRegularFile(path))
                return fail(PocketError::changedStorage);
            const auto attributes = platform::fileAttributes(path);
            if (!attributes)
                return fail(PocketFailure::platform(attributes.error()));
            copyBytes += std::min<qint64>(attributes->size, overLimit);
            if (copyBytes >= overLimit)
                return fail(PocketError::totalTooLarge);
        }
    }
    // Reaching the limit is allowed: 260,000,000 bytes in use and 2,144,000 more make exactly
    // 262,144,000 and pass; one byte more is refused.
    if (noteBytes + copyBytes + extraBytes > pocket::maxTotalBytes)
        return fail(PocketError::totalTooLarge);
    return {};
}

PocketResult<void> PocketWorker::writeIndex(const QList<PocketItem> &items)
{
    // The writer compares the index with the bytes last read or written, just before it
    // replaces it; the folders are checked here.
    if (auto folders = checkFoldersUnchanged(); !folders)
        return folders;
    // Every entry passed this check when it was read or written.
    if (!pocketItemsAreValid(items, m_entries))
        return fail(PocketError::storageFailure);
    QByteArray bytes = encodePocketIndex(items);
    // The members change only after this succeeds. On a failure they still describe the old index,
    // so callers need to undo nothing but their copy.
    if (auto written = m_indexWriter->replaceIndex(indexPath(), bytes, m_indexData); !written)
        return written;
    m_indexData = std::move(bytes);
    m_entries = items;
    return {};
}

PocketResult<void> PocketWorker::reconcile(const QList<PocketItem> &items) const
{
    // Maps each copy's name to its item. The pointers lead into the caller's list, which must not
    // change while this runs.
    QHash<QString, const PocketItem *> named;
    for (const PocketItem &item : items) {
        if (item.fileName)
            named.insert(*item.fileName, &item);
    }

    // Synced below only when something was moved or deleted in them.
    bool filesChanged = false;
    // "Trash" is settled before "Files" is listed, so that a copy moved back is already there for
    // the second pass.
    const auto trashNames = listFolder(trashPath());
    if (!trashNames)
        return fail(PocketFailure::platform(trashNames.error()));
    for (const QString &name : *trashNames) {
        const QString staged = trashPath() + u'/' + name;
        // A foreign name, or something other than a plain file, ends the load; it is not deleted.
        if (!isCopyLike(name) || !platform::isPlainRegularFile(staged))
            return fail(PocketError::changedStorage);
        const QString home = filesPath() + u'/' + name;
        const auto item = named.constFind(name);
        // A copy in "Trash" goes back only when an item names it and its place in "Files" is free.
        // If no item names it, the removal had reached the index and is finished by deleting it;
        // if the place is taken, the one in "Files" stays.
        if (item != named.cend() && !somethingExists(home)) {
            // A removal stopped before its index was written: the copy goes back.
            if (!storedCopyPath(**item, m_root, trashFolder))
                return fail(PocketError::changedStorage);
            if (const int error = moveNoReplace(staged, home))
                return fail(PocketFailure::platform(error));
            filesChanged = true;
        } else if (::unlink(native(staged).constData()) != 0) {
            return fail(PocketFailure::platform(errno));
        }
    }

    const auto fileNames = listFolder(filesPath());
    if (!fileNames)
        return fail(PocketFailure::platform(fileNames.error()));
    for (const QString &name : *fileNames) {
        // Named copies are not examined here, and one that is missing does not stop the load;
        // exportItem reports it as missingCopy when it is asked for.
        if (named.contains(name))
            continue;
        const QString path = filesPath() + u'/' + name;
        if (!isCopyLike(name) || !platform::isPlainRegularFile(path))
            return fail(PocketError::changedStorage);
        // An addition that never reached the index.
        if (::unlink(native(path).constData()) != 0)
            return fail(PocketFailure::platform(errno));
        filesChanged = true;
    }
    // The results are not looked at: if a crash undoes a move or deletion, the next load does it
    // again.
    if (filesChanged)
        syncFolder(filesPath());
    if (!trashNames->isEmpty())
        syncFolder(trashPath());
    return {};
}

PocketResult<QList<PocketItem>> PocketWorker::saveDraft(const PocketDraft &draft)
{
    if (auto unchanged = checkStorageUnchanged(); !unchanged)
        return fail(unchanged.error());
    if (!draft.isValid() || trimWhitespace(draft.text).isEmpty())
        return fail(PocketError::invalidText);
    QString text;
    QString title;
    if (draft.kind == PocketKind::link) {
        auto link = normalizedLink(draft.text);
        if (!link)
            return fail(link.error());
        text = std::move(*link);
        const auto parts = splitUrl(text);
        QString host = parts ? parts->host : QString();
        // An IPv6 address is shown without its brackets: "[::1]" has 5 characters, and the 3 from
        // position 1 are "::1".
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        // A legal host can be longer than a title may be; it is cut like any other title.
        title = host.isEmpty() ? u"Saved link"_s : pocketTitle(percentDecoded(host).value_or(host));
    } else {
        auto note = validatedNoteText(draft.text);
        if (!note)
            return fail(note.error());
        text = std::move(*note);
        // The title is taken from the first 80 characters of the note; the item's text keeps the
        // whole of it.
        title = pocketTitle(stringPrefix(pocket::noteTitleCharacters, text));
    }
    // Size is counted in UTF-8 bytes, not characters: "é" is one character and two bytes.
    const qint64 byteCount = text.toUtf8().size();
    // Id and date come from the draft, not from a new id and the clock, so saving an unchanged
    // draft again builds an equal item and is recognised below.
    const PocketItem item {draft.id, draft.kind, title, draft.createdAt, text, std::nullopt, byteCount};
    const auto found
        = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const auto &e) { return e.id == item.id; });
    if (found != m_entries.cend()) {
        if (*found == item)
            return m_entries;
        return fail(PocketFailure::draft(DraftError::destinationConflict));
    }
    if (auto capacity = checkCapacity(byteCount); !capacity)
        return fail(capacity.error());
    QList<PocketItem> next = m_entries;
    next.append(item);
    if (auto written = writeIndex(next); !written)
        return fail(written.error());
    return m_entries;
}

PocketResult<PocketAddFilesResult> PocketWorker::addFiles(const QStringList &paths)
{
    // A failure here ends the whole call. addData repeats the check for each file, and from there
    // a failure costs only that file its place.
    if (auto unchanged = checkStorageUnchanged(); !unchanged)
        return fail(unchanged.error());
    PocketAddFilesResult result;
    for (qsizetype position = 0; position < paths.size(); ++position) {
        // Of 130 paths the first 100 are tried, and a single line reports the remaining 30.
        if (position == pocket::maxChosenFiles) {
            result.failureLines.append(u"The remaining "_s + QString::number(paths.size() - pocket::maxChosenFiles)
                + u" files were not added: Pocket holds up to 100 items."_s);
            break;
        }
        const QString &path = paths.at(position);
        const bool accessing = m_scope->begin(path);
        // Run as a lambda so that each early return still arrives at the end() that pairs with
        // begin().
        const auto outcome = [&]() -> PocketResult<void> {
            // Asked before reading, so that a full Pocket does not load up to 50 MiB only to
            // refuse it.
            if (m_entries.size() >= pocket::maxItems)
                return fail(PocketError::tooManyItems);
            auto chosen = readChosenFile(path, pocket::maxItemBytes);
            if (!chosen)
                return fail(chosen.error());
            // The bytes decide, not the name: a PNG called "scan.txt" becomes an image item with
            // the extension of its real format.
            if (const auto imageExtension = imageFileExtension(chosen->bytes))
                return addData(chosen->bytes, PocketKind::image, chosen->title, *imageExtension);
            return addData(chosen->bytes, PocketKind::file, chosen->title, chosen->extension);
        }();
        // Each file has its own index write, so those added before a failure stay, and the loop
        // goes on with the next.
        if (outcome) {
            ++result.added;
        } else {
            // Errors of the system have no case of their own and get a sentence that fits a chosen
            // file better than the general storage one.
            const QString reason = outcome.error().error
                ? outcome.error().sentence()
                : u"Could not read or save this file. Check its access and available storage."_s;
            result.failureLines.append(pocketTitle(lastComponent(path)) + u": "_s + reason);
        }
        if (accessing)
            m_scope->end(path);
    }
    result.items = m_entries;
    return result;
}

PocketResult<void> PocketWorker::addData(
    const QByteArray &bytes, PocketKind kind, const QString &title, const QString &extension)
{
    if (auto unchanged = checkStorageUnchanged(); !unchanged)
        return unchanged;
    if (bytes.size() > pocket::maxItemBytes)
        return fail(PocketError::fileTooLarge);
    if (auto capacity = checkCapacity(bytes.size()); !capacity)
        return capacity;
    // Without an index, a copy left by a crash before the first index write would make the
    // storage unreadable for good ("Files" not empty, no index). The empty list is written first,
    // so that such a copy is one the next load recognises as unnamed and deletes.
    if (!m_indexData) {
        if (auto written = writeIndex(m_entries); !written)
            return written;
    }
    const QUuid id = platform::newUuid();
    // The longest name is 36 characters of id, the point and 32 of extension: 69, which is
    // maxStoredNameLength.
    const QString name = id.toString(QUuid::WithoutBraces).toLower() + u'.' + safeFileExtension(extension);
    const PocketItem item {id, kind, title, nowReferenceSeconds(), std::nullopt, name, bytes.size()};
    // The copy comes before the index, so no index on disk names a file that was never written. If
    // the program stops between the two, reconcile finds the copy unnamed and deletes it.
    const auto created = createFileExclusively(bytes, filesPath() + u'/' + name);
    if (!created)
        return fail(created.error());
    QList<PocketItem> next = m_entries;
    next.append(item);
    if (auto written = writeIndex(next); !written) {
        rollBackCreatedFile(*created);
        return written;
    }
    return {};
}

PocketResult<std::pair<QList<PocketItem>, bool>> PocketWorker::importCapture(const CapturePacket &packet)
{
    if (auto unchanged = checkStorageUnchanged(); !unchanged)
        return fail(unchanged.error());
    auto made = makeCapturePocketItem(packet);
    if (!made)
        return fail(made.error());
    const PocketItem &item = made->item;
    const auto found
        = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const auto &e) { return e.id == item.id; });
    if (found != m_entries.cend()) {
        // Equal items share name and size, but that says nothing about the content of the copy, so
        // a packet with a payload is also compared with the stored bytes.
        if (*found == item) {
            if (!packet.payload)
                return std::pair {m_entries, true};
            if (const auto copy = storedCopyPath(*found, m_root, filesFolder)) {
                const auto stored = platform::readBoundedFile(*copy, pocket::maxPayloadRereadBytes);
                if (stored && *stored == *packet.payload)
                    return std::pair {m_entries, true};
            }
        }
        // Reached by a different item under the same id, and also by an equal one whose copy is
        // missing, unreadable or holds other bytes.
        return fail(PocketFailure::capture(CaptureError::conflict));
    }
    if (auto capacity = checkCapacity(item.byteCount); !capacity)
        return fail(capacity.error());
    QList<PocketItem> next = m_entries;
    next.append(item);
    // Without a payload there is no copy to create or roll back, and the index write alone adds
    // the item.
    if (packet.payload && item.fileName) {
        // As in addData: an index must exist before the first copy, so a crash between the two
        // leaves a copy the next load recognises as unnamed.
        if (!m_indexData) {
            if (auto written = writeIndex(m_entries); !written)
                return fail(written.error());
        }
        const auto created = createFileExclusively(*packet.payload, filesPath() + u'/' + *item.fileName);
        if (!created)
            return fail(created.error());
        if (auto written = writeIndex(next); !written) {
            rollBackCreatedFile(*created);
            return fail(written.error());
        }
    } else if (auto written = writeIndex(next); !written) {
        return fail(written.error());
    }
    return std::pair {m_entries, false};
}

PocketResult<QList<PocketItem>> PocketWorker::remove(const QUuid &id)
{
    if (auto unchanged = checkStorageUnchanged(); !unchanged)
        return fail(unchanged.error());
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const auto &e) { return e.id == id; });
    // Nothing is written for an unknown id, so removing the same item twice does no harm.
    if (found == m_entries.cend())
        return m_entries;
    const PocketItem item = *found;
    QList<PocketItem> remaining;
    for (const PocketItem &entry : m_entries) {
        if (entry.id != id)
            remaining.append(entry);
    }

    // Remembered so that the move can be undone if the index write fails; empty when no file was
    // moved.
    std::optional<std::pair<QString, QString>> moved; // from "Files", to "Trash"
    if (item.fileName) {
        const QString home = filesPath() + u'/' + *item.fileName;
        // A copy that has already gone does not keep its entry in the list: the entry can still be
        // removed.
        if (somethingExists(home)) {
            // Something stands under the name but is not a plain file of the recorded size, so it
            // is not ours to move or delete.
            if (!storedCopyPath(item, m_root, filesFolder))
                return fail(PocketError::missingCopy);
            const QString staged = trashPath() + u'/' + *item.fileName;
            if (somethingExists(staged))
                return fail(PocketError::changedStorage);
            if (const int error = moveNoReplace(home, staged))
                return fail(PocketFailure::platform(error));
            moved = std::pair(home, staged);
        }
    }

    // This write decides the removal. If the program stops before it, the next load moves the copy
    // back from "Trash"; if after it, the next load deletes the copy.
    if (auto written = writeIndex(remaining); !written) {
        // The index still names the copy, so it has to return to "Files". If it cannot, disk and
        // list no longer agree, and that is reported instead of the write error.
        if (moved && moveNoReplace(moved->second, moved->first) != 0)
            return fail(PocketError::changedStorage);
        return fail(written.error());
    }
    if (moved) {
        // A leftover is deleted by the next load.
        ::unlink(native(moved->second).constData());
        syncFolder(trashPath());
    }
    return m_entries;
}

PocketResult<void> PocketWorker::exportItem(const QUuid &id, const QString &destination)
{
    if (auto unchanged = checkStorageUnchanged(); !unchanged)
        return unchanged;
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const auto &e) { return e.id == id; });
    if (found == m_entries.cend())
        return fail(PocketError::invalidSelection);
    const PocketItem item = *found;
    // The path must already be in its cleaned form: "/home/a/../b" cleans to "/home/b" and is
    // refused, as is a doubled or trailing slash. "/" is its own cleaned form and needs a test of
    // its own.
    if (!destination.startsWith(u'/') || QDir::cleanPath(destination) != destination || destination == u"/")
        return fail(PocketError::invalidSelection);

    const bool accessing = m_scope->begin(destination);
    const auto outcome = [&]() -> PocketResult<void> {
        const QString parent = parentOf(destination);
        const QString name = lastComponent(destination);
        // Only the parent is resolved, because the destination itself may not exist yet. When it
        // resolves to "/", it is left out below so that the path does not begin with two slashes.
        const auto realParent = realPath(parent);
        if (!realParent)
            return fail(PocketError::invalidSelection);
        // A final symbolic link is followed too, so that one leading into Pocket is named as such.
        QString resolved = (*realParent == u"/" ? QString() : *realParent) + u'/' + name;
        if (const auto attributes = platform::fileAttributes(destination); attributes && attributes->type == S_IFLNK) {
            if (const auto target = realPath(destination))
                resolved = *target;
        }
        // Resolved as well, since a link in Pocket's own path would otherwise hide that both paths
        // lead to the same folder.
        const QString root = realPath(m_root).value_or(m_root);
        // The slash matters: without it "/data/Pocket2/x" would count as inside "/data/Pocket".
        if (resolved == root || resolved.startsWith(root + u'/'))
            return fail(PocketError::exportIntoPocket);
        // Any link on the way makes the two differ, so the export goes only to the place the path
        // spells out. It comes after the Pocket test so that a link into Pocket gets the more
        // exact error.
        if (resolved != destination)
            return fail(PocketError::invalidSelection);
        if (!platform::isExistingFolder(parent))
            return fail(PocketError::invalidSelection);
        const auto existing = platform::fileAttributes(destination);
        if (existing && !platform::isPlainRegularFile(destination))
            return fail(PocketError::invalidSelection);

        QByteArray bytes;
        // Notes and links have no copy; their text is exported as UTF-8.
        if (item.text) {
            bytes = item.text->toUtf8();
        } else {
            const auto copy = storedCopyPath(item, m_root, filesFolder);
            if (!copy)
                return fail(PocketError::missingCopy);
            auto read = platform::readBoundedFile(*copy, pocket::maxItemBytes);
            if (!read)
                return fail(fromLocalFileError(read.error()));
            bytes = std::move(*read);
        }
        // A replaced file keeps its permissions; a new one gets what any new file would.
        const mode_t mode = existing ? mode_t(existing->permissions) : mode_t(0666 & ~currentUmask());
        const auto written = platform::writeFileDurably(
            parent, name, bytes, platform::ReplaceMode::replace, u".plenk-export-"_s, {}, mode);
        if (!written.ok())
            return fail(PocketFailure::platform(written.error));
        return {};
    }();
    if (accessing)
        m_scope->end(destination);
    return outcome;
}

} // namespace plenk
