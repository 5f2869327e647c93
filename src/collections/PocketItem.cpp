/*
 * Decides what may enter Pocket's list, and turns that list into JSON bytes and back. Notes, links
 * and file extensions each have a function that gives an accepted form or refuses, and the item
 * check later demands that a stored value equals its own accepted form. The list check adds the
 * limits that span items. Decoding ends with that check, so a decoded list has met the same rules,
 * while encoding checks nothing itself. No state is kept between calls.
 */
#include "collections/PocketItem.h"

#include "collections/TextHelpers.h"
#include "collections/UrlParts.h"
#include "platform/StrictJson.h"
#include "utilities/UtilityImageEndMarker.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plenk {

using namespace Qt::StringLiterals;

// These words are written into the index as each item's kind, so changing one makes existing
// indexes unreadable to decodePocketIndex.
QString pocketKindRawValue(PocketKind kind)
{
    switch (kind) {
    case PocketKind::text:
        return u"text"_s;
    case PocketKind::link:
        return u"link"_s;
    case PocketKind::image:
        return u"image"_s;
    case PocketKind::file:
        return u"file"_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<PocketKind> pocketKindFromRawValue(QStringView raw)
{
    // Compares against pocketKindRawValue, so the two directions cannot drift apart. The match is
    // exact, and a new kind must be added to this list before it can be decoded.
    for (const PocketKind kind : {PocketKind::text, PocketKind::link, PocketKind::image, PocketKind::file}) {
        if (raw == pocketKindRawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString pocketErrorSentence(PocketError error)
{
    // Limits quoted in these sentences are plain text and do not follow the constants in the
    // pocket namespace; change both together.
    switch (error) {
    case PocketError::notLoaded:
        return u"Pocket is still opening. Try again in a moment."_s;
    case PocketError::invalidText:
        return u"Add a little text first. Empty text and hidden control characters cannot be saved."_s;
    case PocketError::textTooLong:
        return u"That text is too long. Keep each note to 100,000 characters."_s;
    case PocketError::invalidLink:
        return u"Use a complete http or https address without a username or password."_s;
    case PocketError::invalidSelection:
        return u"Choose an ordinary file. Folders, app bundles, packages, aliases and symbolic links cannot go into Pocket."_s;
    case PocketError::unavailableCloudFile:
        return u"Download this file in the file manager first, then add it to Pocket."_s;
    case PocketError::fileTooLarge:
        return u"That file is larger than Pocket's 50 MB limit per item."_s;
    case PocketError::totalTooLarge:
        return u"Pocket has reached its 250 MB storage limit. Remove a copy to make a little room."_s;
    case PocketError::tooManyItems:
        return u"Pocket holds up to 100 items. Remove something before adding another."_s;
    case PocketError::invalidImage:
        return u"That image could not be read, or its dimensions are too large. Try a smaller PNG, JPEG or other standard image."_s;
    case PocketError::corruptIndex:
        return u"Pocket's saved list could not be read safely. Its existing files have been left untouched."_s;
    case PocketError::changedStorage:
        return u"Pocket's storage changed outside this window. Reopen Plenk before changing Pocket again. Your existing copies have been left untouched."_s;
    case PocketError::missingCopy:
        return u"This Pocket copy is missing or has changed. Add the original again if you still have it."_s;
    case PocketError::storageFailure:
        return u"Pocket could not finish saving. Check available storage and access, then try again."_s;
    case PocketError::exportIntoPocket:
        return u"Choose a destination outside Pocket's own storage."_s;
    }
    Q_UNREACHABLE();
    return {};
}

namespace {

// Notes run to 100,000 characters and are checked on every load and every change: runs of
// printable ASCII (with tab, line feed and carriage return) are skipped a block at a time, in a
// loop the compiler can vectorise.
constexpr qsizetype plainBlock = 64;

bool isPlainAsciiBlock(const char16_t *units)
{
    // The bounds first, in signed 16-bit lanes: a unit from 0x8000 on reads as negative.
    qint16 low = std::numeric_limits<qint16>::max();
    qint16 high = std::numeric_limits<qint16>::min();
    // No early exit: a loop that always runs all 64 steps, with only a minimum and a maximum, is
    // what lets the compiler use vector instructions.
    for (qsizetype j = 0; j < plainBlock; ++j) {
        const auto u = qint16(units[j]);
        low = std::min(low, u);
        high = std::max(high, u);
    }
    if (low >= 0x20 && high <= 0x7E)
        return true;
    // A negative low, from a unit at 0x8000 or above, also ends here, as does DEL through the
    // upper bound.
    if (low < 0x09 || high > 0x7E)
        return false;
    // Some units below the space: only tab, line feed and carriage return are plain.
    quint16 odd = 0;
    for (qsizetype j = 0; j < plainBlock; ++j) {
        const quint16 u = units[j];
        // Each comparison becomes a mask of all ones or all zeros, so there is no branch. The
        // subtraction wraps below the space: 0x0B gives 0xFFEB, which is at least 0x5F, and it is
        // none of the three allowed controls, so odd becomes nonzero. 0x0A passes the first test
        // too, but its own mask is zero and clears the result.
        odd |= quint16(-quint16(quint16(u - 0x20) >= 0x5F)) & quint16(-quint16(u != 0x09))
            & quint16(-quint16(u != 0x0A)) & quint16(-quint16(u != 0x0D));
    }
    return odd == 0;
}

bool isAsciiBlock(const char16_t *units)
{
    // The OR of all units stays below 0x80 only if no unit has bit 7 or a higher bit set.
    quint16 high = 0;
    for (qsizetype j = 0; j < plainBlock; ++j)
        high |= quint16(units[j]);
    return high < 0x80;
}

} // namespace

// Finds control and invisible format characters other than tab, line feed and carriage return.
// Whole plain blocks are skipped and the rest is judged one code point at a time.
bool containsCaptureControlCharacter(QStringView text)
{
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Blocks are tried only at multiples of 64. When a surrogate pair sits at units 63 and 64,
        // the index moves on to 65, and the units up to 127 are read one by one instead.
        if (i % plainBlock == 0 && i + plainBlock <= text.size() && isPlainAsciiBlock(units + i)) {
            // One less than the block, because the loop's own increment adds the last step.
            i += plainBlock - 1;
            continue;
        }
        const QChar c = text[i];
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c.unicode() < 0x80) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return true;
            continue;
        }
        // A surrogate pair has to be joined first, since the category belongs to the whole code
        // point. A lone surrogate keeps its own category, which is neither of the two refused
        // below.
        char32_t scalar = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        }
        const QChar::Category category = QChar::category(scalar);
        // Other_Control covers U+0080 to U+009F here, as the ASCII controls were handled above.
        // Other_Format covers characters such as the soft hyphen, U+00AD.
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

bool hasMoreCharactersThan(const QString &text, qsizetype limit)
{
    // Every character takes at least one UTF-16 unit.
    if (text.size() <= limit)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Asks for one boundary more than the limit and stops there, so a very long text is not walked
    // to its end. With a limit of 3, four boundaries found mean more than three characters; if the
    // fourth call returns -1, the text fits.
    for (qsizetype count = 0; count <= limit; ++count) {
        if (finder.toNextBoundary() < 0)
            return false;
    }
    return true;
}

// Gives a lower-case extension of ASCII letters and digits, or "bin" for everything else: "JPG"
// becomes "jpg", while an empty one or "tar.gz" becomes "bin". Passing a result through again
// leaves it unchanged, which hasValidStoredName relies on.
QString safeFileExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    if (lower.isEmpty() || lower.size() > pocket::maxExtensionLength)
        return u"bin"_s;
    for (const QChar c : lower) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return u"bin"_s;
    }
    return lower;
}

// A stored name must be the item's own id in lower case, a dot and an extension. This ties each
// copy to one item and leaves no room for a path separator.
bool hasValidStoredName(const PocketItem &item)
{
    if (item.kind != PocketKind::image && item.kind != PocketKind::file)
        return false;
    if (!item.fileName)
        return false;
    const QString &name = *item.fileName;
    const QString prefix = item.id.toString(QUuid::WithoutBraces).toLower() + u'.';
    if (!name.startsWith(prefix))
        return false;
    const QString extension = name.sliced(prefix.size());
    // An extension that safeFileExtension would alter is refused, not repaired, because the name
    // must match a file already on disk.
    return !extension.isEmpty() && extension == safeFileExtension(extension)
        && name.size() <= pocket::maxStoredNameLength;
}

// Returns the note exactly as given, outer white space included. Empty text counts as blank,
// because all_of is true for an empty range. The length comes last, since finding character
// boundaries is the most costly of the checks.
PocketResult<QString> validatedNoteText(const QString &text)
{
    // Blank when every unit is white space, as trimming counts it; a note rarely begins with
    // any, so this stops at once instead of copying the text.
    const bool blank
        = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return isWhitespaceOrNewline(c.unicode()); });
    if (blank || containsCaptureControlCharacter(text))
        return std::unexpected(PocketError::invalidText);
    if (hasMoreCharactersThan(text, pocket::maxNoteCharacters))
        return std::unexpected(PocketError::textTooLong);
    return text;
}

