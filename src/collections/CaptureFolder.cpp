#include "collections/CaptureFolder.h"

#include "collections/CaptureItem.h"
#include "collections/PocketWorker.h"
#include "collections/TextHelpers.h"
#include "files/FileAccess.h"
#include "platform/DirectoryStream.h"
#include "platform/StrictJson.h"

#include <QCborMap>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenk {

using namespace Qt::StringLiterals;

namespace {

const QString dottedSuffix = u".plenkcapture"_s;

std::unexpected<CaptureFailure> failWith(CaptureError error)
{
    return std::unexpected(CaptureFailure {error});
}

// The access bracket of a URL: stopped on every way out when it started.
class AccessBracket {
public:
    AccessBracket(FileAccessProvider &provider, QUrl url)
        : m_provider(provider)
        , m_url(std::move(url))
        , m_started(provider.startAccessing(m_url))
    {
    }
    ~AccessBracket()
    {
        if (m_started)
            m_provider.stopAccessing(m_url);
    }
    AccessBracket(const AccessBracket &) = delete;
    AccessBracket &operator=(const AccessBracket &) = delete;

private:
    FileAccessProvider &m_provider;
    QUrl m_url;
    bool m_started;
};

qint64 modifiedNanoseconds(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

struct Candidate {
    QByteArray nativeName;
    QString name;
    qint64 modified = LLONG_MIN; // the most distant past when it cannot be read
};

// Whether a folder entry looks like a capture: the suffix in any letter case after a UUID in
// either case. Only the exact canonical name is read in the end.
bool isCandidateName(const QString &name)
{
    if (!name.endsWith(dottedSuffix, Qt::CaseInsensitive))
        return false;
    return platform::parseUuid(QStringView(name).chopped(dottedSuffix.size())).has_value();
}

} // namespace

QByteArray CaptureFolderConnection::encode() const
{
    QCborMap map;
    map.insert(u"bookmark"_s, QString::fromLatin1(bookmark.toBase64()));
    map.insert(u"isEnabled"_s, isEnabled);
    map.insert(u"name"_s, name);
    return platform::toJson(map, {.escapeSlashes = false, .sortKeys = true});
}

std::optional<CaptureFolderConnection> CaptureFolderConnection::decode(const QByteArray &bytes)
{
    if (bytes.size() > capture::maxConnectionBytes)
        return std::nullopt;
    const auto parsed = platform::parseJson(bytes);
    if (!parsed || !parsed->isMap())
        return std::nullopt;
    const QCborMap map = parsed->toMap();
    const auto name = platform::jsonString(map, u"name"_s);
    const auto bookmarkText = platform::jsonString(map, u"bookmark"_s);
    const auto enabled = platform::jsonBool(map, u"isEnabled"_s);
    if (!name || !bookmarkText || !enabled)
        return std::nullopt;
    const auto bookmark = strictBase64Decoded(*bookmarkText);
    if (!bookmark || bookmark->isEmpty() || bookmark->size() > capture::maxBookmarkBytes)
        return std::nullopt;
    if (*name != pocketTitle(*name))
        return std::nullopt;
    return CaptureFolderConnection {*name, *bookmark, *enabled};
}

std::expected<QByteArray, CaptureError> readCaptureFile(int folderFd, const QByteArray &name)
{
    struct stat before { };
    if (fstatat(folderFd, name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)
        || before.st_nlink != 1)
        return std::unexpected(CaptureError::invalidSelection);
    // Non-blocking, so a FIFO swapped in after the check cannot hang the scan.
    const UniqueFd fd(openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return std::unexpected(CaptureError::unavailableFile);
    struct stat opened { };
    if (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1)
        return std::unexpected(CaptureError::invalidSelection);
    // Another file put in its place between the two looks is not the one that was checked.
    if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        return std::unexpected(CaptureError::unavailableFile);
    if (opened.st_size <= 0 || opened.st_size > capture::maxFileBytes)
        return std::unexpected(CaptureError::tooLarge);

    QByteArray bytes(qsizetype(opened.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::unexpected(CaptureError::unavailableFile);
        done += got;
    }
    if (capture::testing::afterCaptureRead)
        capture::testing::afterCaptureRead(fd.get());
    // A capture still being written, or rewritten while we read it, is left for the next scan.
    struct stat after { };
    if (fstat(fd.get(), &after) != 0 || after.st_size != opened.st_size
        || modifiedNanoseconds(after) != modifiedNanoseconds(opened))
        return std::unexpected(CaptureError::unavailableFile);
    return bytes;
}

std::expected<CaptureScanResult, CaptureFailure> scanCaptureFolder(const QString &path, std::stop_token stop)
{
    if (!path.startsWith(u'/'))
        return failWith(CaptureError::invalidSelection);
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat folderStat { };
    if (lstat(nativePath.constData(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
        return failWith(CaptureError::invalidSelection);
    const UniqueFd folder(open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return failWith(
            errno == ELOOP || errno == ENOTDIR ? CaptureError::invalidSelection : CaptureError::unavailableFile);
    const auto dir = platform::openDirectoryStream(folder.get());
    if (!dir)
        return failWith(CaptureError::unavailableFile);

    CaptureScanResult result;
    QList<Candidate> candidates;
    int examined = 0;
    bool cancelled = false;
    while (true) {
        errno = 0;
        const dirent *entry = readdir(dir.get());
        if (!entry)
            break; // the end, or an error: a listing error ends the listing
        const QByteArray nativeName(entry->d_name);
        // Hidden entries (and "." and "..") are not listed; nothing below is descended into.
        if (nativeName.startsWith('.'))
            continue;
        if (stop.stop_requested()) {
            cancelled = true;
            break;
        }
        if (++examined > capture::maxScanEntries) {
            result.isLimited = true;
            break;
        }
        const QString name = QFile::decodeName(nativeName);
        if (!isCandidateName(name))
            continue;
        Candidate candidate {nativeName, name};
        struct stat st { };
        if (fstatat(folder.get(), nativeName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            candidate.modified = modifiedNanoseconds(st);
        candidates.append(std::move(candidate));
    }
    if (cancelled)
        return std::unexpected(CaptureFailure::cancelled());

    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return QString::compare(a.name, b.name) < 0;
    });
    if (candidates.size() > capture::maxScanFiles) {
        result.isLimited = true;
        candidates.resize(capture::maxScanFiles);
    }

    qint64 total = 0;
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (stop.stop_requested())
            return std::unexpected(CaptureFailure::cancelled());
        struct stat st { };
        if (fstatat(folder.get(), candidate.nativeName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode)) {
            ++result.skippedCount;
            continue;
        }
        // Nothing here is a placeholder awaiting download: every file is on the disk.
        if (st.st_size > capture::maxFileBytes) {
            ++result.skippedCount;
            continue;
        }
        if (st.st_size > capture::maxScanBytes - total) {
            result.isLimited = true;
            break;
        }
        const auto bytes = readCaptureFile(folder.get(), candidate.nativeName);
        if (!bytes) {
            if (bytes.error() == CaptureError::unavailableFile)
                ++result.waitingCount;
            else
                ++result.skippedCount;
            continue;
        }
        if (bytes->size() > capture::maxScanBytes - total) {
            result.isLimited = true;
            break;
        }
        total += bytes->size();
        const auto packet = CapturePacket::decode(*bytes);
        if (!packet || candidate.name != platform::uuidText(packet->id) + dottedSuffix) {
            ++result.skippedCount;
            continue;
        }
        result.packets.append(*packet);
    }
    if (stop.stop_requested())
        return std::unexpected(CaptureFailure::cancelled());
    std::stable_sort(result.packets.begin(), result.packets.end(), [](const CapturePacket &a, const CapturePacket &b) {
        return a.createdAtMilliseconds > b.createdAtMilliseconds;
    });
    return result;
}

std::expected<CaptureConnectResult, CaptureFailure> connectCaptureFolder(
    FileAccessProvider &provider, const QString &path, std::stop_token stop)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const AccessBracket access(provider, url);
    auto scan = scanCaptureFolder(path, stop);
    if (!scan)
        return std::unexpected(scan.error());
    const auto bookmark = provider.makeBookmark(url, FileAccessMode::readOnly);
    if (!bookmark || bookmark->isEmpty() || bookmark->size() > capture::maxBookmarkBytes)
        return failWith(CaptureError::storageFailure);
    QString last = path;
    while (last.size() > 1 && last.endsWith(u'/'))
        last.chop(1);
    last = last.section(u'/', -1);
    return CaptureConnectResult {{pocketTitle(last), *bookmark, true}, std::move(*scan)};
}

std::expected<CaptureReview, CaptureError> makeCaptureReview(const CapturePacket &packet)
{
    const auto made = makeCapturePocketItem(packet);
    if (!made)
        return std::unexpected(made.error().captureError.value_or(CaptureError::invalidText));
    return CaptureReview {packet, packet.id.toString(QUuid::WithoutBraces).toLower() + dottedSuffix, made->preview};
}

std::expected<CaptureReview, CaptureError> importCaptureFile(PocketSecurityScope &scope, const QString &path)
{
    const bool started = scope.begin(path);
    const auto finish = qScopeGuard([&] {
        if (started)
            scope.end(path);
    });
    if (!path.endsWith(dottedSuffix, Qt::CaseInsensitive))
        return std::unexpected(CaptureError::invalidSelection);
    const auto chosen = readChosenFile(path, capture::maxFileBytes);
    if (!chosen) {
        if (chosen.error().is(PocketError::fileTooLarge))
            return std::unexpected(CaptureError::tooLarge);
        if (chosen.error().is(PocketError::unavailableCloudFile))
            return std::unexpected(CaptureError::unavailableFile);
        return std::unexpected(CaptureError::invalidSelection);
    }
    const auto packet = CapturePacket::decode(chosen->bytes);
    if (!packet)
        return std::unexpected(packet.error());
    const auto made = makeCapturePocketItem(*packet);
    if (!made)
        return std::unexpected(made.error().captureError.value_or(CaptureError::invalidText));
    return CaptureReview {*packet, chosen->title, made->preview};
}

} // namespace plenk
