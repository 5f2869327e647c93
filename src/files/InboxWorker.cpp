/*
 * Lists, previews, renames, moves and opens the files of a connected inbox folder, with the disk
 * work done in jobs on a pool of one thread. A job on a connected source first resolves its
 * bookmark to a validated folder, then opens that folder and confirms that the descriptor is the
 * folder just validated. Work on a single item then reads its state again through that descriptor
 * and compares its identity with the listed one before going on. Access to a folder is started on
 * the shared provider and ended by the destructor of a ResolvedSource, so that object has to stay
 * alive until the work is done. Failures come back as InboxResult values built by the fail
 * overloads.
 */
#include "files/InboxWorker.h"

#include "files/FileItemOpener.h"
#include "files/FilesWorker.h"
#include "platform/DirectoryStream.h"
#include "platform/DurableFile.h"
#include "platform/ImageLimits.h"
#include "platform/StrictJson.h"

#include <QBuffer>
#include <QCollator>
#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace plenk {

namespace {

// The overloads return a bare std::unexpected, which converts to an InboxResult of whatever value
// type the calling function returns.
std::unexpected<InboxFailure> fail(InboxError error)
{
    return std::unexpected(InboxFailure::of(error));
}

std::unexpected<InboxFailure> fail(FilesError error)
{
    return std::unexpected(InboxFailure::of(error));
}

std::unexpected<InboxFailure> fail(const FileFailure &failure)
{
    return std::unexpected(InboxFailure::of(failure));
}

InboxFileIdentity inboxIdentity(const FileItemIdentity &identity)
{
    return {identity.device, identity.inode, identity.birthSeconds, identity.birthNanoseconds};
}

// The root folder already ends in its separator: "/" and "a" give "/a", while "/home/x" and "a"
// give "/home/x/a".
QString childPath(const QString &folder, const QString &name)
{
    return folder == u"/" ? QString(u'/' + name) : QString(folder + u'/' + name);
}

// Only the last dot counts: "a.tar.GZ" gives "gz". A name without a dot and a name ending in one
// both give an empty suffix, which suffixKind treats as neither image nor text.
QString lowerSuffix(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The types of a suffix, looked up once per suffix and thread: a listing meets few suffixes.
struct SuffixKind {
    bool image = false;
    bool text = false;
};

SuffixKind suffixKind(const QString &suffix)
{
    // One table per thread needs no lock. It gains an entry for each new suffix, the unknown ones
    // included, and keeps it for the life of the thread.
    thread_local QHash<QString, SuffixKind> known;
    if (const auto found = known.constFind(suffix); found != known.cend())
        return *found;
    SuffixKind kind;
    if (!suffix.isEmpty()) {
        static const QMimeDatabase database;
        // The made-up name "x.<suffix>" is matched by its extension alone, so no file is read to
        // find the type.
        const QMimeType type = database.mimeTypeForFile(u"x." + suffix, QMimeDatabase::MatchExtension);
        // The default type is the database's answer for a suffix it does not know, so it says
        // nothing about the file.
        if (type.isValid() && !type.isDefault()) {
            const auto isImage = [](const QString &name) { return name.startsWith(u"image/"); };
            // The ancestors count too, for a type that is derived from an image type but is not
            // itself named "image/...".
            kind.image = isImage(type.name()) || std::ranges::any_of(type.allAncestors(), isImage);
            kind.text
                = type.inherits(QStringLiteral("text/plain")) || type.inherits(QStringLiteral("application/json"));
        }
        // These suffixes count as text whatever the MIME database says. The list can only add
        // text, never take away the image flag, so a suffix may end up as both; previewNow asks
        // for the image first.
        static const QStringList textSuffixes {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"),
            QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("json"), QStringLiteral("yaml"),
            QStringLiteral("yml"), QStringLiteral("xml"), QStringLiteral("html"), QStringLiteral("css"),
            QStringLiteral("js"), QStringLiteral("ts"), QStringLiteral("swift"), QStringLiteral("py"),
            QStringLiteral("rb"), QStringLiteral("sh"), QStringLiteral("log"), QStringLiteral("toml"),
            QStringLiteral("ini"), QStringLiteral("conf")};
        kind.text = kind.text || textSuffixes.contains(suffix);
    }
    known.insert(suffix, kind);
    return kind;
}

// The order a file manager shows names in: letter case ignored, runs of digits by value.
QCollator nameCollator()
{
    QLocale locale;
    // The C locale compares plainly and would ignore the numeric mode set below, so US English
    // stands in for it. With that mode "shot 9" comes before "shot 10".
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A: the item belongs to this source's folder, by id, parent path and name.
InboxResult<void> checkBelongs(const InboxSource &source, const InboxItem &item, const QUrl &folderURL)
{
    // The item was handed in by the caller, so its fields are checked against each other and
    // against the folder as resolved now. This compares text only: the URL "/d/in/a.png" has the
    // parent "/d/in", which has to equal the canonical folder path. The later calls use the name
    // relative to the folder's descriptor, so it has to agree with the URL.
    const QString parent
        = QDir::cleanPath(item.url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).toLocalFile());
    if (item.sourceID != source.root.id || !item.url.isLocalFile() || parent != folderURL.toLocalFile()
        || item.name != item.url.fileName() || item.name.isEmpty())
        return fail(FilesError::outsideRoot);
    return {};
}

// A and B: the item as it is now, the same file that was listed, and on this computer.
InboxResult<InboxItem> currentState(const InboxSource &source, const InboxItem &item, const QUrl &folderURL, int fd)
{
    if (const auto belongs = checkBelongs(source, item, folderURL); !belongs)
        return std::unexpected(belongs.error());
    // Everything is read afresh under the listed name. Callers go on with this result and not with
    // their item, whose size and link count may be out of date.
    auto current = InboxWorker::makeItem(item.name.toUtf8(), source, folderURL, fd);
    if (!current)
        return current;
    // Identity is compared, not size or time: a file edited in place still passes, while another
    // file that has taken over the same name is stale.
    if (current->identity != item.identity)
        return fail(InboxError::staleItem);
    if (!current->isDownloaded)
        return fail(InboxError::cloudItem);
    return current;
}

// Renames (from, current name) to (to, new name), never replacing anything, after checking the
// target's drive and the item once more.
InboxResult<void> guardedRename(const InboxItem &current, int fromFd, int toFd, const QString &newName)
{
    // An empty name asks for the state of the descriptor itself, here the target folder.
    const auto target = statAt(toFd, {});
    if (!target)
        return fail(FilesError::unavailable);
    // A rename cannot cross file systems, so a different device is refused before trying. EXDEV is
    // still handled below, because the kernel also reports it between two mounts of one device.
    if (target->identity.device != current.identity.device)
        return fail(InboxError::crossVolume);
    const QByteArray name = current.name.toUtf8();
    // Time has passed since currentState looked, so the name is looked up again right before the
    // rename, and the identity, type and link count are tested on this newer answer.
    const auto now = statAt(fromFd, name);
    if (!now || inboxIdentity(now->identity) != current.identity)
        return fail(InboxError::staleItem);
    if (now->type != S_IFREG)
        return fail(InboxError::unsupportedItem);
    if (now->linkCount != 1)
        return fail(InboxError::hardLink);
    // A taken target name is reported by the rename itself, so there is no separate look for it
    // beforehand that another program could overtake. ENOENT means the name vanished after the
    // check above, which is the same staleness.
    switch (const int error = platform::renameNoReplace(fromFd, name.constData(), toFd, newName.toUtf8().constData())) {
    case 0:
        return {};
    case ENOENT:
        return fail(InboxError::staleItem);
    case EEXIST:
    case ENOTEMPTY:
        return fail(FilesError::collision);
    case EXDEV:
        return fail(InboxError::crossVolume);
    default:
        return std::unexpected(InboxFailure::posix(error));
    }
}

// The argument is the format QImageReader found in the contents, so the names follow its spelling:
// "jpeg", not "jpg".
bool isAllowedImageFormat(const QByteArray &format)
{
    static const QByteArrayList allowed = {"png", "jpeg", "gif", "webp", "bmp", "tiff"};
    return allowed.contains(format);
}

FilePreview unavailable(const QString &sentence)
{
    return FilePreview {FilePreview::Unavailable {sentence}};
}

} // namespace

// -- Opener ---------------------------------------------------------------------------------------

bool SystemInboxItemOpener::open(const QUrl &url)
{
    return SystemFileItemOpener().open(url);
}

// -- Resolved sources -----------------------------------------------------------------------------

InboxWorker::ResolvedSource::ResolvedSource(std::shared_ptr<FileAccessProvider> provider, QUrl resolved)
    : resolvedURL(std::move(resolved))
    , m_provider(std::move(provider))
{
}

// Moving leaves the other object's provider null, so its destructor does nothing and access is
// stopped once, by the last object to hold it.
InboxWorker::ResolvedSource::ResolvedSource(ResolvedSource &&other) noexcept
    : resolvedURL(std::move(other.resolvedURL))
    , folder(std::move(other.folder))
    , m_provider(std::move(other.m_provider))
{
}

// Pairs with a startAccessing call that the creator has already made. Construct one only after
// that call succeeded, and do so at once, so that each later return ends the access.
InboxWorker::ResolvedSource::~ResolvedSource()
{
    if (m_provider)
        m_provider->stopAccessing(resolvedURL);
}

// -- Construction ---------------------------------------------------------------------------------

InboxWorker::InboxWorker(std::shared_ptr<FileAccessProvider> access, AfterValidate afterValidate)
    : m_access(access ? std::move(access) : std::make_shared<SystemFileAccessProvider>())
    , m_afterValidate(std::move(afterValidate))
{
    // With one thread the jobs of this worker never overlap, so a listing does not run in the
    // middle of a rename made through the same worker.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("InboxWorker"));
}

InboxWorker::~InboxWorker()
{
    // The jobs capture `this` and use its members, so the queue has to drain before those are
    // destroyed.
    m_pool.waitForDone();
}

// -- Asynchronous entry points --------------------------------------------------------------------

QFuture<InboxResult<InboxSource>> InboxWorker::makeSource(InboxSourceKind kind, QUrl folder, FileAccessMode mode)
{
    // The arguments are captured by value, here and in the other entry points, because the job may
    // run after the caller has returned.
    return QtConcurrent::run(&m_pool, [this, kind, folder, mode]() -> InboxResult<InboxSource> {
        if (!m_access->startAccessing(folder))
            return fail(FilesError::unavailable);
        // Serves only to end the access on return; its folder member stays unset.
        const ResolvedSource access(m_access, folder);
        const auto valid = validateFolder(folder);
        if (!valid)
            return std::unexpected(valid.error());
        const auto bookmark = m_access->makeBookmark(valid->canonicalURL, mode);
        if (!bookmark)
            return fail(bookmark.error());
        const QString path = valid->canonicalURL.toLocalFile();
        const QString name = valid->canonicalURL.fileName();
        // The file system root has an empty file name, so its path "/" becomes the display name.
        // The stored path is the canonical one, which resolveSource later compares with what the
        // bookmark leads to.
        return InboxSource {kind, FileRoot {platform::newUuid(), name.isEmpty() ? path : name, path, mode, *bookmark}};
    });
}

QFuture<InboxResult<InboxSource>> InboxWorker::updateAccess(
    InboxSource source, FileAccessMode mode, std::optional<QUrl> chosen)
{
    return QtConcurrent::run(&m_pool, [this, source, mode, chosen] { return updateAccessNow(source, mode, chosen); });
}

QFuture<InboxResult<FilePreview>> InboxWorker::preview(InboxSource source, InboxItem item)
{
    return QtConcurrent::run(&m_pool, [this, source, item] { return previewNow(source, item); });
}

QFuture<InboxResult<void>> InboxWorker::rename(InboxSource source, InboxItem item, QString newName)
{
    return QtConcurrent::run(&m_pool, [this, source, item, newName] { return renameNow(source, item, newName); });
}

QFuture<InboxResult<void>> InboxWorker::move(InboxSource source, InboxItem item, QUrl destination)
{
    return QtConcurrent::run(&m_pool, [this, source, item, destination] { return moveNow(source, item, destination); });
}

QFuture<InboxResult<InboxListing>> InboxWorker::list(InboxSource source)
{
    return QtConcurrent::run(&m_pool, [this, source] { return listNow(source); });
}

// Runs in three steps: a pool job checks the item and leaves the access in `held`, the opener is
// called from the coroutine itself, and a second pool job ends the access. The parameters are
// taken by value so that they live in the coroutine frame across the suspensions.
QCoro::Task<InboxAnswer<void>> InboxWorker::open(
    InboxSource source, InboxItem item, std::shared_ptr<InboxItemOpening> opener)
{
    // The access is held in a slot the worker empties itself, so it stops at a known moment on
    // the worker's thread, whoever drops the last reference to the slot.
    auto held = std::make_shared<std::optional<ResolvedSource>>();
    auto checking = QtConcurrent::run(&m_pool, [this, source, item, held]() -> InboxResult<void> {
        auto resolved = resolveSource(source);
        if (!resolved)
            return std::unexpected(resolved.error());
        const auto fd = openFolder(resolved->folder);
        if (!fd)
            return std::unexpected(fd.error());
        if (const auto current = currentState(source, item, resolved->folder.canonicalURL, fd->get()); !current)
            return std::unexpected(current.error());
        // This is the last step, so a failed check leaves the slot empty and the access ends with
        // `resolved` inside the job. After the move the slot alone is responsible for it.
        held->emplace(std::move(*resolved));
        return {};
    });
    const auto checked = co_await checking;
    if (!checked)
        co_return {std::unexpected(checked.error())};
    // A null opener counts as a failed opening, but the result is returned only after the access
    // has been ended.
    const bool opened = opener && opener->open(item.url);
    // Access ends on the worker, after the opening returned.
    auto stopping = QtConcurrent::run(&m_pool, [held] { held->reset(); });
    // Awaited so that the access has stopped by the time the caller gets an answer, whether the
    // opening worked or not.
    co_await stopping;
    if (!opened)
        co_return {fail(InboxError::openFailed)};
    co_return {};
}

// -- Folders --------------------------------------------------------------------------------------

InboxResult<InboxWorker::ValidFolder> InboxWorker::validateFolder(const QUrl &url)
{
    if (!url.isLocalFile())
        return fail(FilesError::unavailable);
    const auto canonical = FilesWorker::validateFolder(url);
    if (!canonical)
        return fail(canonical.error());
    // The folder is passed both as the root and as the entry to look at, which yields its own
    // stat. The identity kept from it is what openFolder and resolveSource compare later.
    const auto contained = containedURL(*canonical, *canonical, containFolder);
    if (!contained)
        return fail(contained.error());
    return ValidFolder {*canonical, contained->stat.identity};
}

InboxResult<UniqueFd> InboxWorker::openFolder(const ValidFolder &folder) const
{
    // The hook runs between validation and opening, the one moment when the path could come to
    // name another folder without validateFolder noticing.
    if (m_afterValidate)
        m_afterValidate(folder.canonicalURL);
    auto fd = openDirectoryNoFollow(folder.canonicalURL, false);
    if (!fd)
        return fail(FilesError::unavailable);
    // The state comes from the open descriptor, not from the path, so the comparison below is
    // about the very folder that later calls work in.
    const auto stat = statAt(fd->get(), {});
    if (!stat)
        return fail(FilesError::unavailable);
    // The path may name another folder than the one just validated: never act in that one.
    if (stat->identity != folder.identity)
        return fail(FilesError::changedParent);
    return std::move(*fd);
}

// Turns the stored bookmark into a folder with access started. The result owns that access, so
// callers keep it in a local until they are done with the folder.
InboxResult<InboxWorker::ResolvedSource> InboxWorker::resolveSource(const InboxSource &source) const
{
    const FileRoot &root = source.root;
    const auto resolution = m_access->resolveBookmark(root.bookmarkData);
    if (!resolution)
        return fail(FilesError::unavailable);
    if (resolution->isStale)
        return fail(FilesError::staleBookmark);
    if (!m_access->startAccessing(resolution->url))
        return fail(FilesError::unavailable);
    // Takes charge of the access right after it started, so the failing returns below end it.
    ResolvedSource resolved(m_access, resolution->url);
    const auto folder = validateFolder(resolution->url);
    if (!folder)
        return std::unexpected(folder.error());
    // A bookmark that now leads to another path is reported as stale and not followed, since the
    // source stands for the recorded path.
    if (folder->canonicalURL.toLocalFile() != root.path)
        return fail(FilesError::staleBookmark);
    // A folder deleted and made again under the same path passes the path test but has a new
    // identity. The test applies only where the bookmark data yields one.
    if (const auto recorded = bookmarkIdentity(root.bookmarkData, root.path); recorded && *recorded != folder->identity)
        return fail(FilesError::staleBookmark);
    // Filled in only after the checks. Returning the local moves it into the result, and the
    // access with it.
    resolved.folder = *folder;
    return resolved;
}

InboxResult<InboxSource> InboxWorker::updateAccessNow(
    const InboxSource &source, FileAccessMode mode, const std::optional<QUrl> &chosen) const
{
    // Starts as a copy, so id, kind, name and path stay as they were; only the mode and the
    // bookmark are replaced.
    InboxSource changed = source;
    if (!chosen) {
        // Without a newly chosen folder the mode can only go down to read-only. Full access
        // requires the folder to be chosen again.
        if (mode == FileAccessMode::fullAccess)
            return fail(FilesError::reauthorizationRequired);
        const auto resolved = resolveSource(source);
        if (!resolved)
            return std::unexpected(resolved.error());
        const auto bookmark = m_access->makeBookmark(resolved->folder.canonicalURL, FileAccessMode::readOnly);
        if (!bookmark)
            return fail(bookmark.error());
        changed.root.mode = FileAccessMode::readOnly;
        changed.root.bookmarkData = *bookmark;
        return changed;
    }
    if (!m_access->startAccessing(*chosen))
        return fail(FilesError::unavailable);
    const ResolvedSource access(m_access, *chosen);
    const auto folder = validateFolder(*chosen);
    if (!folder)
        return std::unexpected(folder.error());
    // The choice has to be the folder already connected, compared by canonical path. Another
    // folder would keep this source's id while its files came from elsewhere.
    if (folder->canonicalURL.toLocalFile() != source.root.path)
        return fail(FilesError::wrongFolder);
    const auto bookmark = m_access->makeBookmark(*chosen, mode);
    if (!bookmark)
        return fail(bookmark.error());
    changed.root.mode = mode;
    changed.root.bookmarkData = *bookmark;
    return changed;
}

// -- Listing --------------------------------------------------------------------------------------

bool InboxWorker::isImageName(const QString &name)
{
    // Decided by the suffix alone. The contents are judged later, in inboxImagePreview.
    return suffixKind(lowerSuffix(name)).image;
}

bool InboxWorker::isTextName(const QString &name)
{
    return suffixKind(lowerSuffix(name)).text;
}

namespace {

// An item without its URL when `withURL` is false: a listing makes URLs only for what it keeps.
InboxResult<InboxItem> buildItem(
    const QByteArray &name, const InboxSource &source, const QUrl &folderURL, int folderFd, bool withURL)
{
    // A name that cannot be looked up is treated as gone, which during a listing means the file
    // vanished after its entry was read.
    const auto stat = statAt(folderFd, name);
    if (!stat)
        return fail(InboxError::staleItem);
    if (stat->type != S_IFREG)
        return fail(InboxError::unsupportedItem);
    // A name that is not valid UTF-8 changes here: the byte FF becomes the replacement character,
    // which encodes to three bytes, so the comparison below fails.
    const QString text = QString::fromUtf8(name);
    // A name that does not survive the trip through text cannot be named again.
    if (text.toUtf8() != name || text.startsWith(u'.'))
        return fail(InboxError::unsupportedItem);
    InboxItem item;
    item.sourceID = source.root.id;
    if (withURL)
        item.url = urlForPath(childPath(folderURL.toLocalFile(), text));
    item.name = text;
    item.size = stat->size;
    item.modified = {stat->modifiedSeconds, stat->modifiedNanoseconds};
    item.isImage = InboxWorker::isImageName(text);
    // No cloud placeholders exist here.
    item.isDownloaded = inboxItemIsDownloaded(false, false, std::nullopt);
    // Tells only that the file has a single name. Whether the source allows changes is a separate
    // test on the root's mode, made by renameNow and moveNow.
    item.canModify = stat->linkCount == 1;
    item.identity = inboxIdentity(stat->identity);
    return item;
}

} // namespace

InboxResult<InboxItem> InboxWorker::makeItem(
    const QByteArray &name, const InboxSource &source, const QUrl &folderURL, int folderFd)
{
    return buildItem(name, source, folderURL, folderFd, true);
}

InboxResult<InboxListing> InboxWorker::listItems(const InboxSource &source, const ValidFolder &folder) const
{
    const auto fd = openFolder(folder);
    if (!fd)
        return std::unexpected(fd.error());
    const auto stream = platform::openDirectoryStream(fd->get());
    if (!stream)
        return fail(FilesError::unavailable);
    InboxListing listing;
    QList<InboxItem> kept;
    int examined = 0;
    int readError = 0;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it has to be cleared before each call.
        errno = 0;
        const dirent *entry = ::readdir(stream.get());
        if (!entry) {
            readError = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Tested before counting, so the listing is marked as truncated only when one more entry
        // really exists: a folder with exactly entryLimit entries is complete. Hidden names count
        // towards the limit, "." and ".." do not.
        if (examined == entryLimit) {
            listing.truncated = true;
            break;
        }
        ++examined;
        // Hidden names are skipped here without the cost of a stat; buildItem would refuse them as
        // well.
        if (name.startsWith('.')) {
            ++listing.skippedCount;
            continue;
        }
        auto item = buildItem(name, source, folder.canonicalURL, fd->get(), false);
        // One unreadable or unsuitable entry is counted and does not fail the listing. A
        // Screenshots source also skips what is not an image by its suffix.
        if (!item || (source.kind == InboxSourceKind::screenshots && !item->isImage)) {
            ++listing.skippedCount;
            continue;
        }
        kept.append(std::move(*item));
    }
    // After a read error the items gathered so far are dropped, so that a partial listing is not
    // taken for a whole one.
    if (readError)
        return std::unexpected(InboxFailure::posix(readError));

    const QCollator collator = nameCollator();
    // Newest first, then by name, then by the name's bytes. The last step settles names the
    // collator finds equal: "A.png" and "a.png" with the same time are ordered by 41 before 61.
    // Names in a folder are unique, so the order does not depend on how readdir returned them.
    const auto newerFirst = [&collator](const InboxItem &a, const InboxItem &b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        if (const int order = collator.compare(a.name, b.name))
            return order < 0;
        return a.name.toUtf8() < b.name.toUtf8();
    };
    // Only the first itemLimit places are sorted; what lies behind them is in no particular order
    // and is cut off. If the loop stopped at entryLimit, these are the newest of the examined
    // entries, not of the whole folder.
    if (kept.size() > itemLimit) {
        std::partial_sort(kept.begin(), kept.begin() + itemLimit, kept.end(), newerFirst);
        kept.resize(itemLimit);
        listing.truncated = true;
    } else {
        std::sort(kept.begin(), kept.end(), newerFirst);
    }
    const QString folderPath = folder.canonicalURL.toLocalFile();
    for (InboxItem &item : kept)
        item.url = urlForPath(childPath(folderPath, item.name));
    listing.items = std::move(kept);
    return listing;
}

InboxResult<InboxListing> InboxWorker::listNow(const InboxSource &source) const
{
    const auto resolved = resolveSource(source);
    if (!resolved)
        return std::unexpected(resolved.error());
    // `resolved` stays alive through this call, which keeps the access open while the directory is
    // read.
    return listItems(source, resolved->folder);
}

// -- Reading and previews -------------------------------------------------------------------------

InboxResult<InboxRead> readInboxItem(const InboxItem &item, int folderFd, qint64 limit, bool truncationAllowed)
{
    // O_NOFOLLOW refuses a symbolic link under this name, and O_NONBLOCK keeps the open from
    // waiting on a FIFO, whose type is only seen afterwards. O_NOCTTY keeps a terminal device from
    // becoming the controlling terminal.
    const UniqueFd fd(
        ::openat(folderFd, item.name.toUtf8().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return fail(FilesError::unavailable);
    // Asked of the open descriptor, so the identity and type belong to the file whose bytes are
    // read, even if the name changes hands meanwhile.
    const auto stat = statAt(fd.get(), {});
    if (!stat || inboxIdentity(stat->identity) != item.identity)
        return fail(InboxError::staleItem);
    if (stat->type != S_IFREG)
        return fail(InboxError::unsupportedItem);
    InboxRead read;
    // One byte more than the limit tells a full file from a cut one. With a limit of 10, a file of
    // 10 bytes gives got = 10 and is whole, while one of 11 gives got = 11 and is truncated.
    read.bytes.resize(limit + 1);
    qint64 got = 0;
    while (got < limit + 1) {
        const ssize_t n = ::read(fd.get(), read.bytes.data() + got, size_t(limit + 1 - got));
        // A signal interrupted the read before it delivered anything, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(InboxFailure::posix(errno));
        if (n == 0)
            break;
        got += n;
    }
    // The second test catches a file that became shorter after the stat: fewer bytes arrived than
    // its size promised.
    read.truncated = got > limit || got < stat->size;
    if (read.truncated && !truncationAllowed)
        return std::unexpected(InboxFailure::posix(EFBIG));
    // Drops the extra byte, so the caller never gets more than `limit` bytes.
    read.bytes.resize(std::min(got, limit));
    return read;
}

FilePreview inboxImagePreview(const QByteArray &bytes)
{
    const QString notAdmitted
        = QStringLiteral("This image cannot be previewed here. Previews support images up to 40 megapixels.");
    const QString failed = QStringLiteral("This image could not be previewed.");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The content decides the format, and only the common formats are read at all.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!isAllowedImageFormat(format))
        return unavailable(notAdmitted);
    // Detecting the format used the same buffer, so the reader is made to start at its first byte.
    buffer.seek(0);
    // This limit is static in Qt: it applies to image readers throughout the process, not just to
    // this one.
    QImageReader::setAllocationLimit(platform::imageAllocationLimitMegabytes);
    QImageReader reader(&buffer, format);
    // Holds the reader to the format admitted above instead of letting it choose again.
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return unavailable(notAdmitted);
    // The header's size, checked before anything is decoded.
    const QSize size = reader.size();
    // The product is taken in 64 bits, because 65536 by 65536 would already overflow an int.
    if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > InboxWorker::imagePixelLimit)
        return unavailable(notAdmitted);
    const int edge = InboxWorker::previewEdge;
    // With an edge of 1000, for example, 4000 by 2000 is read as 1000 by 500. A strip of 5000 by 1
    // would scale to a height of 0, which expandedTo raises to 1. Smaller images keep their size.
    if (size.width() > edge || size.height() > edge) {
        // Scaling keeps the aspect, so the long edge fits whichever way the orientation turns it.
        reader.setScaledSize(size.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return unavailable(failed);
    // Drawn into a fresh image, so none of the file's metadata reaches the preview.
    QImage fresh(
        decoded.size(), decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and drawing blends translucent parts with what is
    // already there, so it has to be cleared first.
    fresh.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is written.
        QPainter painter(&fresh);
        painter.drawImage(0, 0, decoded);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    // zlib's default effort costs several times the decoding for a few percent fewer bytes.
    writer.setQuality(70);
    if (!writer.write(fresh))
        return unavailable(failed);
    return FilePreview {FilePreview::Image {out.data()}};
}

FilePreview inboxTextPreview(const InboxRead &read)
{
    // A character cut at the read limit must not spoil the rest: try up to three bytes fewer.
    const qsizetype retries = read.truncated ? std::min<qsizetype>(3, read.bytes.size()) : 0;
    // A UTF-8 character has at most four bytes, so a cut leaves at most three of them behind. If
    // "é" (C3 A9) is cut after C3, the first try fails and the second, one byte shorter, succeeds.
    // An untruncated read gets a single try, so a broken ending there means it is not text.
    for (qsizetype cut = 0; cut <= retries; ++cut) {
        // Each try needs a new decoder, because an error sticks to the old one. Stateless makes an
        // unfinished character at the end an error instead of something kept for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(read.bytes).first(read.bytes.size() - cut));
        // A zero character is valid UTF-8 but a sign of binary data, so it is refused too. An
        // empty file passes and gives an empty text.
        if (!decoder.hasError() && !text.contains(QChar(0)))
            return FilePreview {FilePreview::Text {text, read.truncated}};
    }
    return unavailable(QStringLiteral("This file is not UTF-8 text. Its details are available here."));
}

InboxResult<FilePreview> InboxWorker::previewNow(const InboxSource &source, const InboxItem &item) const
{
    const auto resolved = resolveSource(source);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto fd = openFolder(resolved->folder);
    if (!fd)
        return std::unexpected(fd.error());
    const auto current = currentState(source, item, resolved->folder.canonicalURL, fd->get());
    if (!current)
        return std::unexpected(current.error());
    // Images go first, so a suffix that is both image and text, as "svg" can be, is handled as an
    // image and does not fall back to text.
    if (current->isImage) {
        // Answers from the size before reading anything. A file that grows past the limit after
        // this makes readInboxItem fail with EFBIG. An unavailable preview is a successful result
        // with a sentence to show, not a failure.
        if (current->size > imageByteLimit)
            return unavailable(QStringLiteral("Images up to 10 MB can be previewed here."));
        const auto read = readInboxItem(*current, fd->get(), imageByteLimit, false);
        if (!read)
            return std::unexpected(read.error());
        return inboxImagePreview(read->bytes);
    }
    if (!isTextName(current->name))
        return unavailable(
            QStringLiteral("This item has details only. Local text and common images support previews."));
    // Long text may be cut, unlike an image, since its beginning is still useful; inboxTextPreview
    // passes the truncated flag on.
    const auto read = readInboxItem(*current, fd->get(), textByteLimit, true);
    if (!read)
        return std::unexpected(read.error());
    return inboxTextPreview(*read);
}

// -- Changes --------------------------------------------------------------------------------------

InboxResult<void> InboxWorker::renameNow(const InboxSource &source, const InboxItem &item, const QString &newName) const
{
    // The mode and the new name are judged before the bookmark is resolved, so a refusal here
    // costs no disk access.
    if (source.root.mode != FileAccessMode::fullAccess)
        return fail(FilesError::readOnly);
    if (const auto valid = validateItemName(newName); !valid)
        return fail(valid.error());
    // A name the file system cannot hold is refused here rather than by the rename.
    if (newName.toUtf8().size() > NAME_MAX)
        return fail(FilesError::invalidName);
    const auto resolved = resolveSource(source);
    if (!resolved)
        return std::unexpected(resolved.error());
    const auto fd = openFolder(resolved->folder);
    if (!fd)
        return std::unexpected(fd.error());
    const auto current = currentState(source, item, resolved->folder.canonicalURL, fd->get());
    if (!current)
        return std::unexpected(current.error());
    if (!current->canModify)
        return fail(InboxError::hardLink);
    // Has to come before the rename, which would find the name taken by the file itself and report
    // a collision. It comes after currentState, so a stale item is still reported.
    if (newName == current->name)
        return {};
    return guardedRename(*current, fd->get(), fd->get(), newName);
}

InboxResult<void> InboxWorker::moveNow(const InboxSource &source, const InboxItem &item, const QUrl &destination) const
{
    if (source.root.mode != FileAccessMode::fullAccess)
        return fail(FilesError::readOnly);
    const auto resolved = resolveSource(source);
    if (!resolved)
        return std::unexpected(resolved.error());
    if (!m_access->startAccessing(destination))
        return fail(FilesError::unavailable);
    // A second guard: the access to the source folder and the one to the destination are both held
    // until the move has returned.
    const ResolvedSource destinationAccess(m_access, destination);
    const auto target = validateFolder(destination);
    if (!target)
        return std::unexpected(target.error());
    // Moving a file into the folder it is already in would collide with itself. Both paths are
    // canonical, so different spellings of one folder compare equal.
    if (target->canonicalURL.toLocalFile() == resolved->folder.canonicalURL.toLocalFile())
        return fail(FilesError::collision);
    const auto from = openFolder(resolved->folder);
    if (!from)
        return std::unexpected(from.error());
    const auto to = openFolder(*target);
    if (!to)
        return std::unexpected(to.error());
    // Read after both folders are open, which keeps the time between this check and the rename
    // short.
    const auto current = currentState(source, item, resolved->folder.canonicalURL, from->get());
    if (!current)
        return std::unexpected(current.error());
    if (!current->canModify)
        return fail(InboxError::hardLink);
    // The file keeps its name. A destination on another drive gives crossVolume; the file is not
    // copied across.
    return guardedRename(*current, from->get(), to->get(), current->name);
}

} // namespace plenk
