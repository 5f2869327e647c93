/*
 * Keeps the Focus snapshot on disk through POSIX calls and turns platform failures into
 * FocusRecoveryError values. Reads and ordinary saves go through the shared stored-file helpers
 * with one set of options, while preserving an unusable file is done here by hand on open
 * descriptors. In that path the original stays open from the first look until after the rename, so
 * its identity can be compared with whatever sits at the path at the last moment. The order is
 * copy, sync, compare, sync both folders, then replace; a failure before the rename leaves the
 * original in place.
 */
#include "focus/FocusRecoveryFileStorage.h"

#include "platform/AppPaths.h"
#include "platform/CompareAndWrite.h"
#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"
#include "platform/StrictJson.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenk {

using namespace Qt::StringLiterals;

namespace {

// Size of one read. sameContents refills a buffer only while it holds less than this, so each of
// its buffers stays below two chunks.
constexpr size_t chunkSize = 65536;

std::unexpected<FocusRecoveryError> fail(FocusRecoveryError error)
{
    return std::unexpected(error);
}

// Callers take constData() of the returned temporary, which lives until the end of the full
// expression and so outlasts the open() call it is passed to.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // Covers both a file directly under the root (slash at 0) and a name without a slash (-1);
    // "/a/Focus/session.json" gives "/a/Focus".
    return slash <= 0 ? u"/"_s : path.left(slash);
}

// ensureFolder refuses links and non-folders; the Focus screen shows that as its own sentence.
std::expected<void, FocusRecoveryError> ensureFocusFolder(const QString &path)
{
    if (!platform::ensureFolder(path))
        return fail(FocusRecoveryError::unavailable);
    return {};
}

// Syncing a file stores its contents but not the directory entry that names it; that entry needs
// an fsync on the folder itself.
std::expected<void, FocusRecoveryError> syncFolder(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(FocusRecoveryError::storageFailure);
    // The result is kept until after the close, so the descriptor is released on success and
    // failure alike.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        return fail(FocusRecoveryError::storageFailure);
    return {};
}

// One read of at most a chunk; EINTR is repeated.
std::expected<QByteArray, FocusRecoveryError> readChunk(int fd)
{
    std::array<char, chunkSize> buffer {};
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // Zero bytes means the end of the file and gives an empty array, which the callers take as
        // their stop signal.
        if (n >= 0)
            return QByteArray(buffer.data(), n);
        if (errno != EINTR)
            return fail(FocusRecoveryError::unavailable);
    }
}

std::expected<void, FocusRecoveryError> writeAll(int fd, const QByteArray &bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // write() may take fewer bytes than asked. If it takes 40000 of 65536, the next round
        // offers the remaining 25536 from offset 40000.
        const ssize_t n = ::write(fd, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero counts as a failure too, because retrying without progress could loop
        // forever.
        if (n <= 0)
            return fail(FocusRecoveryError::storageFailure);
        offset += n;
    }
    return {};
}

std::expected<bool, FocusRecoveryError> sameContents(int a, int b)
{
    // Copying and earlier comparisons leave the offsets at the end, where both files would look
    // empty and therefore equal.
    if (::lseek(a, 0, SEEK_SET) < 0 || ::lseek(b, 0, SEEK_SET) < 0)
        return fail(FocusRecoveryError::unavailable);
    // Short reads may split the two files differently, so compare through a running buffer.
    QByteArray pendingA, pendingB;
    bool endA = false, endB = false;
    while (true) {
        if (!endA && pendingA.size() < qsizetype(chunkSize)) {
            const auto chunk = readChunk(a);
            if (!chunk)
                return fail(chunk.error());
            endA = chunk->isEmpty();
            pendingA += *chunk;
        }
        if (!endB && pendingB.size() < qsizetype(chunkSize)) {
            const auto chunk = readChunk(b);
            if (!chunk)
                return fail(chunk.error());
            endB = chunk->isEmpty();
            pendingB += *chunk;
        }
        // Only the part both buffers hold can be compared. With 65536 bytes from one file and 4096
        // from the other, 4096 are compared and 61440 wait for the next round.
        const qsizetype common = std::min(pendingA.size(), pendingB.size());
        if (QByteArrayView(pendingA).first(common) != QByteArrayView(pendingB).first(common))
            return false;
        pendingA.remove(0, common);
        pendingB.remove(0, common);
        if (endA && endB)
            return pendingA.isEmpty() && pendingB.isEmpty();
        // One file has ended and the other still has bytes left over, so it is longer; the rest of
        // it need not be read.
        if ((endA && !pendingB.isEmpty()) || (endB && !pendingA.isEmpty()))
            return false;
    }
}

} // namespace

// Sole owner of an open file descriptor, closed on destruction. A moved-from object holds -1 and
// closes nothing, which lets openForReading hand the descriptor out inside an optional.
class FocusRecoveryFileStorage::Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor &operator=(Descriptor &&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int fd() const { return m_fd; }

private:
    int m_fd;
};

