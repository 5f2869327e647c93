#include "platform/CompareAndWrite.h"

#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenk::platform {

namespace {

std::unexpected<StoredFileFailure> fail(StoredFileError error, int errorNumber = 0)
{
    return std::unexpected(StoredFileFailure {error, errorNumber});
}

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value)
        : fd(value)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::expected<std::optional<QByteArray>, StoredFileFailure> readStoredFile(
    const QString &path, const StoredFileReadOptions &options)
{
    if (!passesPathTest(path))
        return fail(StoredFileError::unreadable);
    // O_NONBLOCK: a named pipe put in the file's place must not hang the caller.
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<QByteArray>();
        return fail(StoredFileError::unreadable);
    }
    struct stat before { };
    if (::fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode) || (options.singleLink && before.st_nlink != 1))
        return fail(StoredFileError::unreadable);
    if (before.st_size > options.limit)
        return fail(StoredFileError::tooLarge);
    QByteArray bytes(qsizetype(before.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    std::array<char, 1> probe {};
    while (true) {
        // Read straight into the result; one more byte than expected means the file grew.
        char *target = filled < bytes.size() ? bytes.data() + filled : probe.data();
        const size_t room = filled < bytes.size() ? size_t(bytes.size() - filled) : probe.size();
        const ssize_t n = ::read(file.fd, target, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(StoredFileError::unreadable);
        }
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
    if (!passesPathTest(path))
        return fail(StoredFileError::unreadable);
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return !expected.has_value();
        return fail(StoredFileError::unreadable);
    }
    struct stat st { };
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || (options.singleLink && st.st_nlink != 1))
        return fail(StoredFileError::unreadable);
    if (st.st_size > options.limit)
        return fail(StoredFileError::tooLarge);
    if (!expected || st.st_size != expected->size())
        return false;
    std::array<char, 65536> buffer {};
    qsizetype compared = 0;
    while (true) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(StoredFileError::unreadable);
        }
        if (n == 0)
            return compared == expected->size();
        // More bytes than expected: the file grew.
        if (n > expected->size() - compared)
            return false;
        if (std::memcmp(buffer.data(), expected->constData() + compared, size_t(n)) != 0)
            return false;
        compared += n;
    }
}

std::expected<void, StoredFileFailure> compareAndWriteFile(const QString &path, const QByteArray &bytes,
    const std::optional<QByteArray> &expected, const CompareAndWriteOptions &options)
{
    if (bytes.size() > options.read.limit)
        return fail(StoredFileError::tooLarge);
    if (options.acceptIdentical) {
        const auto identical = storedFileEquals(path, options.read, bytes);
        if (!identical)
            return std::unexpected(identical.error());
        if (*identical) {
            // Already in place: make sure it is on the disk, and make no temporary file.
            const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (file.fd < 0)
                return fail(StoredFileError::changed);
            if (::fsync(file.fd) != 0)
                return fail(StoredFileError::writeFailed, errno);
            return {};
        }
    }
    const auto matches = storedFileEquals(path, options.read, expected);
    if (!matches)
        return std::unexpected(matches.error());
    if (!*matches)
        return fail(StoredFileError::changed);
    if (options.prepareFolder && !options.prepareFolder())
        return fail(StoredFileError::unreadable);

    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    std::optional<StoredFileFailure> lastCheckFailure;
    const auto lastCheck = [&] {
        if (options.beforeLastCheck)
            options.beforeLastCheck();
        if (!options.checkBeforeRename)
            return true;
        const auto again = storedFileEquals(path, options.read, expected);
        if (!again)
            lastCheckFailure = again.error();
        else if (!*again)
            lastCheckFailure = StoredFileFailure {StoredFileError::changed, 0};
        return !lastCheckFailure;
    };
    const auto written
        = writeFileDurably(folder, path.mid(slash + 1), bytes, ReplaceMode::replace, options.tempPrefix, lastCheck);
    if (lastCheckFailure)
        return std::unexpected(*lastCheckFailure);
    if (!written.ok())
        return fail(StoredFileError::writeFailed, written.error);
    if (options.readBack) {
        const auto readBack = storedFileEquals(path, options.read, bytes);
        if (!readBack)
            return std::unexpected(readBack.error());
        if (!*readBack)
            return fail(StoredFileError::writeFailed, EIO);
    }
    return {};
}

} // namespace plenk::platform
