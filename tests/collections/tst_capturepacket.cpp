/*
 * Checks how CapturePacket reads a JSON capture file, writes it back and picks a title for it.
 * Small helpers build a valid note or image as a map, change members and serialise the result, and
 * each table row pairs such bytes with the error they must give. Accepted rows also go through
 * encode and a second decode. The title rows fill a packet by hand instead, so they test the title
 * apart from the parsing rules.
 */
#include "collections/CapturePacket.h"

#include <QCborMap>
#include <QTest>

#include "platform/StrictJson.h"

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

const QString idText = u"0E6F2A0C-8A71-4B0B-9C3E-2C9A55F1D001"_s;

// A valid note capture as a JSON object; each row changes one thing.
QCborMap noteObject()
{
    return QCborMap {{u"format"_s, u"plenk.capture"_s}, {u"version"_s, 1}, {u"id"_s, idText},
        {u"createdAtMilliseconds"_s, qint64(1700000000000)}, {u"kind"_s, u"note"_s}, {u"text"_s, u"Milk"_s}};
}

// Turns the note into an image. The text has to go, because an image with text is refused as
// invalidPayload. The default nine bytes encode to the twelve characters UE5HIGJ5dGVz, which need
// no padding.
QCborMap imageObject(const QByteArray &payload = "PNG bytes", const QString &fileName = u"Photo 1.heic"_s)
{
    QCborMap object = noteObject();
    object.remove(u"text"_s);
    object.insert(u"kind"_s, u"image"_s);
    object.insert(u"fileName"_s, fileName);
    object.insert(u"payload"_s, QString::fromLatin1(payload.toBase64()));
    return object;
}

// Changes its own copy of the map, so calls can be nested and the note they start from stays as it
// was. QCborValue() is undefined and removes the key, while QCborValue(nullptr) is a JSON null and
// is inserted.
QCborMap with(QCborMap object, const QString &key, const QCborValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

QByteArray json(const QCborMap &object)
{
    return platform::toJson(object);
}

} // namespace

