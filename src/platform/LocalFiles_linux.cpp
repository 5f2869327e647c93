#include "platform/LocalFiles.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace plenk::platform {

bool passesPathTest(const QString &path)
{
    if (!path.startsWith(u'/'))
        return false;
    if (QDir::cleanPath(path) != path)
        return false;
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved)) {
        // A path that does not exist yet passes when its existing prefix is free of links.
        if (errno != ENOENT)
            return false;
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
        return parent == path ? false : passesPathTest(parent);
    }
    return QFile::decodeName(resolved) == path;
}

std::expected<FileAttributes, int> fileAttributes(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::unexpected(errno);
    return FileAttributes {st.st_mode & S_IFMT, st.st_nlink, st.st_size, st.st_ino, st.st_dev, st.st_mode & 07777};
}

bool isPlainRegularFile(const QString &path)
{
    if (!passesPathTest(path))
        return false;
    const auto attributes = fileAttributes(path);
    return attributes && attributes->type == S_IFREG && attributes->linkCount == 1;
}

bool isExistingFolder(const QString &path)
{
    if (!passesPathTest(path))
        return false;
    const auto attributes = fileAttributes(path);
    return attributes && attributes->type == S_IFDIR;
}

namespace {

// An open plain regular file of at most the limit, as readBoundedFile accepts it, with the
// status it had when opened.
class BoundedFile {
public:
    static std::expected<BoundedFile, LocalFileError> open(
        const QString &path, qint64 limit, BoundedReadOptions options)
    {
        const auto linksAccepted = [&](nlink_t links) { return links == 1 || options.allowHardLinks; };
        const QByteArray native = QFile::encodeName(path);
        struct stat st { };
        if (::lstat(native.constData(), &st) != 0)
            return std::unexpected(errno == ENOENT ? LocalFileError::missing : LocalFileError::invalidSelection);
        if (!S_ISREG(st.st_mode) || !linksAccepted(st.st_nlink))
            return std::unexpected(LocalFileError::invalidSelection);

        // O_NONBLOCK|O_NOCTTY: if the path was swapped for a FIFO or a terminal since the check,
        // the open must not block or adopt it; fstat below refuses it.
        BoundedFile file(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (file.m_fd < 0)
            return std::unexpected(errno == ENOENT ? LocalFileError::missing : LocalFileError::fileReadNoPermission);
        if (::fstat(file.m_fd, &file.m_reference) != 0 || !S_ISREG(file.m_reference.st_mode)
            || !linksAccepted(file.m_reference.st_nlink))
            return std::unexpected(LocalFileError::invalidSelection);
        if (file.m_reference.st_size > limit)
            return std::unexpected(LocalFileError::fileTooLarge);
        return file;
    }

    BoundedFile(BoundedFile &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
        , m_reference(other.m_reference)
    {
    }
    BoundedFile(const BoundedFile &) = delete;
    BoundedFile &operator=(const BoundedFile &) = delete;
    BoundedFile &operator=(BoundedFile &&) = delete;
    ~BoundedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    [[nodiscard]] qsizetype size() const { return qsizetype(m_reference.st_size); }

    // Fills `target` from the file; 0 at the end, -1 on an error.
    [[nodiscard]] ssize_t read(char *target, size_t room) const
    {
        while (true) {
            const ssize_t n = ::read(m_fd, target, room);
            if (n >= 0 || errno != EINTR) {
                if (n > 0 && testing::afterReadChunk)
                    testing::afterReadChunk(m_fd);
                return n;
            }
        }
    }

    // True when exactly the size seen at the opening was read and the file still is the same
    // file of that size and modification time.
    [[nodiscard]] bool readWhole(qint64 filled) const
    {
        struct stat after { };
        return ::fstat(m_fd, &after) == 0 && after.st_ino == m_reference.st_ino && after.st_size == m_reference.st_size
            && filled == m_reference.st_size && after.st_mtim.tv_sec == m_reference.st_mtim.tv_sec
            && after.st_mtim.tv_nsec == m_reference.st_mtim.tv_nsec;
    }

private:
    explicit BoundedFile(int fd)
        : m_fd(fd)
    {
    }

    int m_fd = -1;
    struct stat m_reference { };
};

} // namespace

std::expected<QByteArray, LocalFileError> readBoundedFile(const QString &path, qint64 limit, BoundedReadOptions options)
{
    const auto file = BoundedFile::open(path, limit, options);
    if (!file)
        return std::unexpected(file.error());
    // Read straight into the result: no second copy of a large file. One byte more than the size
    // seen at the opening means the file grew while we read it.
    QByteArray contents(file->size(), Qt::Uninitialized);
    qsizetype filled = 0;
    std::array<char, 1> probe {};
    while (true) {
        const bool full = filled >= contents.size();
        const ssize_t n = full ? file->read(probe.data(), probe.size())
                               : file->read(contents.data() + filled, size_t(contents.size() - filled));
        if (n < 0)
            return std::unexpected(LocalFileError::fileReadUnknown);
        if (n == 0)
            break;
        if (full)
            return std::unexpected(LocalFileError::changedStorage);
        filled += n;
    }
    if (!file->readWhole(filled))
        return std::unexpected(LocalFileError::changedStorage);
    return contents;
}

bool boundedFileEquals(const QString &path, QByteArrayView expected, qint64 limit, BoundedReadOptions options)
{
    const auto match = boundedFileMatch(path, {expected}, limit, options);
    return match && *match == 1;
}

std::expected<quint32, LocalFileError> boundedFileMatch(
    const QString &path, std::initializer_list<QByteArrayView> candidates, qint64 limit, BoundedReadOptions options)
{
    Q_ASSERT(candidates.size() <= 32);
    const auto file = BoundedFile::open(path, limit, options);
    if (!file)
        return std::unexpected(file.error());
    const qsizetype size = file->size();
    quint32 alike = 0;
    for (quint32 bit = 1; const QByteArrayView candidate : candidates) {
        if (candidate.size() == size)
            alike |= bit;
        bit <<= 1;
    }
    // Piece by piece through a small buffer: no copy of the whole file is made.
    std::array<char, 65536> buffer {};
    qsizetype filled = 0;
    while (alike != 0) {
        // Ask for one byte more than is left, so that a file that grew is caught here.
        const size_t room = size_t(std::min<qsizetype>(qsizetype(buffer.size()), size - filled + 1));
        const ssize_t n = file->read(buffer.data(), room);
        if (n < 0)
            return std::unexpected(LocalFileError::fileReadUnknown);
        if (n == 0)
            break;
        if (filled + n > size)
            return std::unexpected(LocalFileError::changedStorage);
        for (quint32 bit = 1; const QByteArrayView candidate : candidates) {
            if ((alike & bit) != 0 && std::memcmp(buffer.data(), candidate.data() + filled, size_t(n)) != 0)
                alike &= ~bit;
            bit <<= 1;
        }
        filled += n;
    }
    if (alike != 0 && !file->readWhole(filled))
        return std::unexpected(LocalFileError::changedStorage);
    return alike;
}

std::expected<void, LocalFileError> ensureFolder(const QString &path)
{
    if (!passesPathTest(path))
        return std::unexpected(LocalFileError::changedStorage);
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno != ENOENT)
            return std::unexpected(LocalFileError::creationFailed);
        // Create each missing component with 0700, then set the mode explicitly: mkdir's mode
        // is narrowed by the umask, and the folders must be private whatever it is.
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        QString current;
        for (const QString &part : parts) {
            current += u'/' + part;
            const QByteArray native = QFile::encodeName(current);
            if (::mkdir(native.constData(), 0700) == 0) {
                ::chmod(native.constData(), 0700);
            } else if (errno != EEXIST) {
                return std::unexpected(LocalFileError::creationFailed);
            }
        }
    }
    if (!isExistingFolder(path))
        return std::unexpected(LocalFileError::changedStorage);
    return {};
}

} // namespace plenk::platform
