/*
 * Checks the functions that normalise links, judge note text, file names and images, validate item
 * lists, and encode and decode the index, without touching any storage folder. Helpers build small
 * valid items and image bytes, and the tables then mostly change one property at a time, so that a
 * refusal can be traced to that property. Boundary rows come in pairs, the last accepted value
 * beside the first refused one.
 */
#include "collections/PocketItem.h"
#include "collections/UrlParts.h"
#include "platform/StrictJson.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

// QTest columns travel through QVariant, so the optional type must be known to the meta-type
// system before a table uses it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Computes the checksum bit by bit, starting from all ones and inverting the result, as PNG chunks
// require. A table would be faster but is not needed for such short data.
quint32 crc32(QByteArrayView data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast to quint8 stops sign extension: where char is signed, 0x89 would otherwise also
        // set the upper 24 bits.
        crc ^= quint8(c);
        // The mask replaces a branch: with the low bit set, 0u - 1u is all ones and the constant
        // is mixed in; with it clear, the mask is 0 and only the shift remains.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the highest byte first whatever the machine's byte order: 8000 is 0x1F40 and becomes 00
// 00 1F 40.
void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers the type and the data. An empty
// chunk such as IEND therefore has length 0 and a checksum over its four letters. The type must
// have at least four characters, as exactly four are read.
void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBigEndian(out, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    appendBigEndian(out, crc32(body));
}

// A PNG whose header states the size; the pixel data is never decoded by the check.
QByteArray pngWithHeaderSize(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    // The length is passed because the literal holds zero bytes; without it QByteArray would stop
    // at the first one and keep two bytes of five. With width and height the header is then 4 + 4
    // + 5 = 13 bytes, the size IHDR must have.
    header += QByteArray("\x08\x02\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    appendChunk(png, "IEND", {});
    return png;
}

// A complete GIF of 43 bytes. The count is needed because of the zero bytes inside, and the last
// byte is the closing semicolon that the truncation row cuts off.
const QByteArray tinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

// A fixed id with letters among its digits, so its upper-case and lower-case spellings differ; the
// stored-name and index tests depend on that.
const QUuid itemId = QUuid::fromString(u"0E6F2A0C-8A71-4B0B-9C3E-2C9A55F1D001"_s);

// A note that passes validation: byteCount is the UTF-8 length of the text, not its QString
// length, so an emoji counts as 4. The default id is made anew at each call, so notes in one list
// do not collide unless a test passes the same id.
PocketItem note(const QString &text, QUuid id = QUuid::createUuid())
{
    return {id, PocketKind::text, u"Note"_s, 10.5, text, std::nullopt, text.toUtf8().size()};
}

// Builds a valid file item whose stored name is its own lower-case id plus an extension. No file
// is written; the size is merely a number, so lists of hundreds of megabytes cost nothing.
PocketItem fileItem(qint64 bytes, QUuid id = QUuid::createUuid())
{
    return {id, PocketKind::file, u"Report.pdf"_s, 10, std::nullopt,
        id.toString(QUuid::WithoutBraces).toLower() + u".pdf"_s, bytes};
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot it
// is named after, which then runs once for each row.
class TestPocketItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizedLinkTable_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("trimmed") << u"  https://example.com/a \n"_s << u"https://example.com/a"_s;
        QTest::newRow("scheme and host lower, path kept")
            << u"HTTPS://EXAMPLE.com/Path?Q=A#Frag"_s << u"https://example.com/Path?Q=A#Frag"_s;
        QTest::newRow("encoded space") << u"http://h.example/a%20b"_s << u"http://h.example/a%20b"_s;
        // The host is put in lower case but stays in Unicode; it is not turned into its xn-- form.
        QTest::newRow("non-ASCII kept") << u"https://BÜCHER.example/straße"_s << u"https://bücher.example/straße"_s;
        QTest::newRow("port 65535") << u"http://h.example:65535/"_s << u"http://h.example:65535/"_s;
        // The port is rewritten as a plain number, yet kept even when it is the scheme's default.
        QTest::newRow("port leading zero") << u"http://h.example:080/"_s << u"http://h.example:80/"_s;
        QTest::newRow("IPv6 literal") << u"http://[::1]:8080/x"_s << u"http://[::1]:8080/x"_s;
        // No slash is added to a link that has no path.
        QTest::newRow("no path") << u"http://h.example"_s << u"http://h.example"_s;
        QTest::newRow("inner space") << u"http://h.example/a b"_s << QString();
        QTest::newRow("tab") << u"http://h.example/a\tb"_s << QString();
        QTest::newRow("backslash") << u"http://h.example\\a"_s << QString();
        // Escapes are judged by what they decode to, so %5C is refused like a raw backslash. A
        // space is different: refused raw, accepted as %20.
        QTest::newRow("encoded backslash") << u"http://h.example/%5C"_s << QString();
        QTest::newRow("encoded NUL") << u"http://h.example/%00"_s << QString();
        QTest::newRow("malformed escape") << u"http://h.example/%zz"_s << QString();
        QTest::newRow("escape cut short") << u"http://h.example/%4"_s << QString();
        // %FF is a well-formed escape, but the byte 0xFF cannot occur in UTF-8.
        QTest::newRow("encoded invalid UTF-8") << u"http://h.example/%FF"_s << QString();
        QTest::newRow("ftp") << u"ftp://h.example/"_s << QString();
        QTest::newRow("mailto") << u"mailto:a@h.example"_s << QString();
        QTest::newRow("no scheme") << u"h.example/path"_s << QString();
        QTest::newRow("user") << u"http://me@h.example/"_s << QString();
        // An @ before the host is refused even with nothing in front of it. Inside a path it is
        // allowed, as the generated links below show.
        QTest::newRow("empty user") << u"http://@h.example/"_s << QString();
        QTest::newRow("user and password") << u"http://a:b@h.example/"_s << QString();
        QTest::newRow("port 0") << u"http://h.example:0/"_s << QString();
        QTest::newRow("port 65536") << u"http://h.example:65536/"_s << QString();
        QTest::newRow("empty port") << u"http://h.example:/"_s << QString();
        QTest::newRow("port letters") << u"http://h.example:8a/"_s << QString();
        QTest::newRow("no host") << u"http:///path"_s << QString();
        // The scheme alone is not enough; the two slashes that introduce a host are required.
        QTest::newRow("no authority") << u"http:h.example"_s << QString();
        QTest::newRow("percent in host") << u"http://h%41.example/"_s << QString();
        QTest::newRow("soft hyphen") << u"http://h.example/\u00ADx"_s << QString();
        QTest::newRow("empty") << u"   "_s << QString();
        const QString base = u"https://h.example/"_s;
        // The base is 18 characters long, so 8174 letters bring the link to exactly 8192.
        QTest::newRow("8192 characters") << base + QString(8192 - base.size(), u'a')
                                         << base + QString(8192 - base.size(), u'a');
        QTest::newRow("8193 characters") << base + QString(8193 - base.size(), u'a') << QString();
        // The limit counts characters: e + combining accent is one.
        const QString accents = QString(u"e\u0301"_s).repeated(8192 - base.size());
        // 18 + 8174 * 2 = 16,366 UTF-16 units, but 8192 characters. The expected value equals the
        // input, so the pairs must not be composed into single letters either.
        QTest::newRow("8192 characters of two units") << base + accents << base + accents;
    }

    void normalizedLinkTable()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto result = normalizedLink(input);
        // An empty expectation marks a refusal, which is possible because no accepted link is
        // empty. For accepted rows the result is passed through the function again and must come
        // back unchanged.
        if (expected.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(result.error(), PocketFailure(PocketError::invalidLink));
        } else {
            QVERIFY(result);
            QCOMPARE(*result, expected);
            QCOMPARE(normalizedLink(*result).value_or(QString()), *result);
        }
    }

    // Combines 3 schemes, 7 hosts, 3 ports and 8 tails into 504 links that must all be accepted. A
    // second pass must change nothing, otherwise one link could be stored in two forms.
    void normalizedLinkIsIdempotentOverGeneratedLinks()
    {
        const QStringList schemes {u"http"_s, u"HTTPS"_s, u"hTTp"_s};
        // Some of these hosts have awkward lower-case forms: İ can become two code points, and Σ
        // has a separate form at the end of a word. Both could make a second pass differ from the
        // first.
        const QStringList hosts {u"Example.COM"_s, u"[::FFFF:1.2.3.4]"_s, u"ÄÖ.example"_s, u"İstanbul.example"_s,
            u"ΣΊΣΥΦΟΣ.example"_s, u"xn--bcher-kva.example"_s, u"a"_s};
        const QStringList ports {QString(), u":1"_s, u":00443"_s};
        const QStringList tails {
            QString(), u"/"_s, u"/A/b%20c?x=Y&z#Frag"_s, u"?q"_s, u"#f"_s, u"/é/%C3%A9"_s, u"/a:b@c"_s, u"/😀"_s};
        for (const QString &scheme : schemes) {
            for (const QString &host : hosts) {
                for (const QString &port : ports) {
                    for (const QString &tail : tails) {
                        const QString link = scheme + u"://"_s + host + port + tail;
                        const auto once = normalizedLink(link);
                        QVERIFY2(once, qPrintable(link));
                        const auto twice = normalizedLink(*once);
                        QVERIFY2(twice && *twice == *once, qPrintable(link));
                        // Checked first because the next line dereferences the result; a failed
                        // QCOMPARE leaves the test. Splitting and joining must together lose
                        // nothing, not even an empty or missing part.
                        QCOMPARE(splitUrl(*once).has_value(), true);
                        QCOMPARE(joinUrl(*splitUrl(*once)), *once);
                    }
                }
            }
        }
    }

    // An unacceptable extension is replaced as a whole, not repaired: "a-b" gives "bin", not "ab".
    // Accepted ones are ASCII letters and digits, at most 32, returned in lower case.
    void safeFileExtensionTable_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("capitals") << u"PNG"_s << u"png"_s;
        QTest::newRow("digits") << u"mp4"_s << u"mp4"_s;
        QTest::newRow("empty") << QString() << u"bin"_s;
        QTest::newRow("point") << u"tar.gz"_s << u"bin"_s;
        QTest::newRow("hyphen") << u"a-b"_s << u"bin"_s;
        QTest::newRow("accent") << u"pdé"_s << u"bin"_s;
        QTest::newRow("32 letters") << QString(32, u'a') << QString(32, u'a');
        QTest::newRow("33 letters") << QString(33, u'a') << u"bin"_s;
    }

    void safeFileExtensionTable()
    {
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(safeFileExtension(extension), expected);
    }

    void hasValidStoredNameTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<QString>>("fileName");
        QTest::addColumn<bool>("valid");
        const QString lower = itemId.toString(QUuid::WithoutBraces).toLower();
        const auto file = int(PocketKind::file);
        // QTest compares the type of each streamed value with the type of its column, so a plain
        // QString has to be wrapped in an optional first.
        const auto name = [](const QString &text) { return std::optional<QString>(text); };
        QTest::newRow("file") << file << name(lower + u".png"_s) << true;
        QTest::newRow("image") << int(PocketKind::image) << name(lower + u".jpg"_s) << true;
        QTest::newRow("32-letter extension") << file << name(lower + u"."_s + QString(32, u'x')) << true;
        QTest::newRow("33-letter extension") << file << name(lower + u"."_s + QString(33, u'x')) << false;
        // The name is well formed here; the kind alone makes it invalid, because a text item has
        // no stored file.
        QTest::newRow("text kind") << int(PocketKind::text) << name(lower + u".png"_s) << false;
        QTest::newRow("absent") << file << std::optional<QString>() << false;
        // Only the id is in upper case, so the extension cannot be the cause of the refusal.
        QTest::newRow("upper-case id") << file << name(lower.toUpper() + u".png"_s) << false;
        // toString gives lower case, so this name has the right form and fails solely because it
        // belongs to another id.
        QTest::newRow("other id") << file << name(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".png"_s)
                                  << false;
        QTest::newRow("no extension") << file << name(lower + u"."_s) << false;
        QTest::newRow("no point") << file << name(lower) << false;
        QTest::newRow("upper-case extension") << file << name(lower + u".PNG"_s) << false;
        QTest::newRow("point inside") << file << name(lower + u".tar.gz"_s) << false;
    }

    void hasValidStoredNameTable()
    {
        QFETCH(int, kind);
        QFETCH(std::optional<QString>, fileName);
        QFETCH(bool, valid);
        const PocketItem item {itemId, PocketKind(kind), u"t"_s, 0, std::nullopt, fileName, 0};
        QCOMPARE(hasValidStoredName(item), valid);
    }

    void validatedNoteTextTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error"); // -1: accepted
        const int ok = -1;
        // Accepted text comes back exactly as given, outer spaces included, unlike links, which
        // are trimmed.
        QTest::newRow("spaces kept") << u"  hello  "_s << ok;
        QTest::newRow("tab, LF, CR inside") << u"a\tb\nc\rd"_s << ok;
        QTest::newRow("only white space") << u" \n\t "_s << int(PocketError::invalidText);
        // The _s literal carries its length, so the NUL and the letter after it really reach the
        // function.
        QTest::newRow("NUL") << u"a\u0000b"_s << int(PocketError::invalidText);
        QTest::newRow("NEL") << u"a\u0085b"_s << int(PocketError::invalidText);
        QTest::newRow("zero width space") << u"a\u200Bb"_s << int(PocketError::invalidText);
        QTest::newRow("BOM") << u"\uFEFFab"_s << int(PocketError::invalidText);
        QTest::newRow("100,000 characters") << QString(100000, u'x') << ok;
        QTest::newRow("100,001 characters") << QString(100001, u'x') << int(PocketError::textTooLong);
        // An emoji takes two UTF-16 units, so this text has a size() of 200,000 and is still
        // accepted: the limit counts characters.
        QTest::newRow("100,000 emoji") << u"😀"_s.repeated(100000) << ok;
        QTest::newRow("100,001 emoji") << u"😀"_s.repeated(100001) << int(PocketError::textTooLong);
    }

    void validatedNoteTextTable()
    {
        QFETCH(QString, text);
        QFETCH(int, error);
        const auto result = validatedNoteText(text);
        if (error < 0) {
            QVERIFY(result);
            QCOMPARE(*result, text);
        } else {
            QVERIFY(!result);
            QCOMPARE(result.error(), PocketFailure(PocketError(error)));
        }
    }

    // The type is found from the bytes, with no file name given, and the result is the extension
    // to store, "jpg" for JPEG. Anything that is not a complete image of a known kind gives an
    // empty optional.
    void imageFileExtensionTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QString>>("expected");
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QByteArray png = encoded(image, "PNG");
        const QByteArray jpeg = encoded(image, "JPEG");
        QTest::newRow("PNG") << png << std::optional(u"png"_s);
        QTest::newRow("JPEG") << jpeg << std::optional(u"jpg"_s);
        QTest::newRow("GIF") << tinyGif << std::optional(u"gif"_s);
        QTest::newRow("BMP") << encoded(image, "BMP") << std::optional(u"bmp"_s);
        // 8000 * 5000 is 40,000,000 pixels and passes; one more column makes 40,005,000 and is
        // refused. The size is taken from the header, so no such image has to be built.
        QTest::newRow("8000 x 5000") << pngWithHeaderSize(8000, 5000) << std::optional(u"png"_s);
        QTest::newRow("8001 x 5000") << pngWithHeaderSize(8001, 5000) << std::optional<QString>();
        // The closing IEND chunk has 12 bytes, so cutting 6 leaves its length and half of its
        // type. This row and the next two keep an intact beginning, which shows that the signature
        // alone is not enough.
        QTest::newRow("truncated PNG") << png.first(png.size() - 6) << std::optional<QString>();
        // The two bytes removed are the end-of-image marker that closes a JPEG.
        QTest::newRow("truncated JPEG") << jpeg.first(jpeg.size() - 2) << std::optional<QString>();
        QTest::newRow("truncated GIF") << tinyGif.first(tinyGif.size() - 1) << std::optional<QString>();
        QTest::newRow("empty") << QByteArray() << std::optional<QString>();
        QByteArray random(4096, Qt::Uninitialized);
        // A fixed seed gives the same bytes in every run, so a failure can be repeated.
        QRandomGenerator generator(36);
        for (char &c : random)
            c = char(generator.bounded(256));
        QTest::newRow("random bytes") << random << std::optional<QString>();
        QTest::newRow("text") << QByteArray("hello, this is not an image\n") << std::optional<QString>();
    }

    void imageFileExtensionTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(imageFileExtension(bytes), expected);
    }

    void pocketItemsAreValidRefusals_data()
    {
        QTest::addColumn<QList<PocketItem>>("items");
        QTest::addColumn<bool>("valid");
        const PocketItem a = note(u"hello"_s);
        QTest::newRow("empty list") << QList<PocketItem>() << true;
        QTest::newRow("plain list") << QList {a, fileItem(5), note(u"x"_s)} << true;
        QList<PocketItem> hundred;
        for (int i = 0; i < 100; ++i)
            hundred.append(note(u"n"_s));
        QTest::newRow("100 items") << hundred << true;
        // The row above holds its own copy of the list, so growing it here does not change that
        // row. The link and the full list further down are reused in the same way.
        hundred.append(note(u"n"_s));
        QTest::newRow("101 items") << hundred << false;
        QTest::newRow("same id") << QList {a, note(u"other"_s, a.id)} << false;
        // Applies one change to a copy of the valid note and returns it as a list of one, so the
        // changed field is the sole reason for the outcome.
        const auto with = [&](auto change) {
            PocketItem item = a;
            change(item);
            return QList {item};
        };
        QTest::newRow("empty title") << with([](PocketItem &i) { i.title.clear(); }) << false;
        QTest::newRow("trailing space") << with([](PocketItem &i) { i.title = u"t "_s; }) << false;
        QTest::newRow("control in title") << with([](PocketItem &i) { i.title = u"a\u0007b"_s; }) << false;
        QTest::newRow("240-character title") << with([](PocketItem &i) { i.title = QString(240, u't'); }) << true;
        QTest::newRow("241-character title") << with([](PocketItem &i) { i.title = QString(241, u't'); }) << false;
        QTest::newRow("infinite date") << with([](PocketItem &i) { i.createdAt = qInf(); }) << false;
        // NaN needs its own row: every ordered comparison with it is false, so a range check
        // written as two refusals would let it through.
        QTest::newRow("NaN date") << with([](PocketItem &i) { i.createdAt = qQNaN(); }) << false;
        QTest::newRow("negative byteCount") << QList {fileItem(-1)} << false;
        QTest::newRow("byteCount 50 MB") << QList {fileItem(pocket::maxItemBytes)} << true;
        QTest::newRow("byteCount above 50 MB") << QList {fileItem(pocket::maxItemBytes + 1)} << false;
        QTest::newRow("text with fileName") << with([](PocketItem &i) { i.fileName = u"x.bin"_s; }) << false;
        QTest::newRow("text without text") << with([](PocketItem &i) { i.text.reset(); }) << false;
        QTest::newRow("text byteCount off") << with([](PocketItem &i) { i.byteCount += 1; }) << false;
        // note() counts the NUL as a byte, so byteCount is right and the character itself causes
        // the refusal.
        QTest::newRow("note with NUL") << QList {note(u"a\u0000"_s)} << false;
        PocketItem link {
            QUuid::createUuid(), PocketKind::link, u"h.example"_s, 0, u"http://h.example/"_s, std::nullopt, 17};
        QTest::newRow("normalised link") << QList {link} << true;
        // Still 17 bytes, so byteCount remains correct and only the upper-case scheme is wrong.
        link.text = u"HTTP://h.example/"_s;
        QTest::newRow("link not normalised") << QList {link} << false;
        PocketItem withText = fileItem(3);
        withText.text = u"abc"_s;
        QTest::newRow("file with text") << QList {withText} << false;
        // Five items of the largest size fill the total of 250 MB exactly. The sixth adds 0 bytes
        // and passes, then 1 byte and is refused, although every single item is within its own
        // limit.
        QList<PocketItem> full;
        for (int i = 0; i < 5; ++i)
            full.append(fileItem(pocket::maxItemBytes));
        full.append(fileItem(0));
        QTest::newRow("exactly 250 MB") << full << true;
        full.last().byteCount = 1;
        QTest::newRow("250 MB and 1 byte") << full << false;
    }

    void pocketItemsAreValidRefusals()
    {
        QFETCH(QList<PocketItem>, items);
        QFETCH(bool, valid);
        QCOMPARE(pocketItemsAreValid(items), valid);
    }

    // The second list names items that were accepted earlier. The rows show that it lifts none of
    // the rules for the list as a whole: unique ids, the number of items and the total size still
    // apply.
    void trustedItemsAreNotCheckedAgain_data()
    {
        QTest::addColumn<QList<PocketItem>>("items");
        QTest::addColumn<QList<PocketItem>>("trusted");
        QTest::addColumn<bool>("valid");
        const PocketItem a = note(u"hello"_s);
        PocketItem retitled = a;
        retitled.title = u"t "_s;
        QTest::newRow("trusted and a new item") << QList {a, note(u"new"_s)} << QList {a} << true;
        QTest::newRow("new item checked") << QList {a, note(u"a\u0000"_s)} << QList {a} << false;
        // The id matches but the title now ends in a space. The refusal shows that an equal id is
        // not enough to pass; the item's contents matter too.
        QTest::newRow("same id, changed") << QList {retitled} << QList {a} << false;
        QTest::newRow("same id twice") << QList {a, a} << QList {a} << false;
        QList<PocketItem> full;
        for (int i = 0; i < 5; ++i)
            full.append(fileItem(pocket::maxItemBytes));
        full.append(fileItem(1));
        QTest::newRow("250 MB and 1 byte") << full << full.first(5) << false;
        QList<PocketItem> many;
        for (int i = 0; i < 101; ++i)
            many.append(note(u"n"_s));
        // The first hundred are in the second list, yet they still count towards the limit of 100.
        QTest::newRow("101 items") << many << many.first(100) << false;
    }

    void trustedItemsAreNotCheckedAgain()
    {
        QFETCH(QList<PocketItem>, items);
        QFETCH(QList<PocketItem>, trusted);
        QFETCH(bool, valid);
        QCOMPARE(pocketItemsAreValid(items, trusted), valid);
    }

    void indexRoundTripsWithSortedKeys()
    {
        // The quotes, slash, emoji and newline have to survive escaping and reading back.
        const PocketItem text = note(u"a \"quoted\" / 😀 note\n"_s, itemId);
        const PocketItem file = fileItem(12);
        const QByteArray bytes = encodePocketIndex({text, file});
        const QString id = platform::uuidText(itemId);
        // Keys are sorted at both levels: "items" comes before "version", and "byteCount" is first
        // within an item. With no optional spaces, equal lists give equal bytes.
        QVERIFY(bytes.startsWith("{\"items\":[{\"byteCount\":"));
        QVERIFY(bytes.endsWith("],\"version\":1}"));
        QVERIFY(bytes.contains(QByteArray("\"id\":\"" + id.toUtf8() + "\",\"kind\":\"text\",\"text\":")));
        QVERIFY(!bytes.contains(QByteArray("\", \"")));
        const auto decoded = decodePocketIndex(bytes);
        QVERIFY(decoded);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(*decoded, (QList {text, file}));
    }

    void indexReaderRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        const QByteArray id = platform::uuidText(itemId).toUtf8();
        // The closing brace of the item is left out on purpose, so a row can add another key
        // before closing it.
        const QByteArray item = QByteArray("{\"id\":\"" + id
            + "\",\"kind\":\"text\",\"title\":\"T\",\"createdAt\":1.5,\"byteCount\":1,\"text\":\"x\"");
        QTest::newRow("plain") << QByteArray("{\"version\":1,\"items\":[" + item + "}]}") << true;
        // The inner QByteArray(item) makes a copy, because replace() changes the array it is
        // called on and later rows need the original.
        QTest::newRow("lower-case id, extra key, spaced") << QByteArray(
            " { \"version\" : 1 , \"extra\": [1], \"items\" : [" + QByteArray(item).replace(id, id.toLower()) + "} ] }")
                                                          << true;
        QTest::newRow("null fileName") << QByteArray("{\"version\":1,\"items\":[" + item + ",\"fileName\":null}]}")
                                       << true;
        QTest::newRow("version 2") << QByteArray("{\"version\":2,\"items\":[" + item + "}]}") << false;
        // The list is empty, so the version is the sole cause: 1.0 equals 1 as a number but is not
        // accepted as an integer.
        QTest::newRow("version 1.0") << QByteArray("{\"version\":1.0,\"items\":[]}") << false;
        // The search text runs on into the next key, so it hits the value of "kind" and not the
        // key "text".
        QTest::newRow("kind unknown") << QByteArray(
            "{\"version\":1,\"items\":[" + QByteArray(item).replace("text\",\"title", "note\",\"title") + "}]}")
                                      << false;
        QTest::newRow("missing title") << QByteArray(
            "{\"version\":1,\"items\":[" + QByteArray(item).replace("\"title\":\"T\",", "") + "}]}")
                                       << false;
        QTest::newRow("byteCount as string") << QByteArray(
            "{\"version\":1,\"items\":[" + QByteArray(item).replace("\"byteCount\":1", "\"byteCount\":\"1\"") + "}]}")
                                             << false;
        QTest::newRow("text of wrong type") << QByteArray(
            "{\"version\":1,\"items\":[" + QByteArray(item).replace("\"text\":\"x\"", "\"text\":1") + "}]}")
                                            << false;
        // The JSON and its types are correct, but the text "x" has one byte and not two. Decoding
        // therefore applies the item rules as well as the format.
        QTest::newRow("invalid item") << QByteArray(
            "{\"version\":1,\"items\":[" + QByteArray(item).replace("\"byteCount\":1", "\"byteCount\":2") + "}]}")
                                      << false;
        QTest::newRow("no items") << QByteArray("{\"version\":1}") << false;
        QTest::newRow("not JSON") << QByteArray("{") << false;
        // Valid JSON padded with trailing spaces to one byte over the limit, so nothing but the
        // size can cause the refusal.
        QByteArray huge = "{\"version\":1,\"items\":[]}";
        huge += QByteArray(pocket::maxIndexBytes + 1 - huge.size(), ' ');
        QTest::newRow("47,185,921 bytes") << huge << false;
    }

    void indexReaderRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QCOMPARE(decodePocketIndex(bytes).has_value(), readable);
    }

    void sentencesUseThePlainApostropheAndTheFileManager()
    {
        QCOMPARE(pocketErrorSentence(PocketError::unavailableCloudFile),
            u"Download this file in the file manager first, then add it to Pocket."_s);
        QCOMPARE(PocketFailure::platform(EIO).sentence(), pocketErrorSentence(PocketError::storageFailure));
        // Walks the enumeration by number, so notLoaded must stay the first value and
        // exportIntoPocket the last; a value added outside that range would not be visited. U+2019
        // is the curly apostrophe.
        for (int e = int(PocketError::notLoaded); e <= int(PocketError::exportIntoPocket); ++e)
            QVERIFY(!pocketErrorSentence(PocketError(e)).contains(u'\u2019'));
    }
};

QTEST_MAIN(TestPocketItem)
#include "tst_pocketitem.moc"
