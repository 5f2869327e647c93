/*
 * Turns the Files values into text and back: stable words for modes, kinds and sort orders,
 * sentences for failures, and JSON for the connected folders. Reading starts from the stored bytes
 * in readFileRoots, goes through decodeFileRoots to the parser and then runs decodeFileRoot on one
 * element at a time; encoding mirrors that path, root by root. The functions keep no state of
 * their own. The mode words and the JSON keys are the stored format, so both directions must
 * change together or saved folders no longer decode.
 */
#include "files/FileModel.h"

#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QCborArray>
#include <QCborMap>

#include <cstring>

namespace plenk {

// The words returned here are written into stored roots and must stay exactly those that
// fileAccessModeFromText accepts.
QString fileAccessModeText(FileAccessMode mode)
{
    return mode == FileAccessMode::readOnly ? QStringLiteral("readOnly") : QStringLiteral("fullAccess");
}

// The match is exact and case-sensitive: "readOnly" is accepted, while "ReadOnly" or an empty text
// gives nullopt. There is no default mode, so a damaged record cannot turn into one that grants
// access.
std::optional<FileAccessMode> fileAccessModeFromText(const QString &text)
{
    if (text == u"readOnly")
        return FileAccessMode::readOnly;
    if (text == u"fullAccess")
        return FileAccessMode::fullAccess;
    return std::nullopt;
}

QString fileEntryKindText(FileEntry::Kind kind)
{
    // The switch has no default branch, which lets a compiler that checks enum switches point out
    // a kind added without its word.
    switch (kind) {
    case FileEntry::Kind::folder:
        return QStringLiteral("folder");
    case FileEntry::Kind::file:
        return QStringLiteral("file");
    case FileEntry::Kind::package:
        return QStringLiteral("package");
    case FileEntry::Kind::link:
        return QStringLiteral("link");
    }
    // Reached only with a value outside the enumerators; the result is then a null string.
    return {};
}

QString fileSortText(FileSort sort)
{
    switch (sort) {
    case FileSort::name:
        return QStringLiteral("name");
    case FileSort::modified:
        return QStringLiteral("modified");
    case FileSort::size:
        return QStringLiteral("size");
    case FileSort::kind:
        return QStringLiteral("kind");
    }
    return {};
}

// Maps each failure to one fixed sentence. The sentences take no arguments, so a caller that wants
// to name the item concerned has to add that itself.
QString filesErrorSentence(FilesError error)
{
    switch (error) {
    case FilesError::readOnly:
        return QStringLiteral("This folder is read only. Choose Full access before making changes.");
    case FilesError::noSelection:
        return QStringLiteral("Choose an item first.");
    case FilesError::unavailable:
        return QStringLiteral("This folder is unavailable or access was denied. Reconnect the drive if needed, "
                              "then reselect the folder.");
    case FilesError::staleBookmark:
        return QStringLiteral("Saved access to this folder needs renewing. Reselect the folder to continue.");
    case FilesError::outsideRoot:
        return QStringLiteral("Choose a location inside this connected folder.");
    case FilesError::rootMutation:
        return QStringLiteral("The connected folder itself cannot be changed. Choose an item inside it.");
    case FilesError::linkTraversal:
        return QStringLiteral("Links and aliases are shown for reference. Plenk does not follow or change them.");
    case FilesError::packageTraversal:
        return QStringLiteral("Packages are shown as single items. Plenk does not browse inside them.");
    case FilesError::overlappingRoot:
        return QStringLiteral("This folder overlaps a folder that is already connected. Use that connection, or "
                              "forget it before connecting this one.");
    case FilesError::invalidName:
        return QStringLiteral(
            "Use a name other than a dot or two dots, without slashes, colons, or control characters.");
    case FilesError::collision:
        return QStringLiteral("An item with that name already exists. Choose another name; nothing has been replaced.");
    case FilesError::recursiveDestination:
        return QStringLiteral("A folder cannot be copied or moved into itself or one of its subfolders.");
    case FilesError::reauthorizationRequired:
        return QStringLiteral("Choose this folder again to allow Full access.");
    case FilesError::wrongFolder:
        return QStringLiteral("Choose the same folder to update its access.");
    case FilesError::unsupportedCopy:
        return QStringLiteral(
            "This folder contains a package, link, or alias. Plenk cannot safely copy that collection.");
    case FilesError::staleItem:
        return QStringLiteral("This item changed since it was selected. Refresh the folder and choose it again.");
    case FilesError::changedParent:
        return QStringLiteral("A folder involved in this action has changed or moved. Plenk cannot safely continue.");
    case FilesError::notDownloaded:
        return QStringLiteral("This item is not downloaded. Download it in the file manager first; Plenk will not "
                              "fetch it automatically.");
    case FilesError::openFailed:
        return QStringLiteral(
            "The system could not open this item in its usual app. Try revealing it in the file manager.");
    case FilesError::undoUnavailable:
        return QStringLiteral("Plenk does not have access to safely undo this action here. Use the file manager to "
                              "review the item in Trash.");
    case FilesError::tooManyItems:
        // The 500 is plain text, so changing the limit means changing this sentence too.
        return QStringLiteral("Choose up to 500 items for one action. No items have been changed.");
    case FilesError::crossVolume:
        return QStringLiteral("This move crosses filesystem boundaries. Use the file manager for this move; Plenk has "
                              "left the item unchanged.");
    case FilesError::hardLink:
        return QStringLiteral("This file has more than one filesystem link. Use the file manager to change it; Plenk "
                              "has left it unchanged.");
    case FilesError::unsupportedItem:
        return QStringLiteral(
            "This filesystem item cannot be opened or changed here. Use the file manager to review it.");
    case FilesError::contextChanged:
        return QStringLiteral("The open folder changed while this action was waiting. Choose the items again in the "
                              "current folder.");
    }
    return {};
}

// The kind decides which field counts: error is read only for files and posixError only for posix.
// The factory functions fill the other field with a placeholder that must not be shown.
QString FileFailure::message() const
{
    switch (kind) {
    case Kind::files:
        return filesErrorSentence(error);
    case Kind::posix:
        // strerror answers in the encoding of the current locale, so the bytes are converted from
        // that and not assumed to be UTF-8.
        return QString::fromLocal8Bit(std::strerror(posixError));
    case Kind::cancelled:
        return QStringLiteral("The operation was cancelled.");
    }
    return {};
}

// Decodes in two passes: first all five keys must be present as strings, then the id, mode and
// bookmark must parse. The name and path are taken as they stand, and nothing is checked against
// the file system, so a decoded root may point at a folder that is gone. Other keys in the object
// are not looked at.
std::optional<FileRoot> decodeFileRoot(const QCborValue &element)
{
    if (!element.isMap())
        return std::nullopt;
    const QCborMap object = element.toMap();
    const auto id = platform::jsonString(object, QStringLiteral("id"));
    const auto name = platform::jsonString(object, QStringLiteral("name"));
    const auto path = platform::jsonString(object, QStringLiteral("path"));
    const auto mode = platform::jsonString(object, QStringLiteral("mode"));
    const auto bookmark = platform::jsonString(object, QStringLiteral("bookmarkData"));
    if (!id || !name || !path || !mode || !bookmark)
        return std::nullopt;
    const auto uuid = platform::parseUuid(*id);
    const auto accessMode = fileAccessModeFromText(*mode);
    // The strict option makes one foreign character fail the whole text instead of being skipped:
    // "QUJD" decodes to the bytes "ABC", while "QU*D" is refused. Skipping would yield different
    // bookmark bytes without any sign of damage.
    const auto bytes = QByteArray::fromBase64Encoding(bookmark->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The conversion to Latin-1 cannot represent every character, so the ASCII check runs on the
    // original text.
    bool ascii = true;
    for (const QChar c : *bookmark)
        ascii = ascii && c.unicode() < 0x80;
    // The Base64 result tests true by its decoding status, not by its length.
    if (!uuid || !accessMode || !bytes || !ascii)
        return std::nullopt;
    return FileRoot {*uuid, *name, *path, *accessMode, *bytes};
}

QCborMap encodeFileRoot(const FileRoot &root)
{
    QCborMap object;
    object.insert(QStringLiteral("id"), platform::uuidText(root.id));
    object.insert(QStringLiteral("name"), root.name);
    object.insert(QStringLiteral("path"), root.path);
    object.insert(QStringLiteral("mode"), fileAccessModeText(root.mode));
    // Raw bookmark bytes may not be valid text, so they travel as Base64, which is pure ASCII and
    // therefore passes the check in decodeFileRoot.
    object.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(root.bookmarkData.toBase64()));
    return object;
}

// Keeps the order of the array and does not look for duplicate ids. Text that does not parse, and
// JSON that is not an array, give the same empty list as an array without elements.
QList<FileRoot> decodeFileRoots(const QByteArray &json)
{
    const auto parsed = platform::parseJson(json);
    if (!parsed || !parsed->isArray())
        return {};
    QList<FileRoot> roots;
    for (const QCborValue &element : parsed->toArray()) {
        const auto root = decodeFileRoot(element);
        // Roots already decoded are dropped as well: with three elements and a bad second one, the
        // result is empty and not a list of one.
        if (!root)
            return {};
        roots.append(*root);
    }
    return roots;
}

QByteArray encodeFileRoots(const QList<FileRoot> &roots)
{
    QCborArray array;
    for (const FileRoot &root : roots)
        array.append(encodeFileRoot(root));
    return platform::toJson(array);
}

// A missing value and an undecodable one both come back as an empty list, so callers cannot tell a
// first start from damaged data by the result.
QList<FileRoot> readFileRoots(platform::UserDefaults &defaults)
{
    const auto data = defaults.dataValue(QString::fromLatin1(filesRootsKey));
    if (!data)
        return {};
    return decodeFileRoots(*data);
}

} // namespace plenk
