/*
 * Turns shelf errors and entry states into sentences for the user, and converts the list to and
 * from its stored JSON. Reading takes two steps: decodePersonalShelf refuses the whole document if
 * one element is malformed, and filterPersonalShelf then drops single entries whose values break
 * the shelf's rules. encodePersonalShelf writes the same five keys that decoding demands, so the
 * two have to change together.
 */
#include "shelf/PersonalShelfApp.h"

#include "platform/StrictJson.h"

#include <QCborArray>
#include <QCborMap>
#include <QSet>

namespace plenk {

// The switch has no default, so a compiler can warn when a new error lacks a sentence. The number
// in the "full" sentence is plain text and has to be kept in step with personalShelfCapacity.
QString message(PersonalShelfError error)
{
    switch (error) {
    case PersonalShelfError::invalidApp:
        return QStringLiteral(
            "Choose an application from your applications folders, ending in .desktop. Other files and links "
            "cannot be added.");
    case PersonalShelfError::unsupportedApp:
        return QStringLiteral(
            "This entry is not a supported application. Choose the application\u2019s own .desktop entry instead.");
    case PersonalShelfError::missing:
        return QStringLiteral("This app is unavailable. Reinstall it or locate the app again.");
    case PersonalShelfError::needsAccess:
        return QStringLiteral("Saved access to this app is unavailable. Choose the app again to reconnect.");
    case PersonalShelfError::staleBookmark:
        return QStringLiteral("Saved access to this app needs renewing. Choose the app again to reconnect.");
    case PersonalShelfError::movedApp:
        return QStringLiteral("This app has moved. Locate it to reconnect your shelf.");
    case PersonalShelfError::wrongApp:
        return QStringLiteral("That is a different app. Choose the original app to reconnect this shelf item.");
    case PersonalShelfError::duplicate:
        return QStringLiteral("This app is already on your shelf. Use Locate app if its location has changed.");
    case PersonalShelfError::full:
        return QStringLiteral("Your shelf has room for 24 apps. Remove an item before adding another.");
    case PersonalShelfError::launchFailed:
        return QStringLiteral(
            "The system could not open this app. Try again, or check that it opens in the file manager.");
    }
    return {};
}

// Reduces an error to what the user can do about the entry. A moved app, for example, becomes
// needsAccess and reads "Choose this app again to reconnect.", while message(error) keeps the
// finer wording.
PersonalShelfAppStatus PersonalShelfAppStatus::forFailure(PersonalShelfError error)
{
    switch (error) {
    case PersonalShelfError::missing:
        return missing();
    case PersonalShelfError::invalidApp:
    case PersonalShelfError::unsupportedApp:
    case PersonalShelfError::needsAccess:
    case PersonalShelfError::staleBookmark:
    case PersonalShelfError::movedApp:
    case PersonalShelfError::wrongApp:
        return needsAccess();
    // The first two concern the list, not the state of an entry, and have no status of their own;
    // they share the general launch sentence.
    case PersonalShelfError::duplicate:
    case PersonalShelfError::full:
    case PersonalShelfError::launchFailed:
        break;
    }
    // The namespace is spelled out because a plain message() would find the member function of
    // this class first.
    return launchFailed(plenk::message(PersonalShelfError::launchFailed));
}

QString PersonalShelfAppStatus::message() const
{
    switch (m_kind) {
    case Kind::unchecked:
        return QStringLiteral("Saved on your shelf");
    case Kind::ready:
        return QStringLiteral("Ready to open");
    case Kind::missing:
        return QStringLiteral("App unavailable. Locate it to reconnect.");
    case Kind::needsAccess:
        return QStringLiteral("Choose this app again to reconnect.");
    case Kind::launchFailed:
        // The one kind whose sentence travels with the value; the others have fixed texts.
        return m_text;
    }
    return {};
}

// JSON has no type for raw bytes, so bookmarkData is written as base64 text. An empty list becomes
// an empty array, which decodes to an empty list, not to a failure.
QByteArray encodePersonalShelf(const QList<PersonalShelfApp> &apps)
{
    QCborArray array;
    for (const PersonalShelfApp &app : apps) {
        QCborMap element;
        element.insert(QStringLiteral("id"), platform::uuidText(app.id));
        element.insert(QStringLiteral("name"), app.name);
        element.insert(QStringLiteral("bundleIdentifier"), app.bundleIdentifier);
        element.insert(QStringLiteral("path"), app.path);
        element.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(app.bookmarkData.toBase64()));
        array.append(element);
    }
    return platform::toJson(array, {.escapeSlashes = true});
}

