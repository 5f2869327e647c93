/*
 * Replaces or creates a file through a synced temporary one, and renames without replacing. The
 * folder is opened once and the later steps name files relative to that descriptor, so they stay
 * in the same folder even if its path is changed meanwhile. The order carries the guarantee: the
 * bytes are synced before the rename makes them visible, and the folder is synced afterwards so
 * the new name survives a crash.
 */
#include "platform/DurableFile.h"

#include "platform/StrictJson.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plenk::platform {

namespace {

int retryingClose(int fd)
{
    // Linux closes the descriptor even when close() reports EINTR; never retry.
    return ::close(fd);
}

} // namespace

int renameNoReplace(int folderFd, const char *from, const char *to)
{
    return renameNoReplace(folderFd, from, folderFd, to);
}

int renameNoReplace(int fromFolderFd, const char *from, int toFolderFd, const char *to)
{
    if (::syscall(SYS_renameat2, fromFolderFd, from, toFolderFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Other errors are final; EEXIST in particular means the target exists and must not reach the
    // fallback.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system does not know the flag: a hard link cannot replace, then drop the old name.
    // Folders cannot be hard-linked: they fail here rather than risk a replacing rename.
    if (::linkat(fromFolderFd, from, toFolderFd, to, 0) != 0)
        return errno;
    // If this fails, the file is left under both names and the error is returned although `to` now
    // exists.
    if (::unlinkat(fromFolderFd, from, 0) != 0)
        return errno;
    return 0;
}

DurableWriteResult writeFileDurably(const QString &folder, const QString &fileName, const QByteArray &bytes,
    ReplaceMode mode, const QString &tempPrefix, const std::function<bool()> &lastCheck, mode_t fileMode)
{
    using Step = DurableWriteResult::Step;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return {errno, Step::openFolder};

    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temp;
    int fd = -1;
    // Only a name collision is worth another random name; a different error ends the loop at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = QFile::encodeName(tempPrefix + uuidText(newUuid()) + u".tmp");
        fd = ::openat(dirFd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        retryingClose(dirFd);
        return {error, Step::createTemporary};
    }

    // Takes the error by value, so errno is read before the close and unlink calls can overwrite
    // it. `fd` is -1 once closed, which prevents a second close of a number that may be in use
    // again.
    auto fail = [&](int error, Step step) {
        if (fd >= 0)
            retryingClose(fd);
        ::unlinkat(dirFd, temp.constData(), 0);
        retryingClose(dirFd);
        return DurableWriteResult {error, step};
    };

    // umask may have narrowed the mode; the file gets the asked mode whatever it is.
    if (::fchmod(fd, fileMode) != 0)
        return fail(errno, Step::createTemporary);

    qsizetype written = 0;
    // write() may take fewer bytes than offered, so it continues from where the last call stopped.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, Step::write);
        }
        if (n == 0)
            return fail(EIO, Step::write);
        written += n;
    }
    if (::fsync(fd) != 0)
        return fail(errno, Step::syncFile);
    const int closeResult = retryingClose(fd);
    fd = -1;
    if (closeResult != 0 && errno != EINTR)
        return fail(errno, Step::write);

    // Runs after the slow sync to keep the gap between check and rename short.
    if (lastCheck && !lastCheck())
        return fail(ECANCELED, Step::lastCheck);
    if (mode == ReplaceMode::noReplace) {
        if (const int error = renameNoReplace(dirFd, temp.constData(), target.constData()))
            return fail(error, Step::rename);
    } else if (::renameat(dirFd, temp.constData(), dirFd, target.constData()) != 0) {
        return fail(errno, Step::rename);
    }

    // The rename is done and the temporary name is gone, so there is nothing to remove: the new
    // file is in place even though an error is returned.
    if (::fsync(dirFd) != 0) {
        const int error = errno;
        retryingClose(dirFd);
        return {error, Step::syncFolder};
    }
    retryingClose(dirFd);
    return {};
}

} // namespace plenk::platform
