/*
 * Moves an item to a trash by renaming it within its own file system, next to a record of where it
 * came from. trash() asks targetFor() for open "files" and "info" folders on the item's device,
 * then tries candidate names until both the record and the item find a free one. The record comes
 * first because its exclusive creation reserves the name, and it is removed again if the move
 * fails. These steps work on held descriptors, so they do not look up the trash's path again. With
 * a batch, copies of the folder descriptors stay open until flush() syncs them.
 */
#include "platform/FreedesktopTrash.h"

#include "platform/DurableFile.h"
#include "platform/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plenk::platform {

namespace {

// Owns one descriptor and closes it on destruction; -1 stands for none. Move-only, so two objects
// never close the same number.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    Fd(Fd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd &operator=(Fd &&other) noexcept
    {
        // Swapping hands the old descriptor to `other`, whose destructor closes it.
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct Status {
    mode_t mode = 0;
    uid_t owner = 0;
    quint64 device = 0;
};

// Describes `name` itself, not what a link points to. An empty name asks about `dirFd` instead,
// which lets callers check the very folder they opened. On failure errno is left for the caller to
// read.
std::optional<Status> statusAt(int dirFd, const char *name)
{
    struct statx st { };
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MODE | STATX_UID, &st) != 0)
        return std::nullopt;
    return Status {st.stx_mode, st.stx_uid, makedev(st.stx_dev_major, st.stx_dev_minor)};
}

// Opens (making it 0700 when missing) a folder `name` inside `dirFd` that is a real folder owned
// by us; a link or someone else's folder is refused.
Fd ownFolder(int dirFd, const char *name)
{
    if (::mkdirat(dirFd, name, 0700) != 0 && errno != EEXIST)
        return Fd();
    // Opening follows the creation attempt whether the folder is new or was there already. The
    // owner is then read from the descriptor, so the folder checked is the folder returned.
    Fd folder(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return Fd();
    const auto status = statusAt(folder.get(), "");
    if (!status || !S_ISDIR(status->mode) || status->owner != ::geteuid())
        return Fd();
    return folder;
}

// Local time without a zone offset, whatever zone `when` is in, because the trash format records
// local time.
QByteArray deletionDate(const QDateTime &when)
{
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
}

// The n-th candidate name: the item's name, then "stem.2.ext", "stem.3.ext", ..., each cut
// (on a character boundary) so that "<candidate>.trashinfo" fits in a file name.
QByteArray candidateName(const QByteArray &name, int n)
{
    // The limit applies to the candidate without ".trashinfo": with NAME_MAX 255 it is 255 - 10 =
    // 245 bytes.
    constexpr qsizetype limit = NAME_MAX - qsizetype(sizeof(".trashinfo") - 1);
    QByteArray stem = name;
    QByteArray extension;
    const qsizetype dot = name.lastIndexOf('.');
    // A leading dot starts a hidden name, not an extension, and a tail longer than 16 bytes, dot
    // included, counts as part of the stem. "report.pdf" with n = 2 gives "report.2.pdf";
    // ".profile" gives ".profile.2".
    if (dot > 0 && name.size() - dot <= 16) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    const QByteArray suffix = n == 1 ? QByteArray() : "." + QByteArray::number(n);
    const qsizetype room = limit - suffix.size() - extension.size();
    if (room < 1)
        return candidateName(name.left(limit - 8), n);
    if (stem.size() > room) {
        qsizetype cut = room;
        // stem[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
        // would split a character, so it moves back to that character's first byte: with room 239
        // and a three-byte character at 238 to 240, the stem ends at 238 bytes.
        while (cut > 0 && (uchar(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    return stem + suffix + extension;
}

} // namespace

TrashBatch::~TrashBatch()
{
    flush();
}

// Device and inode together identify a folder, so a thousand items in one trash still leave just
// two descriptors here, "files" and "info".
void TrashBatch::hold(int folder)
{
    struct statx st { };
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO, &st) != 0)
        return;
    const quint64 device = makedev(st.stx_dev_major, st.stx_dev_minor);
    for (const Folder &held : m_folders) {
        if (held.device == device && held.inode == st.stx_ino)
            return;
    }
    // The caller's descriptor closes when its trash() call returns, so the batch needs its own.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0)
        m_folders.push_back({copy, device, st.stx_ino});
}

void TrashBatch::flush()
{
    // The items' new names in "files" and their records' names in "info". A failure here leaves
    // the items trashed, as durable as the system's write-back makes them.
    for (const Folder &folder : m_folders) {
        ::fsync(folder.fd);
        ::close(folder.fd);
    }
    // Emptied so that the destructor's flush() neither syncs nor closes these numbers again; the
    // batch can also be filled anew.
    m_folders.clear();
}

// The open folders of the chosen trash. The descriptors do the work; `folder` only builds the
// receipt's paths, and `topdir` decides whether the recorded path can be relative.
struct FreedesktopTrash::Target {
    Fd files;
    Fd info;
    QString folder; // the trash folder
    QString topdir; // empty for the home trash
};

FreedesktopTrash::FreedesktopTrash()
    : FreedesktopTrash(Options {})
{
}

FreedesktopTrash::FreedesktopTrash(Options options)
    : m_options(std::move(options))
{
    if (m_options.homeTrash.isEmpty()) {
        QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored, as the base directory specification asks. If the
        // folder does not exist yet, realpath fails and the path stays as it is.
        if (dataHome.isEmpty() || !dataHome.startsWith(u'/'))
            dataHome = QDir::homePath() + QStringLiteral("/.local/share");
        // Resolved once, so a linked home folder does not fail the no-link opens below.
        char resolved[PATH_MAX];
        if (::realpath(QFile::encodeName(dataHome).constData(), resolved))
            dataHome = QFile::decodeName(resolved);
        m_options.homeTrash = dataHome + QStringLiteral("/Trash");
    }
}

std::optional<QString> FreedesktopTrash::mountPointOf(quint64 device)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The third field of a mountinfo line is "major:minor", such as "8:1", and the fifth is the
    // mount point.
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    std::optional<QString> found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5 || fields[2] != wanted)
            continue;
        // Octal escapes (\040 for a space) in the mount point.
        QByteArray point;
        const QByteArray &raw = fields[4];
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // "/mnt/My\040Disk" becomes "/mnt/My Disk": 040 octal is 32, a space. Skipping three
            // digits here plus the loop's own step passes the whole escape. A backslash without
            // three octal digits after it is kept literally.
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                bool ok = false;
                const int value = raw.mid(i + 1, 3).toInt(&ok, 8);
                if (ok) {
                    point.append(char(value));
                    i += 3;
                    continue;
                }
            }
            point.append(raw[i]);
        }
        // The shortest mount point of the device is its top folder (bind mounts come later).
        const QString path = QFile::decodeName(point);
        if (!found || path.size() < found->size())
            found = path;
    }
    return found;
}