namespace {

// Checks only which characters occur, not that they form a real address. The dot is allowed for
// IPv6 forms that end in an IPv4 part.
bool isIpLiteralBody(QStringView body)
{
    if (body.isEmpty())
        return false;
    for (const QChar c : body) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex && c != u':' && c != u'.')
            return false;
    }
    return true;
}

bool isAcceptableHost(const QString &host)
{
    if (host.isEmpty() || containsWhitespaceOrControl(host))
        return false;
    for (const QChar c : u"%/\\@#?") {
        if (host.contains(c))
            return false;
    }
    if (host.startsWith(u'['))
        return host.endsWith(u']') && isIpLiteralBody(QStringView(host).sliced(1, host.size() - 2));
    return !host.contains(u'[') && !host.contains(u']');
}

} // namespace

// Turns typed text into the one form in which a link is stored: scheme and host in lower case and
// the port rewritten from its number. Path, query and fragment keep their case, where it can
// matter. A stored link must come back from this function unchanged, so a new normalising step
// would make older items that it alters fail pocketItemIsValid.
PocketResult<QString> normalizedLink(const QString &text)
{
    const auto invalid = std::unexpected(PocketFailure(PocketError::invalidLink));
    const QString trimmed = trimWhitespace(text);
    if (trimmed.isEmpty() || hasMoreCharactersThan(trimmed, pocket::maxLinkCharacters))
        return invalid;
    if (containsWhitespaceOrControl(trimmed) || trimmed.contains(u'\\'))
        return invalid;
    // The decoded text serves only these checks, so that an escaped backslash, %5C, is refused
    // like a plain one. The address itself is split from the undecoded text and keeps its escapes.
    const auto decoded = percentDecoded(trimmed);
    if (!decoded || containsControlCharacter(*decoded) || decoded->contains(u'\\'))
        return invalid;
    auto parts = splitUrl(trimmed);
    if (!parts || !parts->scheme)
        return invalid;
    const QString scheme = parts->scheme->toLower();
    if (!containsString({u"http"_s, u"https"_s}, scheme))
        return invalid;
    if (!parts->hasAuthority || !isAcceptableHost(parts->host))
        return invalid;
    // The mere presence of either part is enough to refuse the link.
    if (parts->user || parts->password)
        return invalid;
    if (parts->port) {
        const auto port = urlPortNumber(*parts->port);
        // Port 0 parses as a number but cannot be connected to.
        if (!port || *port < 1)
            return invalid;
        parts->port = QString::number(*port);
    }
    parts->scheme = scheme;
    parts->host = parts->host.toLower();
    return joinUrl(*parts);
}

