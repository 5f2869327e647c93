/*
 * Reads, compares and replaces small private files, refusing to overwrite content the caller did
 * not expect. Reading and comparing both go through one opener that vets the file on its
 * descriptor, and both treat a size that shifts during the read as a change. A replacement
 * compares first, lets writeFileDurably build the new file, compares again from inside that call
 * just before the rename, and finally reads the result back; options switch the separate
 * comparisons off. No lock is held, so the last comparison narrows the window for a concurrent
 * writer but does not close it.
 */
#include "platform/CompareAndWrite.h"

#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenk::platform {

namespace {

std::unexpected<StoredFileFailure> fail(StoredFileError error, int errorNumber = 0)
{
    return std::unexpected(StoredFileFailure {error, errorNumber});
}

// Owns one descriptor. A move leaves -1 behind, so a single holder closes it when openStoredFile
// hands it out inside the optional and the expected.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value)
        : fd(value)
    {
    }
    Descriptor(Descriptor &&other) noexcept
        : fd(std::exchange(other.fd, -1))
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(Descriptor &&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

namespace {

// The file at `path` opened as readStoredFile accepts it; nullopt when nothing is there.
std::expected<std::optional<Descriptor>, StoredFileFailure> openStoredFile(
    const QString &path, const StoredFileReadOptions &options, struct stat &status)
{
    if (!passesPathTest(path))
        return fail(StoredFileError::unreadable);
    // O_NONBLOCK: a named pipe put in the file's place must not hang the caller.
    std::optional<Descriptor> file;
    file.emplace(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file->fd < 0) {
        // Only these two errors mean that nothing is there. Others, such as EACCES or ELOOP for a
        // final link, must not look like absence, or a caller could write over a file it failed to
        // see.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<Descriptor>();
        return fail(StoredFileError::unreadable);
    }
    // Asked of the open descriptor, not the path, so the answers concern the very file that is
    // read afterwards, even if the name is given to another one meanwhile.
    if (::fstat(file->fd, &status) != 0 || !S_ISREG(status.st_mode) || (options.singleLink && status.st_nlink != 1))
        return fail(StoredFileError::unreadable);
    // Checked before readStoredFile allocates a buffer of this size. With the default limit of 0,
    // just empty files pass.
    if (status.st_size > options.limit)
        return fail(StoredFileError::tooLarge);
    return file;
}

ssize_t readSome(int fd, char *target, size_t room)
{
    while (true) {
        const ssize_t n = ::read(fd, target, room);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// What the file at `path` holds, told apart from two candidates without reading it into memory.
struct StoredFileMatch {
    bool absent = false;
    bool isFirst = false;
    bool isSecond = false;
};

// Compares the file with both candidates in one pass. A present file that matches neither is
// reported as the error `changed`, so a returned value means absent or at least one match.
// `second` may be null.
std::expected<StoredFileMatch, StoredFileFailure> matchStoredFile(const QString &path,
    const StoredFileReadOptions &options, const std::optional<QByteArray> &first, const QByteArray *second)
{
    struct stat status { };
    const auto file = openStoredFile(path, options, status);
    if (!file)
        return std::unexpected(file.error());
    if (!*file)
        return StoredFileMatch {.absent = true};
    const qsizetype size = qsizetype(status.st_size);
    // A candidate of another size is ruled out without reading. If neither is left, which includes
    // the case of no candidates at all, the file counts as changed.
    bool maybeFirst = first && first->size() == size;
    bool maybeSecond = second && second->size() == size;
    if (!maybeFirst && !maybeSecond)
        return fail(StoredFileError::changed);
    std::array<char, 65536> buffer {};
    qsizetype filled = 0;
    while (true) {
        // One byte more than is left: a file that grew is caught here.
        const size_t room = size_t(std::min<qsizetype>(qsizetype(buffer.size()), size - filled + 1));
        const ssize_t n = readSome((*file)->fd, buffer.data(), room);
        if (n < 0)
            return fail(StoredFileError::unreadable);
        if (n == 0)
            break;
        // Must come before the comparisons: a live candidate is exactly `size` bytes long, so this
        // keeps memcmp from running past its end.
        if (filled + n > size)
            return fail(StoredFileError::changed);
        maybeFirst = maybeFirst && std::memcmp(buffer.data(), first->constData() + filled, size_t(n)) == 0;
        maybeSecond = maybeSecond && std::memcmp(buffer.data(), second->constData() + filled, size_t(n)) == 0;
        if (!maybeFirst && !maybeSecond)
            return fail(StoredFileError::changed);
        filled += n;
    }
    // A file cut short during the read has matched so far as a prefix; without this test it would
    // pass as equal.
    if (filled != size)
        return fail(StoredFileError::changed);
    // Both flags are true when the two candidates hold the same bytes.
    return StoredFileMatch {.isFirst = maybeFirst, .isSecond = maybeSecond};
}

} // namespace

std::expected<std::optional<QByteArray>, StoredFileFailure> readStoredFile(
    const QString &path, const StoredFileReadOptions &options)
{
    struct stat before { };
    const auto file = openStoredFile(path, options, before);
    if (!file)
        return std::unexpected(file.error());
    if (!*file)
        return std::optional<QByteArray>();
    QByteArray bytes(qsizetype(before.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    std::array<char, 1> probe {};
    while (true) {
        // Read straight into the result; one more byte than expected means the file grew.
        char *target = filled < bytes.size() ? bytes.data() + filled : probe.data();
        // Once the buffer is full, or at once for an empty file, the read goes to the one-byte
        // probe: 0 means the end, 1 means the file grew.
        const size_t room = filled < bytes.size() ? size_t(bytes.size() - filled) : probe.size();
        const ssize_t n = readSome((*file)->fd, target, room);
        if (n < 0)
            return fail(StoredFileError::unreadable);
        if (n == 0)
            break;
        if (filled >= bytes.size())
            return fail(StoredFileError::changed);
        filled += n;
    }
    if (filled != bytes.size())
        return fail(StoredFileError::changed);
    return std::optional<QByteArray>(std::move(bytes));
}

std::expected<bool, StoredFileFailure> storedFileEquals(
    const QString &path, const StoredFileReadOptions &options, const std::optional<QByteArray> &expected)
{
    const auto match = matchStoredFile(path, options, expected, nullptr);
    // Here a difference is an answer, not a failure, so `changed` becomes false while the other
    // errors pass through.
    if (!match)
        return match.error().error == StoredFileError::changed ? std::expected<bool, StoredFileFailure>(false)
                                                               : std::unexpected(match.error());
    return match->absent ? !expected : match->isFirst;
}

std::expected<void, StoredFileFailure> compareAndWriteFile(const QString &path, const QByteArray &bytes,
    const std::optional<QByteArray> &expected, const CompareAndWriteOptions &options)
{
    if (bytes.size() > options.read.limit)
        return fail(StoredFileError::tooLarge);
    // Compared piece by piece: the file may be tens of megabytes, and is read up to three times.
    const bool checkFirst = options.checkBeforeWriting || !options.checkBeforeRename;
    // Switching both comparisons off is not possible: without the one before the rename, this one
    // runs regardless of its option.
    if (checkFirst) {
        const auto current = matchStoredFile(path, options.read, expected, options.acceptIdentical ? &bytes : nullptr);
        if (!current)
            return std::unexpected(current.error());
        // Tested before the expected state, so a file already holding the new bytes succeeds even
        // if `expected` differs or is nullopt. Neither prepareFolder nor the read-back runs on
        // this path.
        if (current->isSecond) {
            // Already in place: make sure it is on the disk, and make no temporary file.
            const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (file.fd < 0)
                return fail(StoredFileError::changed);
            if (::fsync(file.fd) != 0)
                return fail(StoredFileError::writeFailed, errno);
            return {};
        }
        // Catches an absent file when bytes were expected. A present file when none was expected
        // has already failed as changed in matchStoredFile, unless it held the new bytes.
        if (current->absent != !expected)
            return fail(StoredFileError::changed);
    }
    if (options.prepareFolder && !options.prepareFolder())
        return fail(StoredFileError::unreadable);

    const qsizetype slash = path.lastIndexOf(u'/');
    // "/a/b" gives the folder "/a" and the name "b"; "/b" has its slash at 0 and needs "/" spelled
    // out, as left(0) would be empty.
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    // Carries the reason out of the callback, because writeFileDurably reports a refused check
    // just as ECANCELED.
    std::optional<StoredFileFailure> lastCheckFailure;
    const auto lastCheck = [&] {
        if (options.beforeLastCheck)
            options.beforeLastCheck();
        if (!options.checkBeforeRename)
            return true;
        // After a first comparison, finding the new bytes here means somebody wrote them since,
        // which counts as a change. They are accepted only if that comparison was skipped.
        const bool acceptNew = options.acceptIdentical && !checkFirst;
        const auto again = matchStoredFile(path, options.read, expected, acceptNew ? &bytes : nullptr);
        if (!again)
            lastCheckFailure = again.error();
        else if (again->absent ? expected.has_value() : !again->isFirst && !again->isSecond)
            lastCheckFailure = StoredFileFailure {StoredFileError::changed, 0};
        return !lastCheckFailure;
    };
    const auto written
        = writeFileDurably(folder, path.mid(slash + 1), bytes, ReplaceMode::replace, options.tempPrefix, lastCheck);
    // Must precede the test of `written`, or a conflict would be reported as a failed write.
    if (lastCheckFailure)
        return std::unexpected(*lastCheckFailure);
    if (!written.ok())
        return fail(StoredFileError::writeFailed, written.error);
    if (options.readBack) {
        const auto readBack = matchStoredFile(path, options.read, bytes, nullptr);
        // The rename has already happened, so an error from here on does not mean that the old
        // content is still there. Differing or absent content becomes EIO; a file that cannot be
        // examined keeps its own error.
        if (!readBack && readBack.error().error != StoredFileError::changed)
            return std::unexpected(readBack.error());
        if (!readBack || readBack->absent)
            return fail(StoredFileError::writeFailed, EIO);
    }
    return {};
}

} // namespace plenk::platform