// An empty optional means unreadable and leads to an error message; an empty list is a valid shelf
// without apps. Keys other than the five are not looked at here.
std::optional<QList<PersonalShelfApp>> decodePersonalShelf(const QByteArray &bytes)
{
    const auto document = platform::parseJson(bytes);
    if (!document || !document->isArray())
        return std::nullopt;
    QList<PersonalShelfApp> apps;
    for (const QCborValue &value : document->toArray()) {
        if (!value.isMap())
            return std::nullopt;
        const QCborMap object = value.toMap();
        const auto idText = platform::jsonString(object, QStringLiteral("id"));
        const auto name = platform::jsonString(object, QStringLiteral("name"));
        const auto identifier = platform::jsonString(object, QStringLiteral("bundleIdentifier"));
        const auto path = platform::jsonString(object, QStringLiteral("path"));
        const auto bookmark = platform::jsonString(object, QStringLiteral("bookmarkData"));
        // One element without a usable value for each key makes the whole list unreadable, so no
        // partly read shelf is ever returned.
        if (!idText || !name || !identifier || !path || !bookmark)
            return std::nullopt;
        const auto id = platform::parseUuid(*idText);
        // "QUI=" decodes to the two bytes "AB", while "QU*=" fails. Without the abort option the
        // "*" would be skipped and altered data accepted.
        const auto data = QByteArray::fromBase64Encoding(bookmark->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Base64 is ASCII: anything else would have been folded by toLatin1 and must not pass.
        bool ascii = true;
        for (const QChar c : *bookmark)
            ascii = ascii && c.unicode() < 0x80;
        if (!id || !data || !ascii)
            return std::nullopt;
        apps.append(PersonalShelfApp {*id, *name, *identifier, *path, data.decoded});
    }
    return apps;
}

// The first entry with a given key wins, and order is kept. Suppose the first has id 1 and
// identifier x, the second id 2 and x, the third id 2 and y. The second is dropped for x, but has
// already recorded id 2, so the third is dropped as well.
QList<PersonalShelfApp> filterPersonalShelf(const QList<PersonalShelfApp> &decoded)
{
    QList<PersonalShelfApp> kept;
    QSet<QUuid> ids;
    QSet<QString> identifiers;
    QSet<QString> paths;
    for (const PersonalShelfApp &app : decoded) {
        // These entries are dropped before any key is recorded, so they block no later one.
        if (app.name.isEmpty() || app.bundleIdentifier.isEmpty() || !app.path.startsWith(u'/')
            || app.bookmarkData.isEmpty())
            continue;
        // Each key is recorded as soon as its own test passes, so an element dropped by a later
        // test still blocks the keys it passed.
        if (ids.contains(app.id))
            continue;
        ids.insert(app.id);
        // Identifiers are compared without regard to case, paths exactly as written.
        const QString identifier = app.bundleIdentifier.toLower();
        if (identifiers.contains(identifier))
            continue;
        identifiers.insert(identifier);
        if (paths.contains(app.path))
            continue;
        paths.insert(app.path);
        kept.append(app);
        // The list grows by one at a time, so testing for equality cannot miss the limit. Entries
        // after that point are dropped without a message.
        if (kept.size() == personalShelfCapacity)
            break;
    }
    return kept;
}

} // namespace plenk
