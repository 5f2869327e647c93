#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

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
    // `originalPath` is the item's absolute path, recorded in its trash info.
    [[nodiscard]] std::expected<TrashReceipt, TrashFailure> trash(
        int parentFd, const QByteArray &name, const QString &originalPath) const;

    [[nodiscard]] QString homeTrash() const { return m_options.homeTrash; }

    // The mount point of the file system with this device number, from /proc/self/mountinfo.
    [[nodiscard]] static std::optional<QString> mountPointOf(quint64 device);

private:
    struct Target;
    [[nodiscard]] std::expected<Target, TrashFailure> targetFor(quint64 device) const;

    Options m_options;
};

} // namespace plenk::platform
