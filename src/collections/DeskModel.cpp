#include "collections/DeskModel.h"

#include "collections/TextHelpers.h"
#include "collections/UrlParts.h"
#include "platform/StrictBase64.h"
#include "platform/StrictJson.h"

#include <QCborArray>
#include <QDir>
#include <QSet>
#include <QTextBoundaryFinder>

#include <cmath>

namespace plenk {

using platform::jsonString;
using platform::parseUuid;
using platform::uuidText;

QString deskResourceKindText(DeskResourceKind kind)
{
    switch (kind) {
    case DeskResourceKind::app:
        return QStringLiteral("app");
    case DeskResourceKind::folder:
        return QStringLiteral("folder");
    case DeskResourceKind::file:
        return QStringLiteral("file");
    case DeskResourceKind::link:
        return QStringLiteral("link");
    }
    return {};
}

std::optional<DeskResourceKind> deskResourceKindFromText(const QString &text)
{
    for (const auto kind :
        {DeskResourceKind::app, DeskResourceKind::folder, DeskResourceKind::file, DeskResourceKind::link})
        if (deskResourceKindText(kind) == text)
            return kind;
    return std::nullopt;
}

QString deskResourceErrorMessage(DeskResourceError error)
{
    switch (error) {
    case DeskResourceError::invalidSelection:
        return QStringLiteral(
            "Choose the original app, folder or document. Aliases and symbolic links cannot be saved.");
    case DeskResourceError::unsupportedFile:
        // There are no project packages here, so the sentence does not offer one.
        return QStringLiteral(
            "Choose a document. Scripts, executable files and installers cannot be saved as documents.");
    case DeskResourceError::missing:
        return QStringLiteral("This item is unavailable. Reconnect its drive, or edit the desk and replace this item.");
    case DeskResourceError::notDownloaded:
        return QStringLiteral("Download this item in the file manager first, then try again.");
    case DeskResourceError::needsAccess:
        return QStringLiteral("Saved access is unavailable. Edit the desk and choose this item again.");
    case DeskResourceError::staleBookmark:
        return QStringLiteral("Saved access needs renewing. Edit the desk and replace this item.");
    case DeskResourceError::moved:
        return QStringLiteral("This item has moved. Edit the desk and choose it again at its new location.");
    case DeskResourceError::wrongApp:
        return QStringLiteral("The saved app has changed. Edit the desk and choose the app again.");
    case DeskResourceError::invalidLink:
        return QStringLiteral(
            "Use a full http or https web address without a username, password or hidden control characters.");
    case DeskResourceError::invalidDesk:
        return QStringLiteral("Give this desk a name up to 80 characters, a note up to 4,000 characters, and no more "
                              "than 12 valid items.");
    case DeskResourceError::duplicateResource:
        return QStringLiteral("This item is already in the desk. Each app, path or web address needs only one place.");
    case DeskResourceError::full:
        return QStringLiteral("There is room for 12 desks. Remove a saved desk before adding another.");
    case DeskResourceError::busy:
        return QStringLiteral("Wait for the current desk action to finish.");
    case DeskResourceError::openFailed:
        return QStringLiteral("The system could not open this item. Edit the desk to replace it, or check that it "
                              "opens in the file manager.");
    }
    return {};
}

qsizetype deskCharacterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

namespace {

// Spaces and tabs at either end; line breaks are not trimmed from a typed address (and are
// refused before this as control characters anyway).
QString trimmedOfSpaces(const QString &text)
{
    const auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString &text)
{
    return trimWhitespace(text).isEmpty();
}

QString lowerPathExtension(const QString &path)
{
    const QString last = path.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot > 0 ? last.mid(dot + 1).toLower() : QString();
}

// An optional member: missing or null is absent; any other type fails the record.
template<typename T, typename Read>
bool readOptional(const QCborMap &object, const QString &key, std::optional<T> &out, Read read)
{
    const QCborValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    out = read(value);
    return out.has_value();
}

} // namespace

std::expected<QString, DeskResourceError> normalizedWebAddress(const QString &text)
{
    const auto invalid = std::unexpected(DeskResourceError::invalidLink);
    if (text.toUtf8().size() > maximumDeskPathBytes || containsControlCharacter(text) || text.contains(u'\\'))
        return invalid;
    const QString trimmed = trimmedOfSpaces(text);
    if (trimmed.isEmpty())
        return invalid;
    const auto decoded = percentDecoded(trimmed);
    if (!decoded || containsControlCharacter(*decoded) || decoded->contains(u'\\'))
        return invalid;
    auto parts = splitUrl(trimmed);
    if (!parts || !parts->scheme)
        return invalid;
    const QString scheme = parts->scheme->toLower();
    if (scheme != u"http" && scheme != u"https")
        return invalid;
    if (parts->user || parts->password)
        return invalid;
    if (!parts->hasAuthority || parts->host.isEmpty() || containsWhitespaceOrControl(parts->host))
        return invalid;
    if (parts->port) {
        const auto port = urlPortNumber(*parts->port);
        if (!port || *port < 1 || *port > 65'535)
            return invalid;
        if ((scheme == u"https" && *port == 443) || (scheme == u"http" && *port == 80))
            parts->port.reset();
    }
    parts->scheme = scheme;
    parts->host = parts->host.toLower();
    return joinUrl(*parts);
}

bool isNormalizedAbsolutePath(const QString &path)
{
    if (!path.startsWith(u'/') || path.toUtf8().size() > maximumDeskPathBytes || containsControlCharacter(path))
        return false;
    return QDir::cleanPath(path) == path;
}

bool containsControlCharacterExceptTabOrLineFeed(QStringView text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar == U'\t' || scalar == U'\n')
            continue;
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

bool DeskResource::isValid() const
{
    if (isBlank(name) || deskCharacterCount(name) > 180 || containsControlCharacter(name))
        return false;
    if (kind == DeskResourceKind::link) {
        if (bookmarkData || bundleIdentifier)
            return false;
        const auto normalized = normalizedWebAddress(location);
        return normalized && *normalized == location;
    }
    if (!isNormalizedAbsolutePath(location) || !bookmarkData || bookmarkData->isEmpty()
        || bookmarkData->size() > maximumBookmarkBytes)
        return false;
    if (kind == DeskResourceKind::app) {
        // An app is a desktop entry.
        return lowerPathExtension(location) == u"desktop" && bundleIdentifier && !bundleIdentifier->isEmpty()
            && deskCharacterCount(*bundleIdentifier) <= 255 && !containsWhitespaceOrControl(*bundleIdentifier);
    }
    return !bundleIdentifier.has_value();
}

bool SavedDesk::isValid() const
{
    if (isBlank(name) || deskCharacterCount(name) > 80 || containsControlCharacter(name))
        return false;
    if (deskCharacterCount(note) > 4'000 || containsControlCharacterExceptTabOrLineFeed(note))
        return false;
    if (resources.size() > maximumDeskResourceCount)
        return false;
    if (spaceID && (spaceID->isEmpty() || deskCharacterCount(*spaceID) > 80 || containsControlCharacter(*spaceID)))
        return false;
    if (lastOpenedAt && !std::isfinite(*lastOpenedAt))
        return false;
    QSet<QUuid> ids;
    QSet<QString> locations;
    QSet<QString> bundles;
    for (const DeskResource &resource : resources) {
        if (!resource.isValid())
            return false;
        if (ids.contains(resource.id) || locations.contains(resource.location))
            return false;
        ids.insert(resource.id);
        locations.insert(resource.location);
        if (resource.bundleIdentifier) {
            const QString folded = resource.bundleIdentifier->toLower();
            if (bundles.contains(folded))
                return false;
            bundles.insert(folded);
        }
    }
    return true;
}

QCborMap DeskResource::toJsonObject() const
{
    QCborMap object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("kind"), deskResourceKindText(kind));
    object.insert(QStringLiteral("location"), location);
    if (bookmarkData)
        object.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(bookmarkData->toBase64()));
    if (bundleIdentifier)
        object.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    return object;
}

std::optional<DeskResource> DeskResource::fromJsonObject(const QCborMap &object)
{
    const auto id = jsonString(object, QStringLiteral("id"));
    const auto name = jsonString(object, QStringLiteral("name"));
    const auto kindText = jsonString(object, QStringLiteral("kind"));
    const auto location = jsonString(object, QStringLiteral("location"));
    if (!id || !name || !kindText || !location)
        return std::nullopt;
    const auto uuid = parseUuid(*id);
    const auto kind = deskResourceKindFromText(*kindText);
    if (!uuid || !kind)
        return std::nullopt;
    DeskResource resource {*uuid, *name, *kind, *location, std::nullopt, std::nullopt};
    const auto readText = [](const QCborValue &v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; };
    // Read from the tree's own bytes: a bookmark is up to 87 KB of text.
    const auto readBytes = [](const QCborValue &v) { return platform::decodeStrictBase64(v); };
    if (!readOptional(object, QStringLiteral("bookmarkData"), resource.bookmarkData, readBytes)
        || !readOptional(object, QStringLiteral("bundleIdentifier"), resource.bundleIdentifier, readText))
        return std::nullopt;
    return resource;
}

QCborMap SavedDesk::toJsonObject() const
{
    QCborMap object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("name"), name);
    if (spaceID)
        object.insert(QStringLiteral("spaceID"), *spaceID);
    object.insert(QStringLiteral("note"), note);
    QCborArray list;
    for (const DeskResource &resource : resources)
        list.append(resource.toJsonObject());
    object.insert(QStringLiteral("resources"), list);
    if (lastOpenedAt)
        object.insert(QStringLiteral("lastOpenedAt"), *lastOpenedAt);
    return object;
}

