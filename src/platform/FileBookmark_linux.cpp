/*
 * Records which item a path pointed to, stores that record as CBOR and later tells whether the
 * same item is still there. Creating and checking share one stat helper that does not follow a
 * final link, so both sides are measured alike. Decoding accepts just the shape that encoding
 * produces.
 */
#include "platform/FileBookmark.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace plenk::platform {

namespace {

constexpr qint64 formatVersion = 1;

std::expected<FileBookmark, int> statItem(const QString &path)
{
    struct statx st { };
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0)
        return std::unexpected(errno);
    FileBookmark bookmark;
    bookmark.path = path;
    // Packs both halves into one number: major 8, minor 1 gives 8 * 2^32 + 1 = 34359738369.
    bookmark.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    bookmark.inode = st.stx_ino;
    // The mask says whether the file system supplied a birth time; without the bit the field stays
    // empty instead of holding a false zero.
    if (st.stx_mask & STATX_BTIME)
        bookmark.birthNanoseconds = qint64(st.stx_btime.tv_sec) * 1'000'000'000 + st.stx_btime.tv_nsec;
    return bookmark;
}

} // namespace

std::expected<FileBookmark, int> FileBookmark::create(const QString &path, Access access)
{
    auto bookmark = statItem(path);
    if (bookmark)
        bookmark->access = access;
    return bookmark;
}

QByteArray FileBookmark::encode() const
{
    QCborMap map;
    map.insert(QStringLiteral("v"), formatVersion);
    map.insert(QStringLiteral("path"), path);
    // CBOR integers are read back as qint64, so the unsigned values are cast here and cast back in
    // decode(), which keeps their bits even above the signed range.
    map.insert(QStringLiteral("dev"), qint64(device));
    map.insert(QStringLiteral("ino"), qint64(inode));
    // An unknown birth time is written as null, not left out: decode() refuses a map without this
    // key, because a missing value reads as undefined.
    map.insert(QStringLiteral("btime"), birthNanoseconds ? QCborValue(*birthNanoseconds) : QCborValue(nullptr));
    map.insert(QStringLiteral("access"), access == Access::readOnly ? QStringLiteral("r") : QStringLiteral("rw"));
    return map.toCborValue().toCbor();
}

std::optional<FileBookmark> FileBookmark::decode(const QByteArray &bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    const QCborValue version = map.value(QStringLiteral("v"));
    const QCborValue path = map.value(QStringLiteral("path"));
    const QCborValue device = map.value(QStringLiteral("dev"));
    const QCborValue inode = map.value(QStringLiteral("ino"));
    const QCborValue birth = map.value(QStringLiteral("btime"));
    const QCborValue access = map.value(QStringLiteral("access"));
    if (!version.isInteger() || version.toInteger() != formatVersion || !path.isString() || !device.isInteger()
        || !inode.isInteger() || !(birth.isInteger() || birth.isNull()) || !access.isString())
        return std::nullopt;
    FileBookmark bookmark;
    bookmark.path = path.toString();
    bookmark.device = quint64(device.toInteger());
    bookmark.inode = quint64(inode.toInteger());
    if (birth.isInteger())
        bookmark.birthNanoseconds = birth.toInteger();
    // Unknown access text fails the whole bookmark rather than falling back to the readOnly
    // default.
    if (access.toString() == u"r")
        bookmark.access = Access::readOnly;
    else if (access.toString() == u"rw")
        bookmark.access = Access::readWrite;
    else
        return std::nullopt;
    // A relative path would depend on the working directory of the process that checks it later.
    if (!bookmark.path.startsWith(u'/'))
        return std::nullopt;
    return bookmark;
}

FileBookmark::Identity FileBookmark::checkIdentity() const
{
    const auto now = statItem(path);
    // Only these errors show that the item is gone; with others, such as EACCES, it may still
    // exist.
    if (!now)
        return now.error() == ENOENT || now.error() == ENOTDIR ? Identity::missing : Identity::unreadable;
    // Birth times count only when both sides have one. They expose a new file that was given the
    // inode number of a deleted one, where device and inode alone would say `same`.
    const bool birthMatches
        = !birthNanoseconds || !now->birthNanoseconds || *birthNanoseconds == *now->birthNanoseconds;
    return now->device == device && now->inode == inode && birthMatches ? Identity::same : Identity::changed;
}

} // namespace plenk::platform
