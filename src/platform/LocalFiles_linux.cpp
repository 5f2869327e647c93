#include "platform/LocalFiles.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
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

std::expected<QByteArray, LocalFileError> readBoundedFile(const QString &path, qint64 limit, BoundedReadOptions options)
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
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::unexpected(errno == ENOENT ? LocalFileError::missing : LocalFileError::fileReadNoPermission);

    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};

    struct stat reference { };
    if (::fstat(fd, &reference) != 0 || !S_ISREG(reference.st_mode) || !linksAccepted(reference.st_nlink))
        return std::unexpected(LocalFileError::invalidSelection);
    if (reference.st_size > limit)
        return std::unexpected(LocalFileError::fileTooLarge);

    QByteArray contents;
    contents.reserve(qsizetype(reference.st_size));
    std::array<char, 65536> buffer {};
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(LocalFileError::fileReadUnknown);
        }
        if (n == 0)
            break;
        if (qint64(contents.size()) + n > limit)
            return std::unexpected(LocalFileError::fileTooLarge);
        contents.append(buffer.data(), n);
        if (testing::afterReadChunk)
            testing::afterReadChunk(fd);
    }

    struct stat after { };
    if (::fstat(fd, &after) != 0 || after.st_ino != reference.st_ino || after.st_size != reference.st_size
        || contents.size() != reference.st_size || after.st_mtim.tv_sec != reference.st_mtim.tv_sec
        || after.st_mtim.tv_nsec != reference.st_mtim.tv_nsec)
        return std::unexpected(LocalFileError::changedStorage);
    return contents;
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