namespace {

// Walks a GIF's blocks to its trailer: a truncated file ends inside a block.
bool gifReachesTrailer(QByteArrayView data)
{
    const qsizetype n = data.size();
    const auto byte = [&](qsizetype i) { return std::uint8_t(data[i]); };
    // The signature takes 6 bytes and the screen descriptor 7, so the blocks start at 13 at the
    // earliest.
    if (n < 13)
        return false;
    qsizetype i = 13;
    const std::uint8_t screenFlags = byte(10);
    // The top bit announces a global colour table of three bytes per entry, with the low three
    // bits giving its size. Flags of 0xF7 mean 3 * 256 = 768 bytes, so the first block is at 781.
    if (screenFlags & 0x80)
        i += 3 * (qsizetype(1) << ((screenFlags & 0x07) + 1));
    // Each sub-block is a length byte and that many bytes, and a length of zero ends the chain.
    // The index may jump past the end of the data; the loop condition then stops it before another
    // read, and the file counts as truncated.
    const auto skipSubBlocks = [&]() {
        while (i < n) {
            const std::uint8_t length = byte(i++);
            if (length == 0)
                return true;
            i += length;
        }
        return false;
    };
    while (i < n) {
        const std::uint8_t introducer = byte(i++);
        // Anything after the trailer is ignored.
        if (introducer == 0x3B)
            return true;
        if (introducer == 0x21) {
            if (i >= n)
                return false;
            ++i; // label
            if (!skipSubBlocks())
                return false;
        } else if (introducer == 0x2C) {
            // The descriptor has nine bytes after its introducer: four 16-bit values for position
            // and size, then the flags at offset 8. This test makes that read possible.
            if (i + 9 > n)
                return false;
            const std::uint8_t imageFlags = byte(i + 8);
            i += 9;
            // A local colour table, sized by the same rule as the global one.
            if (imageFlags & 0x80)
                i += 3 * (qsizetype(1) << ((imageFlags & 0x07) + 1));
            if (i >= n)
                return false;
            ++i; // LZW minimum code size
            if (!skipSubBlocks())
                return false;
        } else {
            // An unknown introducer gives no length to skip by, so the walk cannot go on.
            return false;
        }
    }
    return false;
}

struct ImageFormat {
    const char *readerName;
    const char *extension;
};

// Formats with a signature of their own: random bytes cannot pass as one of these the way they
// can as TGA or WBMP. HEIC has no decoder here, so such a file is kept as a file item.
constexpr ImageFormat acceptedFormats[] = {
    {"png", "png"},
    {"jpeg", "jpg"},
    {"gif", "gif"},
    {"bmp", "bmp"},
    {"webp", "webp"},
    {"tiff", "tiff"},
    {"ico", "ico"},
};

} // namespace

