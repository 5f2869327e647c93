#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace plenk::platform {

// Where a trashed item went: its path under the trash's "files" folder and the path of the
// ".trashinfo" record written for it.
struct TrashReceipt {
    QString location;
    QString infoPath;
};

struct TrashFailure {
    enum class Kind { crossVolume, posix };
    Kind kind = Kind::posix;
    int error = 0;
};

// Many items trashed at once. Their ".trashinfo" records are written in full before each item
// moves but left to the system's ordinary write-back, as GLib's g_file_trash leaves its own,
// instead of costing a disk flush per item; flush() then makes the trash folders' names durable
// in one go. A crash can at worst leave an item in a trash's "files" folder without a usable
// record, which the trash format allows; the item is only ever renamed, so it is never lost.
class TrashBatch {
public:
    TrashBatch() = default;
    TrashBatch(const TrashBatch &) = delete;
    TrashBatch &operator=(const TrashBatch &) = delete;
    ~TrashBatch();
    // Syncs each trash folder the batch wrote to, once.
    void flush();

private:
    friend class FreedesktopTrash;
    void hold(int folder); // not taken: a copy is kept when the folder is new to the batch

    struct Folder {
        int fd;
        quint64 device;
        quint64 inode;
    };
    std::vector<Folder> m_folders;
};

// Moves items to the freedesktop trash with descriptor-based calls. An item goes to the home
// trash when it lives on the home trash's device, otherwise to its file system's
// "$topdir/.Trash/$uid" (only when ".Trash" is a real sticky folder, not a link) or
// "$topdir/.Trash-$uid". With neither, the item stays where it is: a trash never copies.
class FreedesktopTrash {
public:
    struct Options {
        // The home trash; empty: "$XDG_DATA_HOME/Trash" (or ~/.local/share/Trash).
        QString homeTrash;
        // The top folder of the file system with this device number; none: read from
        // /proc/self/mountinfo. Tests hand in a folder on another file system.
        std::function<std::optional<QString>(quint64 device)> topdirForDevice;
        // The deletion date written; none: now.
        std::function<QDateTime()> now;
    };
    FreedesktopTrash();
    explicit FreedesktopTrash(Options options);

    // Trashes `name` inside the folder `parentFd` (any descriptor usable with *at() calls);
    // `originalPath` is the item's absolute path, recorded in its trash info. Alone, the record
    // is on disk before the item moves; in a batch, see TrashBatch.
    [[nodiscard]] std::expected<TrashReceipt, TrashFailure> trash(
        int parentFd, const QByteArray &name, const QString &originalPath, TrashBatch *batch = nullptr) const;

    [[nodiscard]] QString homeTrash() const { return m_options.homeTrash; }

    // The mount point of the file system with this device number, from /proc/self/mountinfo.
    [[nodiscard]] static std::optional<QString> mountPointOf(quint64 device);

private:
    struct Target;
    [[nodiscard]] std::expected<Target, TrashFailure> targetFor(quint64 device) const;

    Options m_options;
};

} // namespace plenk::platform
