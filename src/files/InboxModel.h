#pragma once

#include "files/FileModel.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <compare>
#include <expected>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The inbox: the newest files of at most two folders connected for it, a Downloads folder and a
// Screenshots folder. All values here are immutable and may cross threads.

enum class InboxSourceKind { downloads, screenshots };
inline constexpr InboxSourceKind allInboxSourceKinds[] = {InboxSourceKind::downloads, InboxSourceKind::screenshots};
[[nodiscard]] QString inboxSourceKindText(InboxSourceKind kind);
[[nodiscard]] std::optional<InboxSourceKind> inboxSourceKindFromText(const QString &text);

// A connected inbox folder, identified by its root's id.
struct InboxSource {
    InboxSourceKind kind = InboxSourceKind::downloads;
    FileRoot root;
    [[nodiscard]] QUuid id() const { return root.id; }
    friend bool operator==(const InboxSource &, const InboxSource &) = default;
};

// A file's identity across renames: device and inode as statx reports them, and the birth time,
// (0, 0) where the file system keeps none.
struct InboxFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    friend bool operator==(const InboxFileIdentity &, const InboxFileIdentity &) = default;
};

// A content modification time to the nanosecond; a QDateTime would drop the last six digits and
// with them the order of files written in the same millisecond.
struct InboxTimestamp {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    friend auto operator<=>(const InboxTimestamp &, const InboxTimestamp &) = default;
    friend bool operator==(const InboxTimestamp &, const InboxTimestamp &) = default;
};

struct InboxItem {
    QUuid sourceID;
    QUrl url;
    QString name;
    qint64 size = 0;
    InboxTimestamp modified;
    bool isImage = false;
    bool isDownloaded = true;
    bool canModify = false;
    InboxFileIdentity identity;

    // Source id, device, inode, birth seconds, birth nanoseconds and name, joined by ":".
    [[nodiscard]] QString id() const;
    friend bool operator==(const InboxItem &, const InboxItem &) = default;
};

enum class InboxError { staleItem, unsupportedItem, cloudItem, hardLink, crossVolume, openFailed };
inline constexpr int inboxErrorCount = 6;
[[nodiscard]] QString inboxErrorSentence(InboxError error);

// Why an inbox operation failed: one of its own cases, or a Files failure (a fixed case or a
// system error number).
struct InboxFailure {
    enum class Kind { inbox, files };
    Kind kind = Kind::files;
    InboxError inbox = InboxError::staleItem;
    FileFailure files;

    static InboxFailure of(InboxError e) { return {Kind::inbox, e, {}}; }
    static InboxFailure of(FilesError e) { return {Kind::files, InboxError::staleItem, FileFailure::files(e)}; }
    static InboxFailure of(FileFailure f) { return {Kind::files, InboxError::staleItem, f}; }
    static InboxFailure posix(int number) { return of(FileFailure::posix(number)); }
    [[nodiscard]] bool is(InboxError e) const { return kind == Kind::inbox && inbox == e; }
    [[nodiscard]] bool is(FilesError e) const { return kind == Kind::files && files.is(e); }
    [[nodiscard]] QString message() const;
    friend bool operator==(const InboxFailure &, const InboxFailure &) = default;
};

template<typename T> using InboxResult = std::expected<T, InboxFailure>;

// Whether a file's contents are on this computer. There are no cloud placeholders here, so every
// caller passes false and false; the rule is kept whole for the record.
[[nodiscard]] bool inboxItemIsDownloaded(bool isDataless, bool isInCloud, const std::optional<QString> &status);

// "plenk.inbox.sources.v1": the UTF-8 bytes of a JSON array of sources. A list is accepted only as
// a whole: every element a source, at most two, no kind twice, no root id twice.
inline constexpr char inboxSourcesKey[] = "plenk.inbox.sources.v1";
inline constexpr int inboxSourceLimit = 2;
[[nodiscard]] std::optional<QList<InboxSource>> decodeInboxSources(const QByteArray &json);
// True when the list is one decodeInboxSources would accept.
[[nodiscard]] bool inboxSourcesAcceptable(const QList<InboxSource> &sources);
[[nodiscard]] QByteArray encodeInboxSources(const QList<InboxSource> &sources);

// The folder the desktop names for a kind in the XDG user dirs: the download folder, and the
// "Screenshots" folder inside the pictures folder where desktops save them. Nullopt when the
// user dirs name none or the folder does not exist.
[[nodiscard]] std::optional<QString> inboxDefaultFolder(InboxSourceKind kind);

} // namespace plenk