// Returns the extension to store an image under, judged by its bytes alone, or nothing if it is
// not an accepted and complete image. The cheap questions about format and dimensions come before
// any full decode.
std::optional<QString> imageFileExtension(const QByteArray &bytes)
{
    // QBuffer needs a pointer to a byte array it could change. The copy shares its data with the
    // argument, so this costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The limit is in megabytes and makes the reader refuse an image that would need more memory
    // to decode.
    reader.setAllocationLimit(256);
    const QByteArray format = reader.format();
    if (format.isEmpty() || reader.imageCount() == 0)
        return std::nullopt;
    const ImageFormat *match = nullptr;
    for (const ImageFormat &candidate : acceptedFormats) {
        if (format == candidate.readerName)
            match = &candidate;
    }
    if (!match)
        return std::nullopt;
    const QSize size = reader.size();
    // Widened before multiplying: 100,000 by 100,000 pixels is 10,000,000,000, more than a 32-bit
    // int can hold.
    if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > pocket::maxImagePixels)
        return std::nullopt;

    // The reader hands back a partly grey image for a truncated PNG, JPEG or GIF, so those are
    // checked by their structure; the other formats must decode whole.
    bool complete = false;
    if (format == "png")
        complete = pngReachesEndChunk(bytes);
    else if (format == "jpeg")
        complete = jpegReachesEndMarker(bytes);
    else if (format == "gif")
        complete = gifReachesTrailer(bytes);
    else
        complete = !reader.read().isNull();
    if (!complete)
        return std::nullopt;
    return safeFileExtension(QString::fromLatin1(match->extension));
}

