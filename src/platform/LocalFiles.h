#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <initializer_list>
#include <sys/stat.h>

namespace plenk::platform {

// Errors of the local file helpers. Callers map them to their own fixed sentences.
enum class LocalFileError {
    invalidSelection, // not a plain regular file with one link, or a symbolic link
    unavailableCloudFile, // contents not on this disk (never happens on Linux; kept for callers)
    fileTooLarge,
    changedStorage, // the path is not what it seems, or the file changed while read
    fileReadNoPermission,
    fileReadUnknown,
    missing, // nothing at the path: absent, as opposed to refused
    creationFailed, // a folder could not be created (errno kept by the caller's choice)
};

// The attributes of the item itself (a final symbolic link is not followed).
struct FileAttributes {
    mode_t type = 0; // S_IFREG, S_IFDIR, S_IFLNK, ...
    nlink_t linkCount = 0;
    off_t size = 0;
    ino_t inode = 0;
    dev_t device = 0;
    mode_t permissions = 0;
};

// True when `path` is absolute, equal to its cleaned form (no "." or "..", no doubled or
// trailing separators) and free of symbolic links in every component.
[[nodiscard]] bool passesPathTest(const QString &path);

[[nodiscard]] std::expected<FileAttributes, int /*errno*/> fileAttributes(const QString &path);
// A plain regular file with exactly one link at exactly this path.
[[nodiscard]] bool isPlainRegularFile(const QString &path);
// A folder at exactly this path.
[[nodiscard]] bool isExistingFolder(const QString &path);

struct BoundedReadOptions {
    // Accept a file with more than one hard link. Image-based systems hard-link files under /usr,
    // so readers of system files turn this on; files the user hands us keep it off.
    bool allowHardLinks = false;
};

// Reads a plain regular file of at most `limit` bytes, refusing links at the final component,
// a second hard link (unless allowed), FIFOs and devices (opened non-blocking, so a swapped-in
// FIFO cannot hang us), and a file that changed while it was read.
[[nodiscard]] std::expected<QByteArray, LocalFileError> readBoundedFile(
    const QString &path, qint64 limit, BoundedReadOptions options = {});

// True when readBoundedFile with the same arguments would succeed and give exactly `expected`.
// Compares piece by piece, without a copy of the file in memory.
[[nodiscard]] bool boundedFileEquals(
    const QString &path, QByteArrayView expected, qint64 limit, BoundedReadOptions options = {});

// Which of (at most 32) `candidates` the file holds: bit i is set when readBoundedFile with the
// same arguments would give exactly candidates[i]. Fails where readBoundedFile fails, with its
// errors; compares piece by piece without a copy of the file, and stops reading a file that
// already differs from every candidate.
[[nodiscard]] std::expected<quint32, LocalFileError> boundedFileMatch(const QString &path,
    std::initializer_list<QByteArrayView> candidates, qint64 limit, BoundedReadOptions options = {});

// Makes sure a folder exists at exactly `path`, creating missing folders with mode 0700 whatever
// the umask. An existing folder keeps its permissions.
[[nodiscard]] std::expected<void, LocalFileError> ensureFolder(const QString &path);

namespace testing {
// Called by readBoundedFile and boundedFileEquals between their reads, so a test can change the file mid-read.
inline void (*afterReadChunk)(int fd) = nullptr;
} // namespace testing

} // namespace plenk::platform