std::optional<SavedDesk> SavedDesk::fromJsonObject(const QCborMap &object)
{
    const auto id = jsonString(object, QStringLiteral("id"));
    const auto name = jsonString(object, QStringLiteral("name"));
    const auto note = jsonString(object, QStringLiteral("note"));
    const QCborValue list = object.value(QStringLiteral("resources"));
    if (!id || !name || !note || !list.isArray())
        return std::nullopt;
    const auto uuid = parseUuid(*id);
    if (!uuid)
        return std::nullopt;
    SavedDesk desk {*uuid, *name, std::nullopt, *note, {}, std::nullopt};
    const auto readText = [](const QCborValue &v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; };
    const auto readNumber = [](const QCborValue &v) {
        if (v.isInteger())
            return std::optional(double(v.toInteger()));
        return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
    };
    if (!readOptional(object, QStringLiteral("spaceID"), desk.spaceID, readText)
        || !readOptional(object, QStringLiteral("lastOpenedAt"), desk.lastOpenedAt, readNumber))
        return std::nullopt;
    const QCborArray array = list.toArray();
    desk.resources.reserve(array.size());
    for (const QCborValue &element : array) {
        if (!element.isMap())
            return std::nullopt;
        auto resource = DeskResource::fromJsonObject(element.toMap());
        if (!resource)
            return std::nullopt;
        desk.resources.append(std::move(*resource));
    }
    return desk;
}

} // namespace plenk