namespace {

// Counts the bytes the text takes in UTF-8 without converting it. For example, "a", "é" and "€"
// take 1, 2 and 3 bytes, 6 in all, and a surrogate pair takes 4. An item's byteCount is compared
// with this result.
qint64 utf8Length(QStringView text)
{
    qint64 length = 0;
    const qsizetype n = text.size();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (i % plainBlock == 0 && i + plainBlock <= n && isAsciiBlock(units + i)) {
            length += plainBlock;
            i += plainBlock - 1;
            continue;
        }
        const char16_t u = units[i];
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            length += 4;
            ++i;
        } else {
            length += 3; // a lone surrogate is written as U+FFFD
        }
    }
    return length;
}

} // namespace

namespace {

// The checks of one item on its own; the list adds the count, unique ids and the total.
bool pocketItemIsValid(const PocketItem &item)
{
    // A title must already be what pocketTitle makes of it, so one that would still be altered is
    // refused.
    if (item.title.isEmpty() || hasMoreCharactersThan(item.title, pocket::maxTitleCharacters)
        || item.title != pocketTitle(item.title))
        return false;
    if (!std::isfinite(item.createdAt))
        return false;
    // For images and files only this range is checked here; the copy on disk is not opened.
    if (item.byteCount < 0 || item.byteCount > pocket::maxItemBytes)
        return false;
    switch (item.kind) {
    case PocketKind::text:
        // The count must agree exactly with the text, because the list total is added up from
        // byteCount and not from the texts.
        return item.text && !item.fileName && validatedNoteText(*item.text) && item.byteCount == utf8Length(*item.text);
    case PocketKind::link: {
        if (!item.text || item.fileName)
            return false;
        const auto normal = normalizedLink(*item.text);
        return normal && *normal == *item.text && item.byteCount == utf8Length(*item.text);
    }
    case PocketKind::image:
    case PocketKind::file:
        return !item.text && hasValidStoredName(item);
    }
    // Reached only when kind holds a value outside the enumeration.
    return false;
}

} // namespace

// Checks a whole list, reusing earlier work: an item equal to one in valid skips its own checks.
// The caller must therefore pass in valid only items that have passed before. Count, ids and total
// are checked afresh for every item either way.
bool pocketItemsAreValid(const QList<PocketItem> &items, const QList<PocketItem> &valid)
{
    if (items.size() > pocket::maxItems)
        return false;
    QSet<QUuid> ids;
    // Runs as a separate pass so that a repeated id is found before any text is read.
    for (const PocketItem &item : items) {
        if (ids.contains(item.id))
            return false;
        ids.insert(item.id);
    }
    QHash<QUuid, const PocketItem *> known;
    // The pointers lead into valid, which must stay unchanged while known is in use. If an id
    // occurs twice there, the later item replaces the earlier.
    for (const PocketItem &item : valid)
        known.insert(item.id, &item);
    qint64 total = 0;
    for (const PocketItem &item : items) {
        // Equal to an item that passed: its own checks would pass again. Texts shared with it
        // compare without being read.
        const auto same = known.constFind(item.id);
        if (!(same != known.cend() && **same == item) && !pocketItemIsValid(item))
            return false;
        total += item.byteCount;
        // Tested after every addition, with each count already held to the limit for one item, so
        // the sum cannot run far past the total limit.
        if (total > pocket::maxTotalBytes)
            return false;
    }
    return true;
}