// Picks the trash that a plain rename from `device` can reach, creating its folders where needed.
// Trouble with the home trash on the same device is a posix failure and ends the search; finding
// no usable trash on another device is reported as crossVolume.
std::expected<FreedesktopTrash::Target, TrashFailure> FreedesktopTrash::targetFor(quint64 device) const
{
    const auto fail = [](int error) { return std::unexpected(TrashFailure {TrashFailure::Kind::posix, error}); };
    const QString home = m_options.homeTrash;
    const QString homeParent = QFileInfo(home).path();
    if (!ensureFolder(homeParent))
        return fail(EACCES);
    Fd parent(::open(QFile::encodeName(homeParent).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const auto parentStatus = parent.valid() ? statusAt(parent.get(), "") : std::nullopt;
    if (!parentStatus)
        return fail(errno ? errno : EACCES);
    // The parent's device is compared, not the trash's, so the home trash is not created for an
    // item that cannot go there.
    if (parentStatus->device == device) {
        Fd trash = ownFolder(parent.get(), QFile::encodeName(QFileInfo(home).fileName()).constData());
        if (!trash.valid())
            return fail(EACCES);
        Target target {ownFolder(trash.get(), "files"), ownFolder(trash.get(), "info"), home, {}};
        if (!target.files.valid() || !target.info.valid())
            return fail(EACCES);
        return target;
    }

    const auto topdir = m_options.topdirForDevice ? m_options.topdirForDevice(device) : mountPointOf(device);
    if (!topdir)
        return std::unexpected(TrashFailure {TrashFailure::Kind::crossVolume, EXDEV});
    Fd top(::open(QFile::encodeName(*topdir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto topStatus = top.valid() ? statusAt(top.get(), "") : std::nullopt;
    // The path came from a lookup by number, and another file system may be mounted over it by
    // now; the open folder has to confirm the device.
    if (!topStatus || topStatus->device != device)
        return std::unexpected(TrashFailure {TrashFailure::Kind::crossVolume, EXDEV});
    const QByteArray uid = QByteArray::number(::geteuid());
    // A folder inside the top folder can itself be a mount point, and a rename into it would then
    // fail with EXDEV.
    const auto onDevice = [device](const Fd &fd) {
        const auto status = fd.valid() ? statusAt(fd.get(), "") : std::nullopt;
        return status && status->device == device;
    };

    // "$topdir/.Trash" counts only as a real sticky folder; a link there could send items anywhere.
    const auto shared = statusAt(top.get(), ".Trash");
    if (shared && S_ISDIR(shared->mode) && (shared->mode & S_ISVTX)) {
        Fd sharedFd(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.valid()) {
            Fd mine = ownFolder(sharedFd.get(), uid.constData());
            if (onDevice(mine)) {
                Target target {ownFolder(mine.get(), "files"), ownFolder(mine.get(), "info"),
                    *topdir + QStringLiteral("/.Trash/") + QString::fromLatin1(uid), *topdir};
                if (target.files.valid() && target.info.valid())
                    return target;
            }
        }
    }
    // Reached also when the shared ".Trash" exists but gave no usable folder. For user 1000 under
    // "/mnt/usb" the choices are "/mnt/usb/.Trash/1000", then "/mnt/usb/.Trash-1000".
    const QByteArray ownName = ".Trash-" + uid;
    Fd mine = ownFolder(top.get(), ownName.constData());
    if (onDevice(mine)) {
        Target target {ownFolder(mine.get(), "files"), ownFolder(mine.get(), "info"),
            *topdir + u'/' + QString::fromLatin1(ownName), *topdir};
        if (target.files.valid() && target.info.valid())
            return target;
    }
    return std::unexpected(TrashFailure {TrashFailure::Kind::crossVolume, EXDEV});
}

std::expected<TrashReceipt, TrashFailure> FreedesktopTrash::trash(
    int parentFd, const QByteArray &name, const QString &originalPath, TrashBatch *batch) const
{
    const auto fail = [](int error) { return std::unexpected(TrashFailure {TrashFailure::Kind::posix, error}); };
    const auto item = statusAt(parentFd, name.constData());
    // An empty name would make statusAt() describe the parent folder itself, so it is refused even
    // when the lookup succeeded.
    if (name.isEmpty() || !item)
        return fail(name.isEmpty() ? EINVAL : errno);
    auto target = targetFor(item->device);
    if (!target)
        return std::unexpected(target.error());

    QString recorded = originalPath;
    // On a volume's own trash the path is recorded relative to the top folder, so it still holds
    // when the volume is mounted elsewhere: "/mnt/usb/a/b.txt" becomes "a/b.txt". A path outside
    // the top folder stays absolute. The added slash keeps "/mnt/usb2" from matching "/mnt/usb".
    if (!target->topdir.isEmpty()) {
        const QString top = target->topdir.endsWith(u'/') ? target->topdir : target->topdir + u'/';
        if (originalPath.startsWith(top))
            recorded = originalPath.mid(top.size());
    }
    // Percent-encoding works on the file name's bytes and spares "/". A line break in a name
    // becomes %0A and so cannot start a new line in the record.
    const QByteArray info = "[Trash Info]\nPath=" + QFile::encodeName(recorded).toPercentEncoding("/")
        + "\nDeletionDate=" + deletionDate(m_options.now ? m_options.now() : QDateTime::currentDateTime()) + "\n";

    for (int n = 1; n <= 10000; ++n) {
        const QByteArray candidate = candidateName(name, n);
        const QByteArray infoName = candidate + ".trashinfo";
        // O_EXCL makes this the reservation: of two processes trashing the same name, one gets the
        // record and the other sees EEXIST and tries the next number.
        Fd infoFile(::openat(
            target->info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        qsizetype written = 0;
        int error = 0;
        // A write may take only part of the record, so the loop continues from `written`. Zero
        // progress counts as EIO, since retrying could loop forever.
        while (written < info.size()) {
            const ssize_t count = ::write(infoFile.get(), info.constData() + written, size_t(info.size() - written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                error = count < 0 ? errno : EIO;
                break;
            }
            written += count;
        }
        // Without a batch the record has to reach the disk before the item moves; otherwise a
        // crash could leave a moved item whose origin is unknown.
        if (!error && !batch && ::fsync(infoFile.get()) != 0)
            error = errno;
        if (!error)
            error = renameNoReplace(parentFd, name.constData(), target->files.get(), candidate.constData());
        if (error) {
            // Our record goes with the failed attempt; an orphan in "files" keeps its name.
            ::unlinkat(target->info.get(), infoName.constData(), 0);
            // "files" already holds this name without a record: with a stray "files/a.txt", the
            // new "a.txt.trashinfo" is removed and "a.2.txt" is tried next.
            if (error == EEXIST)
                continue;
            if (error == EXDEV)
                return std::unexpected(TrashFailure {TrashFailure::Kind::crossVolume, EXDEV});
            return fail(error);
        }
        // Held only after a successful move, so failed attempts add no folder to the batch.
        if (batch) {
            batch->hold(target->files.get());
            batch->hold(target->info.get());
        }
        return TrashReceipt {target->folder + QStringLiteral("/files/") + QFile::decodeName(candidate),
            target->folder + QStringLiteral("/info/") + QFile::decodeName(infoName)};
    }
    return fail(EEXIST);
}

} // namespace plenk::platform
