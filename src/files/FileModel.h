#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The plain values of the Files service. All are immutable values that may cross threads.

enum class FileAccessMode { readOnly, fullAccess };
[[nodiscard]] QString fileAccessModeText(FileAccessMode mode);
[[nodiscard]] std::optional<FileAccessMode> fileAccessModeFromText(const QString &text);

// The identity of a file system item across renames: device and inode as statx reports them,
// and the birth time, (0, 0) where the file system keeps none.
struct FileItemIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    friend bool operator==(const FileItemIdentity &, const FileItemIdentity &) = default;
};

struct FileRoot {
    QUuid id;
    QString name;
    QString path; // link-free, cleaned, at connection time
    FileAccessMode mode = FileAccessMode::readOnly;
    QByteArray bookmarkData;
    friend bool operator==(const FileRoot &, const FileRoot &) = default;
};

struct FileEntry {
    enum class Kind { folder, file, package, link };
    QUrl url;
    QString name;
    Kind kind = Kind::file;
    std::optional<qint64> size; // kind file only
    std::optional<QDateTime> modified;
    bool isHidden = false;
    std::optional<FileItemIdentity> identity;
    bool isDownloaded = true;
    friend bool operator==(const FileEntry &, const FileEntry &) = default;
};
[[nodiscard]] QString fileEntryKindText(FileEntry::Kind kind);

// A listing's state. Progress reports carry only the entries found since the previous report, so
// a large folder costs no repeated copies; the complete listing carries them all.
struct FileListing {
    QList<FileEntry> entries;
    int scannedCount = 0;
    int skippedCount = 0;
    bool isComplete = false;
    std::optional<FileItemIdentity> directoryIdentity;
    friend bool operator==(const FileListing &, const FileListing &) = default;
};

enum class FileSort { name, modified, size, kind };
[[nodiscard]] QString fileSortText(FileSort sort);

struct FilePreview {
    struct Text {
        QString text;
        bool truncated = false;
        friend bool operator==(const Text &, const Text &) = default;
    };
    struct Image {
        QByteArray bytes;
        friend bool operator==(const Image &, const Image &) = default;
    };
    struct Pdf {
        QByteArray bytes;
        friend bool operator==(const Pdf &, const Pdf &) = default;
    };
    struct Unavailable {
        QString sentence;
        friend bool operator==(const Unavailable &, const Unavailable &) = default;
    };
    std::variant<Text, Image, Pdf, Unavailable> value;
    friend bool operator==(const FilePreview &, const FilePreview &) = default;
};

struct FileBatchAction {
    enum class Kind { copy, move, trash };
    Kind kind = Kind::trash;
    QUrl to; // copy and move
    friend bool operator==(const FileBatchAction &, const FileBatchAction &) = default;
};

struct FileUndoRecord {
    enum class Kind { rename, move, trash };
    QUuid id;
    QUuid rootID;
    QString rootPath;
    Kind kind = Kind::rename;
    QUrl originalURL;
    QUrl currentURL;
    FileItemIdentity identity;
    FileItemIdentity rootIdentity;
    FileItemIdentity originalParentIdentity;
    FileItemIdentity currentParentIdentity;
    std::optional<QByteArray> trashBookmark;
    // Where the trash keeps the item's record, so an undo removes it with the item.
    QString trashInfoPath;
    friend bool operator==(const FileUndoRecord &, const FileUndoRecord &) = default;
};

struct FileItemOutcome {
    FileEntry source;
    std::optional<QUrl> destinationURL;
    std::optional<FileUndoRecord> undoRecord;
    std::optional<QString> errorMessage;
    std::optional<QString> undoUnavailableReason;
    friend bool operator==(const FileItemOutcome &, const FileItemOutcome &) = default;
};

struct FileBatchResult {
    QList<FileItemOutcome> outcomes;
};

struct FileUndoOutcome {
    FileUndoRecord record;
    std::optional<QString> errorMessage;
};

struct FileUndoResult {
    QList<FileUndoOutcome> outcomes;
};

struct FileBookmarkResolution {
    QUrl url;
    bool isStale = false;
};

enum class FilesError {
    readOnly,
    noSelection,
    unavailable,
    staleBookmark,
    outsideRoot,
    rootMutation,
    linkTraversal,
    packageTraversal,
    overlappingRoot,
    invalidName,
    collision,
    recursiveDestination,
    reauthorizationRequired,
    wrongFolder,
    unsupportedCopy,
    staleItem,
    changedParent,
    notDownloaded,
    openFailed,
    undoUnavailable,
    tooManyItems,
    crossVolume,
    hardLink,
    unsupportedItem,
    contextChanged,
};
inline constexpr int filesErrorCount = 25;
[[nodiscard]] QString filesErrorSentence(FilesError error);

// Why a Files operation failed: one of the fixed failures, a system error number (shown with the
// system's own text), or the caller's cancellation.
struct FileFailure {
    enum class Kind { files, posix, cancelled };
    Kind kind = Kind::files;
    FilesError error = FilesError::unavailable;
    int posixError = 0;

    static FileFailure files(FilesError e) { return {Kind::files, e, 0}; }
    static FileFailure posix(int number) { return {Kind::posix, FilesError::unavailable, number}; }
    static FileFailure cancelled() { return {Kind::cancelled, FilesError::unavailable, 0}; }
    [[nodiscard]] bool is(FilesError e) const { return kind == Kind::files && error == e; }
    [[nodiscard]] QString message() const;
    friend bool operator==(const FileFailure &, const FileFailure &) = default;
};

template<typename T> using FilesResult = std::expected<T, FileFailure>;

// "plenk.files.roots.v1": a bare JSON array of roots. Reading is all or nothing: any element that
// does not decode gives an empty list, and the stored value is left as it is.
inline constexpr char filesRootsKey[] = "plenk.files.roots.v1";
[[nodiscard]] QList<FileRoot> decodeFileRoots(const QByteArray &json);
// One root's JSON object, shared with the inbox's stored sources.
[[nodiscard]] std::optional<FileRoot> decodeFileRoot(const QCborValue &element);
[[nodiscard]] QCborMap encodeFileRoot(const FileRoot &root);
[[nodiscard]] QByteArray encodeFileRoots(const QList<FileRoot> &roots);
[[nodiscard]] QList<FileRoot> readFileRoots(platform::UserDefaults &defaults);

} // namespace plenk

// Every member moves by its bytes (Qt's implicitly shared values, optionals of them), so a list
// of entries grows by reallocating instead of moving entry by entry.
Q_DECLARE_TYPEINFO(plenk::FileEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(plenk::FileListing)