// Writes the list as it stands, without checking the items or the final size. decodePocketIndex
// refuses invalid items and oversized bytes, so a caller must hold to those rules before storing
// the result.
QByteArray encodePocketIndex(const QList<PocketItem> &items)
{
    // Written directly rather than through a CBOR tree, which would convert every note twice.
    // Keys in sorted order: "items" before "version"; "byteCount", "createdAt", "fileName",
    // "id", "kind", "text", "title".
    qsizetype estimate = 32;
    for (const PocketItem &item : items)
        estimate += 200 + item.title.size() + (item.text ? item.text->size() : 0);
    QByteArray out;
    out.reserve(estimate);
    out += "{\"items\":[";
    bool first = true;
    for (const PocketItem &item : items) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"byteCount\":";
        out += QByteArray::number(item.byteCount);
        out += ",\"createdAt\":";
        platform::appendJsonNumber(out, item.createdAt);
        // An absent name or text leaves its key out altogether, which optionalString reads back as
        // no value.
        if (item.fileName) {
            out += ",\"fileName\":";
            platform::appendJsonString(out, *item.fileName);
        }
        out += ",\"id\":";
        platform::appendJsonString(out, platform::uuidText(item.id));
        out += ",\"kind\":";
        platform::appendJsonString(out, pocketKindRawValue(item.kind));
        if (item.text) {
            out += ",\"text\":";
            platform::appendJsonString(out, *item.text);
        }
        out += ",\"title\":";
        platform::appendJsonString(out, item.title);
        out += '}';
    }
    out += "],\"version\":1}";
    return out;
}

namespace {

// Absent and null read alike; any other type fails.
bool optionalString(const QCborMap &object, const QString &key, std::optional<QString> &out)
{
    const QCborValue value = object.value(key);
    // Leaves out untouched, so the caller must start it empty for absence to be kept.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

// Reads an index all or nothing: one bad element refuses the whole list, so a damaged index is not
// mistaken for a shorter one. An empty items array is valid and gives an empty list, which differs
// from no result.
std::optional<QList<PocketItem>> decodePocketIndex(const QByteArray &bytes)
{
    // Checked before parsing, so that oversized input costs no parsing work.
    if (bytes.size() > pocket::maxIndexBytes)
        return std::nullopt;
    const auto parsed = platform::parseJson(bytes);
    if (!parsed || !parsed->isMap())
        return std::nullopt;
    const QCborMap envelope = parsed->toMap();
    const auto version = platform::jsonInteger(envelope, u"version"_s);
    const QCborValue itemsValue = envelope.value(u"items"_s);
    if (!version || !itemsValue.isArray())
        return std::nullopt;
    QList<PocketItem> items;
    for (const QCborValue &element : itemsValue.toArray()) {
        if (!element.isMap())
            return std::nullopt;
        const QCborMap object = element.toMap();
        const auto idText = platform::jsonString(object, u"id"_s);
        const auto kindText = platform::jsonString(object, u"kind"_s);
        const auto title = platform::jsonString(object, u"title"_s);
        const auto createdAt = platform::jsonNumber(object, u"createdAt"_s);
        const auto byteCount = platform::jsonInteger(object, u"byteCount"_s);
        if (!idText || !kindText || !title || !createdAt || !byteCount)
            return std::nullopt;
        const auto id = platform::parseUuid(*idText);
        const auto kind = pocketKindFromRawValue(*kindText);
        if (!id || !kind)
            return std::nullopt;
        // The fields are filled by position, so the order must follow the declaration of
        // PocketItem. Text and file name start empty for optionalString to fill.
        PocketItem item {*id, *kind, *title, *createdAt, std::nullopt, std::nullopt, *byteCount};
        if (!optionalString(object, u"text"_s, item.text) || !optionalString(object, u"fileName"_s, item.fileName))
            return std::nullopt;
        items.append(std::move(item));
    }
    // No known items are passed, so each one goes through its full checks. This is also where a
    // text item without text, or a file item without a name, is refused.
    if (*version != 1 || !pocketItemsAreValid(items))
        return std::nullopt;
    return items;
}

} // namespace plenk
