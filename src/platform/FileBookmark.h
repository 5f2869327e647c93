#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace plenk::platform {

// What stands in for a security-scoped bookmark: the item's path and the identity it had when
// the bookmark was made (device, inode and, where the file system keeps one, birth time), with
// the access it was made for. There is no sandbox, so access itself always succeeds; callers
// still bracket every use of a resolved path.
struct FileBookmark {
    enum class Access { readOnly, readWrite };
    // The item's identity when the bookmark was made.
    enum class Identity { same, changed, missing, unreadable };

    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    std::optional<qint64> birthNanoseconds; // since the Unix epoch; absent when not recorded
    Access access = Access::readOnly;

    // Records the item at `path` (a final symbolic link is recorded as itself). Fails with errno.
    [[nodiscard]] static std::expected<FileBookmark, int> create(const QString &path, Access access);

    // Versioned bytes: a CBOR map that decode() reads back; anything else decodes to nullopt.
    [[nodiscard]] QByteArray encode() const;
    [[nodiscard]] static std::optional<FileBookmark> decode(const QByteArray &bytes);

    // Compares what is at `path` now with the recorded identity, without following a final link.
    [[nodiscard]] Identity checkIdentity() const;

    friend bool operator==(const FileBookmark &, const FileBookmark &) = default;
};

} // namespace plenk::platform
