/*
 * Turns the JSON bytes of a capture into a checked CapturePacket and back. decode() works from the
 * outside in: size, JSON shape, required fields, Base64, and finally validate(), which holds the
 * rules on the values and can also be called alone on a packet built elsewhere. Each step stops at
 * the first failure with a CaptureError, which captureErrorSentence() turns into text for the
 * user. encode() writes the keys decode() reads but does no checking itself.
 */
#include "collections/CapturePacket.h"

#include "collections/PocketItem.h"
#include "collections/TextHelpers.h"
#include "collections/UrlParts.h"
#include "platform/StrictJson.h"

#include <QCborMap>
#include <QTextBoundaryFinder>

namespace plenk {

using namespace Qt::StringLiterals;

// These texts are the "kind" values in the JSON, and captureKindFromRawValue() compares against
// them. Changing one makes captures written earlier unreadable.
QString captureKindRawValue(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::note:
        return u"note"_s;
    case CaptureKind::link:
        return u"link"_s;
    case CaptureKind::image:
        return u"image"_s;
    case CaptureKind::file:
        return u"file"_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<CaptureKind> captureKindFromRawValue(QStringView raw)
{
    // A new kind must be added to this list as well, or encode() would write a capture that
    // decode() refuses. The match is exact, so "Note" gives nullopt.
    for (const CaptureKind kind : {CaptureKind::note, CaptureKind::link, CaptureKind::image, CaptureKind::file}) {
        if (raw == captureKindRawValue(kind))
            return kind;
    }
    return std::nullopt;
}

// The limits named in these sentences are plain text, not taken from the capture constants, so
// both must be changed together.
QString captureErrorSentence(CaptureError error)
{
    switch (error) {
    case CaptureError::invalidPacket:
        return u"This capture could not be read safely. Its original file has been left untouched."_s;
    case CaptureError::unsupportedVersion:
        return u"This capture uses an unsupported format. Try exporting it again from Plenk Capture."_s;
    case CaptureError::tooLarge:
        return u"This capture is too large. Keep files and images to 10 MB each."_s;
    case CaptureError::invalidText:
        return u"Add some readable text, up to 100,000 characters. Hidden control characters cannot be saved."_s;
    case CaptureError::invalidLink:
        return u"Use a complete http or https address without spaces, a username or a password."_s;
    case CaptureError::invalidPayload:
        return u"This capture has invalid file contents or a name that cannot be used safely."_s;
    case CaptureError::invalidSelection:
        return u"Choose one ordinary Plenk capture file. Folders, aliases, packages and symbolic links are not supported."_s;
    case CaptureError::unavailableFile:
        return u"Download this file first, then choose it again."_s;
    case CaptureError::conflict:
        return u"A different item already uses this capture\u2019s identity. Existing Pocket contents have been left untouched."_s;
    case CaptureError::storageFailure:
        return u"Plenk could not finish saving this capture. Check available storage and try again."_s;
    }
    Q_UNREACHABLE();
    return {};
}

namespace {

template<typename Visitor> void forEachScalar(QStringView text, Visitor visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text[i].unicode();
        // A surrogate pair is visited once as one scalar: D83D DE00 arrives as 1F600 and the
        // second unit is skipped. A lone surrogate is passed on as its own value.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        visit(scalar);
    }
}

bool containsWhitespace(QStringView text)
{
    bool found = false;
    forEachScalar(text, [&](char32_t scalar) { found = found || isWhitespaceOrNewline(scalar); });
    return found;
}

// Absent and null read alike; any other type than a string fails.
bool optionalString(const QCborMap &object, const QString &key, std::optional<QString> &out)
{
    const QCborValue value = object.value(key);
    // `out` stays untouched here, so the packet field remains nullopt and validate() decides
    // whether it was needed.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

} // namespace

// Accepts only padded Base64 without spaces or line breaks. "QQ==" gives the single byte "A"; "QQ"
// fails on its length and "QQ=A" because a letter follows the padding. Empty text decodes to an
// empty array, which validate() later refuses as a payload.
std::optional<QByteArray> strictBase64Decoded(QStringView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // The check runs on the UTF-16 text, before toLatin1() below replaces characters it cannot
    // represent.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'/';
        if (c == u'=') {
            ++padding;
        } else if (!alphabet || padding > 0) {
            return std::nullopt;
        }
    }
    if (padding > 2)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool isSafeCaptureFileName(const QString &name)
{
    if (name.isEmpty() || hasMoreCharactersThan(name, capture::maxFileNameCharacters))
        return false;
    // The leading point covers "." and ".." as well as names that Unix systems hide.
    if (name == u"." || name == u".." || name.startsWith(u'.'))
        return false;
    // Without these separators the name stays a single path component.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    return !containsControlCharacter(name);
}

std::expected<CapturePacket, CaptureError> CapturePacket::decode(const QByteArray &bytes)
{
    // The size is tested before parsing, so an oversized file is never parsed. Empty bytes get the
    // same error.
    if (bytes.isEmpty() || bytes.size() > capture::maxFileBytes)
        return std::unexpected(CaptureError::tooLarge);
    const auto invalid = std::unexpected(CaptureError::invalidPacket);
    const auto parsed = platform::parseJson(bytes);
    if (!parsed || !parsed->isMap())
        return invalid;
    const QCborMap object = parsed->toMap();
    const auto format = platform::jsonString(object, u"format"_s);
    const auto version = platform::jsonInteger(object, u"version"_s);
    const auto idText = platform::jsonString(object, u"id"_s);
    const auto created = platform::jsonInteger(object, u"createdAtMilliseconds"_s);
    const auto kindText = platform::jsonString(object, u"kind"_s);
    // This comes before the version is judged: a packet of version 2 with all five fields ends as
    // unsupportedVersion in validate(), but one that also lacks "kind" ends here as invalidPacket.
    if (!format || !version || !idText || !created || !kindText)
        return invalid;
    const auto id = platform::parseUuid(*idText);
    const auto kind = captureKindFromRawValue(*kindText);
    if (!id || !kind)
        return invalid;
    CapturePacket packet {*format, *version, *id, *created, *kind, std::nullopt, std::nullopt, std::nullopt};
    std::optional<QString> payloadText;
    if (!optionalString(object, u"text"_s, packet.text) || !optionalString(object, u"fileName"_s, packet.fileName)
        || !optionalString(object, u"payload"_s, payloadText))
        return invalid;
    // An absent payload stays nullopt, while one that is present but not strict Base64 fails the
    // whole packet.
    if (payloadText) {
        packet.payload = strictBase64Decoded(*payloadText);
        if (!packet.payload)
            return invalid;
    }
    if (auto valid = packet.validate(); !valid)
        return std::unexpected(valid.error());
    return packet;
}

std::expected<void, CaptureError> CapturePacket::validate() const
{
    if (format != capture::formatName || version != 1)
        return std::unexpected(CaptureError::unsupportedVersion);
    // The cast lets one comparison cover both ends of the range: -1 wraps to 18446744073709551615
    // and is refused like a time too far ahead.
    if (quint64(createdAtMilliseconds) > capture::maxCreatedAtMilliseconds)
        return std::unexpected(CaptureError::invalidPacket);
    if (kind == CaptureKind::image || kind == CaptureKind::file) {
        // Files and images need both a payload and a name, and must carry no text. The presence
        // tests stand before the dereferences and must stay there.
        if (text || !payload || payload->isEmpty() || payload->size() > capture::maxPayloadBytes || !fileName
            || !isSafeCaptureFileName(*fileName))
            return std::unexpected(CaptureError::invalidPayload);
        return {};
    }
    // Notes and links share these text rules, so a link made only of spaces is reported as
    // invalidText, not invalidLink.
    if (payload || fileName || !text || trimWhitespace(*text).isEmpty()
        || hasMoreCharactersThan(*text, capture::maxTextCharacters) || containsCaptureControlCharacter(*text))
        return std::unexpected(CaptureError::invalidText);
    if (kind == CaptureKind::link) {
        const auto invalidLink = std::unexpected(CaptureError::invalidLink);
        if (*text != trimWhitespace(*text) || containsWhitespace(*text))
            return invalidLink;
        // The scheme is compared in lower case, so "HTTPS" passes. The text itself is not changed
        // here.
        const auto parts = splitUrl(*text);
        if (!parts || !parts->scheme || !containsString({u"http"_s, u"https"_s}, parts->scheme->toLower()))
            return invalidLink;
        // A scheme alone is not enough: "http:page" has no authority part and is refused.
        if (!parts->hasAuthority || parts->host.isEmpty() || parts->user || parts->password)
            return invalidLink;
    }
    return {};
}

// A file name wins; otherwise the first line that is not empty is used, cut to titleCharacters.
// For "\n\nMilk\nEggs" the two leading breaks move lineStart to 2, the break at 6 ends the line,
// and the title is "Milk".
QString CapturePacket::title() const
{
    if (fileName)
        return *fileName;
    // This stays the title when there is no text or the text holds nothing but line breaks.
    QString line = u"A little capture"_s;
    if (text) {
        // Lines break at every character whose first scalar is a line break, so "\r\n" is one.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, *text);
        qsizetype lineStart = 0;
        qsizetype position = 0;
        while (position < text->size()) {
            // The finder moves in step with position, one grapheme at a time. A negative result
            // means no further boundary, and jumping to the end then makes the loop finish.
            qsizetype next = finder.toNextBoundary();
            if (next < 0)
                next = text->size();
            char32_t first = text->at(position).unicode();
            if (text->at(position).isHighSurrogate() && position + 1 < text->size())
                first = QChar::surrogateToUcs4(text->at(position), text->at(position + 1));
            if (isLineBreak(first)) {
                if (position > lineStart) {
                    line = text->sliced(lineStart, position - lineStart);
                    return stringPrefix(capture::titleCharacters, line);
                }
                // The line was empty, so the next one starts after the whole break, both units of
                // "\r\n" included.
                lineStart = next;
            }
            position = next;
        }
        // The last line has no break to end it and is picked up here.
        if (text->size() > lineStart)
            line = text->sliced(lineStart);
    }
    return stringPrefix(capture::titleCharacters, line);
}

QByteArray CapturePacket::encode() const
{
    QCborMap object;
    object.insert(u"format"_s, format);
    object.insert(u"version"_s, version);
    object.insert(u"id"_s, platform::uuidText(id));
    object.insert(u"createdAtMilliseconds"_s, createdAtMilliseconds);
    object.insert(u"kind"_s, captureKindRawValue(kind));
    // Absent fields are left out rather than written as null; decode() reads both the same way.
    if (text)
        object.insert(u"text"_s, *text);
    if (fileName)
        object.insert(u"fileName"_s, *fileName);
    // toBase64() pads with "=" by default, as strictBase64Decoded() requires.
    if (payload)
        object.insert(u"payload"_s, QString::fromLatin1(payload->toBase64()));
    return platform::toJson(object);
}

} // namespace plenk
