#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace plenk::platform {

// Files that only we write, replaced only when they still hold what we last read or wrote:
// another window or process that changed them in between wins, and we refuse instead of
// overwriting its work. Used by the Focus snapshot, the Pocket index and the drafts.

enum class StoredFileError {
    unreadable, // not a plain regular file at exactly this path, or a read failed
    tooLarge,
    changed, // the file does not hold the expected bytes
    writeFailed,
};

struct StoredFileFailure {
    StoredFileError error = StoredFileError::unreadable;
    int errorNumber = 0; // the errno of a failed write, when there is one
    friend bool operator==(const StoredFileFailure &, const StoredFileFailure &) = default;
};

struct StoredFileReadOptions {
    qint64 limit = 0;
    // Refuse a file with a second hard link.
    bool singleLink = false;
};

// The bytes of the file at `path`, or nullopt when nothing is there. Only "no such file" and
// "not a folder" on the way count as nothing: a path that cannot be examined is unreadable, so
// a caller never takes a file it cannot see for an absent one and writes over it. Links at the
// last component, folders, pipes and devices are unreadable; a pipe never blocks the read.
[[nodiscard]] std::expected<std::optional<QByteArray>, StoredFileFailure> readStoredFile(
    const QString &path, const StoredFileReadOptions &options);

// Whether the file at `path` holds exactly `expected` (nullopt: nothing is there), with the same
// refusals as readStoredFile. Compares in small chunks, so no copy of the file is made.
[[nodiscard]] std::expected<bool, StoredFileFailure> storedFileEquals(
    const QString &path, const StoredFileReadOptions &options, const std::optional<QByteArray> &expected);

struct CompareAndWriteOptions {
    StoredFileReadOptions read;
    // The temporary file is made in the file's own folder with this prefix.
    QString tempPrefix = QStringLiteral(".plenk-");
    // When the file already holds the new bytes: sync it and succeed without writing. With
    // checkBeforeWriting off that is seen only at the comparison before the rename, which then
    // accepts the new bytes as well as the expected ones and puts the same bytes in place.
    bool acceptIdentical = true;
    // Compare once more after the temporary file is synced, just before the rename.
    bool checkBeforeRename = true;
    // Compare before anything is written. Only the comparison before the rename decides when
    // this is off (it is never skipped without it): a file that changed costs a temporary file
    // written in vain, but every write that goes through is one read shorter.
    bool checkBeforeWriting = true;
    // Read the file back after the rename and compare it with what was written.
    bool readBack = true;
    // Runs before the temporary file is made (to create the folder, say); false fails the write.
    std::function<bool()> prepareFolder;
    // Runs just before the last comparison; tests change the file there.
    std::function<void()> beforeLastCheck;
};

// Replaces the file at `path` with `bytes` when it holds exactly `expected` (nullopt: when it
// does not exist), through a synced temporary file, a rename and a synced folder. Nothing is
// written when the comparison fails.
[[nodiscard]] std::expected<void, StoredFileFailure> compareAndWriteFile(const QString &path, const QByteArray &bytes,
    const std::optional<QByteArray> &expected, const CompareAndWriteOptions &options);

} // namespace plenk::platform
