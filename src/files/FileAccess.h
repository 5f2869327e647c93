#pragma once

#include "files/FileModel.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <sys/stat.h>

namespace plenk {

// An owned descriptor, closed once.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd();
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// What one statx without following a final link says about an item.
struct ItemStat {
    mode_t type = 0; // S_IFMT bits
    mode_t permissions = 0;
    quint64 linkCount = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    FileItemIdentity identity;
};
// statx(dirFd, name, AT_SYMLINK_NOFOLLOW); an empty (or null) name stats the descriptor itself.
[[nodiscard]] FilesResult<ItemStat> statAt(int dirFd, const char *name);
[[nodiscard]] inline FilesResult<ItemStat> statAt(int dirFd, const QByteArray &name)
{
    return statAt(dirFd, name.constData());
}

// The access bracket over a saved bookmark. There is no sandbox here: access always starts, but
// every caller still starts and stops exactly once, so an implementation that counts can hold
// them to it.
class FileAccessProvider {
public:
    virtual ~FileAccessProvider() = default;
    [[nodiscard]] virtual FilesResult<QByteArray> makeBookmark(const QUrl &url, FileAccessMode mode) = 0;
    [[nodiscard]] virtual FilesResult<FileBookmarkResolution> resolveBookmark(const QByteArray &bookmark) = 0;
    [[nodiscard]] virtual bool startAccessing(const QUrl &url) = 0;
    virtual void stopAccessing(const QUrl &url) = 0;
};

// The bookmark record of the platform layer: a path with the identity it had. A different
// identity at the path is stale; nothing there is a failure.
class SystemFileAccessProvider final : public FileAccessProvider {
public:
    FilesResult<QByteArray> makeBookmark(const QUrl &url, FileAccessMode mode) override;
    FilesResult<FileBookmarkResolution> resolveBookmark(const QByteArray &bookmark) override;
    bool startAccessing(const QUrl &) override { return true; }
    void stopAccessing(const QUrl &) override { }
};

struct ContainmentOptions {
    bool allowRoot = false;
    bool requireDirectory = false;
    bool allowMissing = false;
    bool allowPackage = false;
};
// The combinations in use.
inline constexpr ContainmentOptions containFolder {true, true, false, false};
inline constexpr ContainmentOptions containItem {false, false, false, true};
inline constexpr ContainmentOptions containCopiedItem {false, false, false, false};
inline constexpr ContainmentOptions containNewItem {false, false, true, false};

// An item proven to lie inside a connected folder, reached one component at a time from the
// folder's descriptor without following any link. Every later step acts through `parent` and
// `name`, never by path again, so a component swapped after the check cannot redirect it.
struct ContainedItem {
    QUrl url; // cleaned
    QString path;
    UniqueFd parent; // O_PATH descriptor of the item's folder; invalid when the item is the root
    QByteArray name; // the last component; empty for the root
    UniqueFd item; // O_PATH descriptor of the item; invalid when it does not exist
    bool exists = false;
    ItemStat stat; // when it exists
};

// Checks that `candidate` may be used as an item of the connected folder `root`. `rootFd`, when
// valid, is the folder's descriptor as the caller opened and checked it; otherwise the folder is
// opened here, refusing a link anywhere on its path.
[[nodiscard]] FilesResult<ContainedItem> containedURL(
    const QUrl &candidate, const QUrl &root, ContainmentOptions options, int rootFd = -1);

// Pure text: the candidate's cleaned path equals the folder's or lies below it.
[[nodiscard]] bool isSameOrInside(const QUrl &candidate, const QUrl &folder);

[[nodiscard]] FilesResult<void> validateItemName(const QString &name);

// The identity a platform bookmark recorded for `path`; nullopt when the bytes are not one.
[[nodiscard]] std::optional<FileItemIdentity> bookmarkIdentity(const QByteArray &bytes, const QString &path);

// The identity of the item at the path itself (a final link is refused, not followed).
[[nodiscard]] FilesResult<FileItemIdentity> itemIdentity(const QUrl &url);

// Opens a folder path, walking every component from "/" without following links.
// forTraversal gives an O_PATH descriptor for *at() calls; otherwise one that reads entries.
[[nodiscard]] FilesResult<UniqueFd> openDirectoryNoFollow(const QUrl &url, bool forTraversal);

// The path still names the folder the descriptor was opened on.
[[nodiscard]] FilesResult<void> verifyDirectoryUnchanged(const QUrl &url, int fd);

// One item's entry from its status. Sockets, pipes and devices are unsupportedItem.
[[nodiscard]] FilesResult<FileEntry> entryFromStat(QUrl url, QString name, const ItemStat &stat);
// entry(for:): the status of the path itself.
[[nodiscard]] FilesResult<FileEntry> readEntry(const QUrl &url);

// The local path of a file URL when it is absolute, free of NUL and survives the trip to bytes
// and back; nullopt otherwise.
[[nodiscard]] std::optional<QString> usablePath(const QUrl &url);
[[nodiscard]] QUrl urlForPath(const QString &path);

// urlForPath for many paths below one folder, as a listing makes them: each URL starts as a copy
// of one made for the folder, so the scheme and the empty host are not parsed again per item.
class ItemUrlMaker {
public:
    explicit ItemUrlMaker(const QString &folderPath);
    [[nodiscard]] QUrl operator()(const QString &path) const;

private:
    QUrl m_folder; // empty when the folder's path is not a plain absolute one
};

} // namespace plenk
