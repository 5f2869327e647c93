/*
 * Converts the list of inbox sources to and from JSON and holds the rules that need no controller
 * state: item ids, error sentences, whether a file's contents are local, and default folders.
 * Decoding checks each element first and the list as a whole last, and a failure at either stage
 * gives nullopt, not a partial list. Encoding writes the same two keys but does not run the
 * acceptance check.
 */
#include "files/InboxModel.h"

#include "platform/StrictJson.h"

#include <QCborArray>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace plenk {

// These words are written into the saved list, so changing one makes existing lists fail to
// decode. A further kind would need its own branch, or it would be saved as "screenshots".
QString inboxSourceKindText(InboxSourceKind kind)
{
    return kind == InboxSourceKind::downloads ? QStringLiteral("downloads") : QStringLiteral("screenshots");
}

std::optional<InboxSourceKind> inboxSourceKindFromText(const QString &text)
{
    // Matching against the writer's own text keeps both directions in step. The comparison is
    // case-sensitive: "Downloads" gives nullopt.
    for (const InboxSourceKind kind : allInboxSourceKinds) {
        if (text == inboxSourceKindText(kind))
            return kind;
    }
    return std::nullopt;
}

// The birth time tells apart two files that got the same inode number one after the other. The
// name comes last because it may itself contain a colon; a rename changes the id.
QString InboxItem::id() const
{
    return platform::uuidText(sourceID) + u':' + QString::number(identity.device) + u':'
        + QString::number(identity.inode) + u':' + QString::number(identity.birthSeconds) + u':'
        + QString::number(identity.birthNanoseconds) + u':' + name;
}

QString inboxErrorSentence(InboxError error)
{
    switch (error) {
    case InboxError::staleItem:
        return QStringLiteral("This item changed since the inbox was refreshed. Refresh before trying again.");
    case InboxError::unsupportedItem:
        return QStringLiteral("Plenk works with visible regular files here. Folders, packages, aliases and links stay "
                              "untouched.");
    case InboxError::cloudItem:
        return QStringLiteral("This file has not been downloaded. Download it in the file manager, then refresh; "
                              "Plenk will not download it.");
    case InboxError::hardLink:
        return QStringLiteral("This file shares its contents through a hard link. Plenk leaves it unchanged.");
    case InboxError::crossVolume:
        return QStringLiteral("Moving between drives is not available in this first inbox. Use the file manager for "
                              "this move; the original is unchanged.");
    case InboxError::openFailed:
        return QStringLiteral("The usual app could not open this item. Its original is unchanged.");
    }
    // Reached only by a value outside the enumerators above. Without a default case, compilers can
    // warn when a new enumerator has no sentence.
    return {};
}

QString InboxFailure::message() const
{
    return kind == Kind::inbox ? inboxErrorSentence(inbox) : files.message();
}

bool inboxItemIsDownloaded(bool isDataless, bool isInCloud, const std::optional<QString> &status)
{
    // Checked first, so a dataless file is not downloaded even when its status says "current".
    if (isDataless)
        return false;
    if (!isInCloud)
        return true;
    // A cloud item with no status counts as not downloaded.
    return status && (*status == u"current" || *status == u"downloaded");
}

bool inboxSourcesAcceptable(const QList<InboxSource> &sources)
{
    if (sources.size() > inboxSourceLimit)
        return false;
    QSet<int> kinds;
    QSet<QUuid> ids;
    for (const InboxSource &source : sources) {
        kinds.insert(int(source.kind));
        ids.insert(source.root.id);
    }
    // Sets drop duplicates, so equal sizes mean all distinct: two downloads sources give one kind
    // against two sources and fail. An empty list passes.
    return kinds.size() == sources.size() && ids.size() == sources.size();
}

std::optional<QList<InboxSource>> decodeInboxSources(const QByteArray &json)
{
    const auto parsed = platform::parseJson(json);
    if (!parsed || !parsed->isArray())
        return std::nullopt;
    QList<InboxSource> sources;
    for (const QCborValue &element : parsed->toArray()) {
        if (!element.isMap())
            return std::nullopt;
        const QCborMap object = element.toMap();
        const auto kindText = platform::jsonString(object, QStringLiteral("kind"));
        const auto kind = kindText ? inboxSourceKindFromText(*kindText) : std::nullopt;
        const auto root = decodeFileRoot(object.value(QStringLiteral("root")));
        if (!kind || !root)
            return std::nullopt;
        sources.append(InboxSource {*kind, *root});
    }
    if (!inboxSourcesAcceptable(sources))
        return std::nullopt;
    return sources;
}

QByteArray encodeInboxSources(const QList<InboxSource> &sources)
{
    QCborArray array;
    for (const InboxSource &source : sources) {
        QCborMap object;
        object.insert(QStringLiteral("kind"), inboxSourceKindText(source.kind));
        object.insert(QStringLiteral("root"), encodeFileRoot(source.root));
        array.append(object);
    }
    return platform::toJson(array);
}

std::optional<QString> inboxDefaultFolder(InboxSourceKind kind)
{
    // QStandardPaths reads user-dirs.dirs and falls back to the home folder when a dir is not
    // named; the home folder is not an inbox.
    const QString home = QDir::cleanPath(QDir::homePath());
    const auto location
        = kind == InboxSourceKind::downloads ? QStandardPaths::DownloadLocation : QStandardPaths::PicturesLocation;
    const QString base = QDir::cleanPath(QStandardPaths::writableLocation(location));
    // Must come before "/Screenshots" is appended, or the home folder would slip through as its
    // subfolder. Both paths are cleaned so that a trailing slash cannot hide a match.
    if (base.isEmpty() || base == home)
        return std::nullopt;
    const QString folder = kind == InboxSourceKind::downloads ? base : base + QStringLiteral("/Screenshots");
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

} // namespace plenk