class TestCapturePacket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error"); // -1: accepted
        const int ok = -1;
        const auto invalidPacket = int(CaptureError::invalidPacket);
        const auto unsupported = int(CaptureError::unsupportedVersion);
        const auto invalidText = int(CaptureError::invalidText);
        const auto invalidLink = int(CaptureError::invalidLink);
        const auto invalidPayload = int(CaptureError::invalidPayload);
        const QCborMap note = noteObject();
        // Still carries the text Milk, which is no web address, so every link row has to set its
        // own text.
        const QCborMap link = with(note, u"kind"_s, u"link"_s);
        QTest::newRow("note") << json(note) << ok;
        QTest::newRow("extra key, lower-case id")
            << json(with(with(note, u"source"_s, u"x"_s), u"id"_s, idText.toLower())) << ok;
        // An empty file reports the size error, not invalidPacket.
        QTest::newRow("empty file") << QByteArray() << int(CaptureError::tooLarge);
        // Spaces after the object are legal JSON whitespace, so the file can grow to exactly
        // maxFileBytes and still decode. One more space then fails on size alone.
        QByteArray padded = json(note);
        padded += QByteArray(capture::maxFileBytes - padded.size(), ' ');
        QTest::newRow("15 MiB") << padded << ok;
        QTest::newRow("15 MiB and 1 byte") << padded + ' ' << int(CaptureError::tooLarge);
        QTest::newRow("array") << QByteArray("[1]") << invalidPacket;
        QTest::newRow("no kind") << json(with(note, u"kind"_s, QCborValue())) << invalidPacket;
        QTest::newRow("kind video") << json(with(note, u"kind"_s, u"video"_s)) << invalidPacket;
        QTest::newRow("version as text") << json(with(note, u"version"_s, u"1"_s)) << invalidPacket;
        QTest::newRow("id not a UUID") << json(with(note, u"id"_s, u"capture-1"_s)) << invalidPacket;
        // These are the characters of the default payload with a line feed after the first four. A
        // lenient Base64 decoder would skip the break and accept them.
        QTest::newRow("Base64 with a line break")
            << json(with(imageObject(), u"payload"_s, u"UE5H\nIGJ5dGVz"_s)) << invalidPacket;
        // Fourteen characters leave the last group of four two short, so strict Base64 needs == at
        // the end.
        QTest::newRow("Base64 without padding")
            << json(with(imageObject(), u"payload"_s, u"UE5HIGJ5dGVzcw"_s)) << invalidPacket;
        // Two things are wrong here, and unsupportedVersion must win: the format is judged before
        // the missing text.
        QTest::newRow("format with a capital P, no text")
            << json(with(with(note, u"format"_s, u"Plenk.capture"_s), u"text"_s, QCborValue())) << unsupported;
        QTest::newRow("version 2") << json(with(note, u"version"_s, 2)) << unsupported;
        QTest::newRow("version 0") << json(with(note, u"version"_s, 0)) << unsupported;
        QTest::newRow("created -1") << json(with(note, u"createdAtMilliseconds"_s, -1)) << invalidPacket;
        QTest::newRow("created 0") << json(with(note, u"createdAtMilliseconds"_s, 0)) << ok;
        // The range includes both ends: 0 and the limit itself decode, -1 and the limit plus one
        // do not.
        QTest::newRow("created at the limit")
            << json(with(note, u"createdAtMilliseconds"_s, qint64(capture::maxCreatedAtMilliseconds))) << ok;
        QTest::newRow("created past the limit")
            << json(with(note, u"createdAtMilliseconds"_s, qint64(capture::maxCreatedAtMilliseconds + 1)))
            << invalidPacket;
        QTest::newRow("note of spaces") << json(with(note, u"text"_s, u"   "_s)) << invalidText;
        QTest::newRow("note with tabs and breaks") << json(with(note, u"text"_s, u"a\tb\nc\r\n"_s)) << ok;
        QTest::newRow("note with BEL") << json(with(note, u"text"_s, u"a\u0007"_s)) << invalidText;
        QTest::newRow("note with ZWSP") << json(with(note, u"text"_s, u"a\u200Bb"_s)) << invalidText;
        QTest::newRow("note with fileName") << json(with(note, u"fileName"_s, u"a.txt"_s)) << invalidText;
        QTest::newRow("null fileName") << json(with(note, u"fileName"_s, QCborValue(nullptr))) << ok;
        // 99,999 letters and one space make 100,000, and with two spaces 100,001. If trailing
        // spaces were trimmed before counting, the second row would pass.
        QTest::newRow("note of 100,000") << json(with(note, u"text"_s, QString(QString(99999, u'x') + u' '))) << ok;
        QTest::newRow("note of 100,001") << json(with(note, u"text"_s, QString(QString(99999, u'x') + u"  "_s)))
                                         << invalidText;
        QTest::newRow("link") << json(with(link, u"text"_s, u"HTTPS://Example.com/A%20b"_s)) << ok;
        // The address is not trimmed before it is checked, so a single line feed at the end is
        // enough to refuse it.
        QTest::newRow("link with a trailing line feed")
            << json(with(link, u"text"_s, u"https://h.example\n"_s)) << invalidLink;
        QTest::newRow("link with a space") << json(with(link, u"text"_s, u"https://h.example/a b"_s)) << invalidLink;
        QTest::newRow("ftp") << json(with(link, u"text"_s, u"ftp://h.example/"_s)) << invalidLink;
        QTest::newRow("mailto") << json(with(link, u"text"_s, u"mailto:a@h.example"_s)) << invalidLink;
        QTest::newRow("no host") << json(with(link, u"text"_s, u"https:///path"_s)) << invalidLink;
        QTest::newRow("user") << json(with(link, u"text"_s, u"https://me@h.example/"_s)) << invalidLink;
        QTest::newRow("image") << json(imageObject()) << ok;
        QTest::newRow("image, payload not an image") << json(imageObject("not an image at all")) << ok;
        // At 10 MiB, 10,485,760 bytes encode to 13,981,016 characters, which fits in a 15 MiB
        // file. One byte more encodes to the same number of characters and differs only in its
        // padding, so the limit has to be applied to the decoded bytes.
        QTest::newRow("payload of 10 MiB") << json(imageObject(QByteArray(capture::maxPayloadBytes, 'p'))) << ok;
        QTest::newRow("payload over 10 MiB")
            << json(imageObject(QByteArray(capture::maxPayloadBytes + 1, 'p'))) << invalidPayload;
        QTest::newRow("empty payload") << json(with(imageObject(), u"payload"_s, u""_s)) << invalidPayload;
        QTest::newRow("no fileName") << json(with(imageObject(), u"fileName"_s, QCborValue())) << invalidPayload;
        QTest::newRow("hidden fileName") << json(imageObject("x", u".secret"_s)) << invalidPayload;
        QTest::newRow("slash") << json(imageObject("x", u"a/b"_s)) << invalidPayload;
        QTest::newRow("colon") << json(imageObject("x", u"a:b"_s)) << invalidPayload;
        QTest::newRow("tab") << json(imageObject("x", u"a\tb"_s)) << invalidPayload;
        QTest::newRow("180 characters") << json(imageObject("x", QString(180, u'n'))) << ok;
        QTest::newRow("181 characters") << json(imageObject("x", QString(181, u'n'))) << invalidPayload;
        QTest::newRow("image with text") << json(with(imageObject(), u"text"_s, u"t"_s)) << invalidPayload;
    }

    // Accepted rows must also survive a round trip: the packet is encoded, decoded again and
    // compared with the first result. Refused rows must give the exact error, not just any
    // failure.
    void decodeTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        const auto packet = CapturePacket::decode(bytes);
        if (error < 0) {
            // The conditional asks for the error only when decoding failed, since a successful
            // result holds none.
            QVERIFY2(packet, packet ? "" : qPrintable(captureErrorSentence(packet.error())));
            QCOMPARE(CapturePacket::decode(packet->encode()).value(), *packet);
        } else {
            QVERIFY(!packet);
            QCOMPARE(packet.error(), CaptureError(error));
        }
    }

    // Decoding accepts an upper-case scheme but must not normalise the address: the stored text
    // equals the input letter for letter.
    void linkKeepsItsLetters()
    {
        const auto packet = CapturePacket::decode(
            json(with(with(noteObject(), u"kind"_s, u"link"_s), u"text"_s, u"HTTP://H.example/A"_s)));
        QCOMPARE(packet.value().text, std::optional(u"HTTP://H.example/A"_s));
        QCOMPARE(packet->id, QUuid::fromString(idText));
    }

    void titleTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName"); // empty: absent
        QTest::addColumn<QString>("title");
        QTest::newRow("first non-empty line") << u"\n\nShopping list\nmilk"_s << QString() << u"Shopping list"_s;
        // If only the line feed split the text, the first line would be a lone carriage return and
        // would become the title.
        QTest::newRow("CRLF is one break") << u"\r\n\r\nA\r\nB"_s << QString() << u"A"_s;
        // U+2028 and U+0085 count as line breaks too, so no line is left and the fallback title is
        // used.
        QTest::newRow("only breaks") << u"\n\u2028\r\n\u0085"_s << QString() << u"A little capture"_s;
        QTest::newRow("a line of spaces counts") << u"   \nB"_s << QString() << u"   "_s;
        QTest::newRow("file name as it is") << QString() << u"Photo 1.heic"_s << u"Photo 1.heic"_s;
        QTest::newRow("cut at 80") << QString(120, u'h') << QString() << QString(80, u'h');
        QTest::newRow("nothing") << QString() << QString() << u"A little capture"_s;
    }

    void titleTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        CapturePacket packet;
        // A null QString leaves the text absent, which is how the file name row gets its title
        // from fileName.
        if (!text.isNull())
            packet.text = text;
        if (!fileName.isEmpty())
            packet.fileName = fileName;
        QCOMPARE(packet.title(), title);
    }
};

QTEST_GUILESS_MAIN(TestCapturePacket)
#include "tst_capturepacket.moc"