// m_folder is computed from m_path because filePath has been moved from by then; this relies on
// m_path being declared before m_folder.
FocusRecoveryFileStorage::FocusRecoveryFileStorage(QString filePath)
    : m_path(std::move(filePath))
    , m_folder(parentFolder(m_path))
{
}

QString FocusRecoveryFileStorage::defaultDirectory(const platform::AppPaths &paths)
{
    return paths.dataRoot + u"/Focus"_s;
}

QString FocusRecoveryFileStorage::defaultFilePath(const platform::AppPaths &paths)
{
    return defaultDirectory(paths) + u"/session.json"_s;
}

std::expected<std::optional<FocusRecoveryFileStorage::Descriptor>, FocusRecoveryError>
FocusRecoveryFileStorage::openForReading() const
{
    if (!platform::passesPathTest(m_path))
        return fail(FocusRecoveryError::unavailable);
    // O_NONBLOCK: a named pipe put in the file's place must not hang the main thread.
    const int fd = ::open(native(m_path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A folder missing on the way gives ENOENT as well and counts as "no file". A symbolic
        // link as the last component fails with ELOOP and ends up as unavailable.
        if (errno == ENOENT)
            return std::optional<Descriptor>();
        return fail(FocusRecoveryError::unavailable);
    }
    // Takes ownership before the fstat check, so that the early return below closes the
    // descriptor.
    Descriptor descriptor(fd);
    struct stat st { };
    // Asks the open descriptor and not the path, so the answer is about the very file that will be
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(FocusRecoveryError::unavailable);
    return std::optional<Descriptor>(std::move(descriptor));
}

namespace {

FocusRecoveryError focusError(const platform::StoredFileFailure &failure)
{
    switch (failure.error) {
    case platform::StoredFileError::unreadable:
        return FocusRecoveryError::unavailable;
    case platform::StoredFileError::tooLarge:
        return FocusRecoveryError::tooLarge;
    case platform::StoredFileError::changed:
        return FocusRecoveryError::changedStorage;
    case platform::StoredFileError::writeFailed:
        return FocusRecoveryError::storageFailure;
    }
    return FocusRecoveryError::unavailable;
}

// Shared by read() and compareAndWrite() so both apply the same 16384-byte limit. openForReading()
// has no such limit, which is how a file too large to be a snapshot can still be preserved.
platform::StoredFileReadOptions snapshotReadOptions()
{
    return {.limit = FocusRecoverySnapshot::sizeLimit, .singleLink = false};
}

} // namespace

std::expected<std::optional<QByteArray>, FocusRecoveryError> FocusRecoveryFileStorage::read()
{
    const auto bytes = platform::readStoredFile(m_path, snapshotReadOptions());
    if (!bytes) {
        // A file that changed while it was read is as unusable as one that cannot be read.
        if (bytes.error().error == platform::StoredFileError::changed)
            return fail(FocusRecoveryError::unavailable);
        return fail(focusError(bytes.error()));
    }
    return *bytes;
}

std::expected<void, FocusRecoveryError> FocusRecoveryFileStorage::verifyUnchanged(
    const std::optional<QByteArray> &expected)
{
    const auto current = read();
    if (!current)
        return fail(current.error());
    if (*current != expected)
        return fail(FocusRecoveryError::changedStorage);
    return {};
}

std::expected<void, FocusRecoveryError> FocusRecoveryFileStorage::compareAndWrite(
    const QByteArray &bytes, const std::optional<QByteArray> &expected)
{
    platform::CompareAndWriteOptions options;
    options.read = snapshotReadOptions();
    options.tempPrefix = u".focus-"_s;
    options.prepareFolder = [this] { return ensureFocusFolder(m_folder).has_value(); };
    options.beforeLastCheck = [this] {
        if (testing::beforeFocusSnapshotRename)
            testing::beforeFocusSnapshotRename(m_path);
    };
    const auto written = platform::compareAndWriteFile(m_path, bytes, expected, options);
    // Here a changed file stays changedStorage, unlike in read(), because the caller must learn
    // that its expected bytes are out of date.
    if (!written)
        return fail(focusError(written.error()));
    return {};
}

template<typename Check>
std::expected<void, FocusRecoveryError> FocusRecoveryFileStorage::replace(const QByteArray &bytes, Check lastCheck)
{
    if (const auto folder = ensureFocusFolder(m_folder); !folder)
        return folder;
    // Starts out as success, so a write that fails before the check has run is reported through
    // `written` below.
    std::expected<void, FocusRecoveryError> checked;
    const auto written = platform::writeFileDurably(
        m_folder, m_path.mid(m_path.lastIndexOf(u'/') + 1), bytes, platform::ReplaceMode::replace, u".focus-"_s, [&] {
            if (testing::beforeFocusSnapshotRename)
                testing::beforeFocusSnapshotRename(m_path);
            checked = lastCheck();
            return checked.has_value();
        });
    // Looked at before `written`, so a refused check keeps its own error, such as changedStorage,
    // and is not reported as storageFailure.
    if (!checked)
        return checked;
    if (!written.ok())
        return fail(FocusRecoveryError::storageFailure);
    const auto readBack = read();
    if (!readBack)
        return fail(readBack.error());
    // A file that has vanished reads as nullopt, which also differs from `bytes` and so fails
    // here.
    if (*readBack != bytes)
        return fail(FocusRecoveryError::storageFailure);
    return {};
}

std::expected<std::optional<QString>, FocusRecoveryError> FocusRecoveryFileStorage::preserveAndReplace(
    const QByteArray &bytes)
{
    // Tested before anything is copied, so bytes that could never be stored do not leave a
    // preserved copy behind. Exactly 16384 bytes still pass.
    if (bytes.size() > FocusRecoverySnapshot::sizeLimit)
        return fail(FocusRecoveryError::tooLarge);
    auto opened = openForReading();
    if (!opened)
        return fail(opened.error());
    // With no file to keep this becomes an ordinary save that expects none, so one that appears in
    // the meantime is not overwritten.
    if (!*opened) {
        if (const auto written = compareAndWrite(bytes, std::nullopt); !written)
            return fail(written.error());
        return std::optional<QString>();
    }
    // Borrowed from `opened`, which must stay alive until the end because verifyOriginal still
    // uses this descriptor.
    const int original = (*opened)->fd();
    struct stat originalStat { };
    if (::fstat(original, &originalStat) != 0)
        return fail(FocusRecoveryError::unavailable);
    // An unreadable file is kept whatever it holds, but a copy of a huge file would fill the disk
    // and stall the main thread; such a file is not ours and is left in place.
    if (originalStat.st_size > preservationLimit)
        return fail(FocusRecoveryError::preservationFailed);

    const QString preservedFolder = m_folder + u"/Preserved Sessions"_s;
    if (const auto folder = ensureFocusFolder(preservedFolder); !folder)
        return fail(folder.error());
    const QString copyPath = preservedFolder + u"/focus-"_s + platform::uuidText(platform::newUuid()) + u".json"_s;
    // O_EXCL makes the open fail if the name exists, so no earlier copy is overwritten. The file
    // is opened for reading too because sameContents reads it back; mode 0600 limits it to the
    // owner.
    const int copyFd = ::open(native(copyPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copyFd < 0)
        return fail(FocusRecoveryError::preservationFailed);
    Descriptor copy(copyFd);

    qint64 copied = 0;
    while (true) {
        const auto chunk = readChunk(original);
        if (!chunk)
            return fail(chunk.error());
        if (chunk->isEmpty())
            break;
        copied += chunk->size();
        // The file may have grown since fstat, so the limit is applied again to the bytes really
        // read, before they are written.
        if (copied > preservationLimit)
            return fail(FocusRecoveryError::preservationFailed);
        if (const auto written = writeAll(copyFd, *chunk); !written)
            return fail(written.error());
    }
    if (::fsync(copyFd) != 0)
        return fail(FocusRecoveryError::preservationFailed);
    // Reads both files again from the start, which also catches an original that was altered while
    // it was being copied.
    const auto same = sameContents(original, copyFd);
    if (!same)
        return fail(same.error());
    if (!*same)
        return fail(FocusRecoveryError::preservationFailed);
    // The copy's name is an entry in the inner folder, and that folder's own name is an entry in
    // m_folder, so both are synced before the original is given up.
    if (const auto synced = syncFolder(preservedFolder); !synced)
        return fail(synced.error());
    if (const auto synced = syncFolder(m_folder); !synced)
        return fail(synced.error());

    // The file being replaced must still be the very file that was copied, with the same bytes.
    const auto verifyOriginal = [&]() -> std::expected<void, FocusRecoveryError> {
        auto again = openForReading();
        if (!again)
            return fail(again.error());
        if (!*again)
            return fail(FocusRecoveryError::changedStorage);
        struct stat before {
        }, now {};
        // `original` is still open, so its inode number cannot have been reused; equal device and
        // inode therefore mean the same file.
        if (::fstat(original, &before) != 0 || ::fstat((*again)->fd(), &now) != 0 || before.st_dev != now.st_dev
            || before.st_ino != now.st_ino)
            return fail(FocusRecoveryError::changedStorage);
        // The same file may have been rewritten in place, so identity alone is not enough and the
        // bytes are compared with the copy.
        const auto equal = sameContents((*again)->fd(), copyFd);
        if (!equal)
            return fail(equal.error());
        if (!*equal)
            return fail(FocusRecoveryError::changedStorage);
        return {};
    };
    if (const auto replaced = replace(bytes, verifyOriginal); !replaced)
        return fail(replaced.error());
    return std::optional<QString>(copyPath);
}

} // namespace plenk
