/*
 * Tests how a capture packet becomes a Pocket item and how Pocket takes it in. The first half
 * calls makeCapturePocketItem directly and checks the stored file name, title, text, byte count
 * and preview, or the error for packets it refuses. The second half runs importCapture on a
 * PocketWorker in a temporary directory and compares index.json byte for byte before and after.
 * The packets share one id, so a second import meets the item of the first, and the content
 * decides between already there and conflict.
 */
#include "collections/CaptureItem.h"
#include "collections/PocketWorker.h"
#include "platform/StrictJson.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Fixed so that expected file names can be written out in full: the item's file carries this id in
// lower case.
const QUuid captureId = QUuid(u"0E6F2A0C-8A71-4B0B-9C3E-2C9A55F1D001"_s);

CapturePacket note(const QString &text, qint64 milliseconds = 1700000000123)
{
    return CapturePacket {u"plenk.capture"_s, 1, captureId, milliseconds, CaptureKind::note, text, {}, {}};
}

CapturePacket withPayload(CaptureKind kind, const QByteArray &payload, const QString &fileName)
{
    return CapturePacket {u"plenk.capture"_s, 1, captureId, 1700000000000, kind, {}, fileName, payload};
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG whose EXIF orientation says: rotate 90 degrees clockwise to show.
QByteArray jpegWithOrientation6(const QImage &image)
{
    QByteArray jpeg = encoded(image, "jpeg");
    // These literals contain zero bytes, so each is given its length; without it the text would
    // end at the first zero.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2); // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // orientation, short, 6
    tiff += QByteArray("\0\0\0\0", 4); // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length counts its own two bytes but not the marker: 32 bytes of body give 34,
    // stored high byte first.
    const int length = int(body.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += body;
    // The segment goes right behind the two-byte start marker, before anything else the encoder
    // wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QImage halves(int width, int height, QColor first, QColor second)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(first);
    for (int y = 0; y < height; ++y) {
        // Columns from width / 2 on take the second colour, so in an image 200 pixels wide the
        // change is between x = 99 and x = 100.
        for (int x = width / 2; x < width; ++x)
            image.setPixelColor(x, y, second);
    }
    return image;
}

// JPEG is lossy, so colours are compared per channel, with a difference of up to 39 allowed.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Pocket {
    QTemporaryDir temporary;
    QString root = QFileInfo(temporary.path()).canonicalFilePath() + u"/Pocket"_s;
    // Built from root, which is built from temporary, so the members have to stay in this order.
    // The worker is not loaded yet; the tests call load before they import.
    std::unique_ptr<PocketWorker> worker = fresh();

    std::unique_ptr<PocketWorker> fresh() const
    {
        return std::make_unique<PocketWorker>(
            root, std::make_shared<SystemPocketSecurityScope>(), std::make_shared<AtomicPocketIndexWriter>());
    }
    QByteArray index() const { return readAll(root + u"/index.json"_s); }
};

} // namespace

class TestCaptureItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void files_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        QTest::newRow("capital suffix") << u"Report.PDF"_s << u"pdf"_s;
        QTest::newRow("none") << u"README"_s << u"bin"_s;
        // A suffix that cannot be used is replaced as if there were none; the title still keeps
        // the name as given.
        QTest::newRow("unusable") << u"archive.t@r"_s << u"bin"_s;
        QTest::newRow("last point") << u"data.tar.gz"_s << u"gz"_s;
    }
    void files()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        const auto made = makeCapturePocketItem(withPayload(CaptureKind::file, "bytes", fileName));
        QVERIFY(made);
        QCOMPARE(made->item.fileName, u"0e6f2a0c-8a71-4b0b-9c3e-2c9a55f1d001."_s + extension);
        QCOMPARE(made->item.kind, PocketKind::file);
        QCOMPARE(made->item.title, fileName);
        QCOMPARE(made->item.byteCount, 5);
        QVERIFY(!made->item.text);
        QVERIFY(!made->preview);
    }

    void largeImagePreview()
    {
        // One bit per pixel keeps the twelve million pixels at about 1.5 MB in memory.
        QImage image(4000, 3000, QImage::Format_Mono);
        image.fill(1);
        const auto made = makeCapturePocketItem(withPayload(CaptureKind::image, encoded(image, "png"), u"Big.png"_s));
        QVERIFY(made);
        QVERIFY(made->item.fileName->endsWith(u".png"_s));
        QVERIFY(made->preview);
        const QImage preview = QImage::fromData(*made->preview, "png");
        // The longer side goes from 4000 to 640, a factor of 0.16, and 3000 times 0.16 is 480.
        QCOMPARE(preview.size(), QSize(640, 480));
    }

    void orientedJpegPreviewsUpright()
    {
        const QByteArray jpeg = jpegWithOrientation6(halves(200, 100, Qt::red, Qt::blue));
        const auto made = makeCapturePocketItem(withPayload(CaptureKind::image, jpeg, u"Photo.jpg"_s));
        QVERIFY(made);
        QVERIFY(made->item.fileName->endsWith(u".jpg"_s) || made->item.fileName->endsWith(u".jpeg"_s));
        const QImage preview = QImage::fromData(*made->preview, "png");
        // The sides are swapped and nothing is enlarged: an image smaller than the preview size
        // keeps its own.
        QCOMPARE(preview.size(), QSize(100, 200));
        // Turned clockwise: the left half (red) is now on top.
        QVERIFY(near(preview.pixelColor(50, 20), Qt::red));
        QVERIFY(near(preview.pixelColor(50, 180), Qt::blue));
    }

    void refusals_data()
    {
        QTest::addColumn<CapturePacket>("packet");
        QTest::addColumn<int>("error");
        QTest::newRow("not an image") << withPayload(CaptureKind::image, "not an image", u"x.png"_s)
                                      << int(CaptureError::invalidPayload);
        const QByteArray png = encoded(halves(20, 20, Qt::red, Qt::blue), "png");
        // The last 12 bytes of a PNG are its end chunk. The pixel data before it is complete, and
        // the image is refused all the same.
        QTest::newRow("truncated image") << withPayload(CaptureKind::image, png.left(png.size() - 12), u"x.png"_s)
                                         << int(CaptureError::invalidPayload);
        CapturePacket link = note(u"https://example.com/"_s + QString(9000, u'a'));
        link.kind = CaptureKind::link;
        QTest::newRow("9,000-character link") << link << int(CaptureError::invalidLink);
        QTest::newRow("invalid packet") << note(u"   "_s) << int(CaptureError::invalidText);
    }
    void refusals()
    {
        QFETCH(CapturePacket, packet);
        QFETCH(int, error);
        const auto made = makeCapturePocketItem(packet);
        QVERIFY(!made);
        QCOMPARE(made.error().captureError, CaptureError(error));
    }

    void noteAndLink()
    {
        const auto made = makeCapturePocketItem(note(u"\n\nShopping list\nmilk"_s, 1700000000123));
        QVERIFY(made);
        // The title is the first line with text in it, while the text keeps its leading blank
        // lines.
        QCOMPARE(made->item.title, u"Shopping list"_s);
        QCOMPARE(made->item.text, u"\n\nShopping list\nmilk"_s);
        QCOMPARE(made->item.kind, PocketKind::text);
        // Milliseconds kept as a fraction of a second.
        QCOMPARE(platform::referenceToUnix(made->item.createdAt), 1700000000.123);
        QVERIFY(!made->item.fileName);

        CapturePacket link = note(u"HTTPS://Example.COM/Path?Q"_s);
        link.kind = CaptureKind::link;
        const auto linked = makeCapturePocketItem(link);
        QVERIFY(linked);
        // Scheme and host are put in lower case; path and query keep theirs.
        QCOMPARE(linked->item.text, u"https://example.com/Path?Q"_s);
        QCOMPARE(linked->item.byteCount, linked->item.text->toUtf8().size());
    }

    void importTwiceIsAlreadyInPocket_data()
    {
        QTest::addColumn<CapturePacket>("packet");
        QTest::newRow("note") << note(u"Milk and bread"_s, 1700000000999);
        QTest::newRow("file") << withPayload(CaptureKind::file, "payload bytes", u"Report.PDF"_s);
        QTest::newRow("image") << withPayload(
            CaptureKind::image, encoded(halves(8, 8, Qt::red, Qt::blue), "png"), u"a.png"_s);
    }
    void importTwiceIsAlreadyInPocket()
    {
        QFETCH(CapturePacket, packet);
        Pocket pocket;
        QVERIFY(pocket.worker->load());
        const auto first = pocket.worker->importCapture(packet);
        QVERIFY(first);
        QCOMPARE(first->second, false);
        QCOMPARE(first->first.size(), 1);
        if (packet.payload)
            QCOMPARE(readAll(pocket.root + u"/Files/"_s + *first->first.first().fileName), *packet.payload);
        // Taken after the first import, as the state that both repeats below have to leave
        // unchanged.
        const QByteArray index = pocket.index();

        const auto again = pocket.worker->importCapture(packet);
        QVERIFY(again);
        QCOMPARE(again->second, true);
        QCOMPARE(pocket.index(), index);

        // Also once Pocket is read back from disk: the time compares exactly.
        pocket.worker = pocket.fresh();
        QVERIFY(pocket.worker->load());
        const auto reloaded = pocket.worker->importCapture(packet);
        QVERIFY(reloaded);
        QCOMPARE(reloaded->second, true);
        QCOMPARE(pocket.index(), index);
    }

    void importConflicts()
    {
        Pocket pocket;
        QVERIFY(pocket.worker->load());
        const CapturePacket file = withPayload(CaptureKind::file, "payload bytes", u"Report.pdf"_s);
        QVERIFY(pocket.worker->importCapture(file));
        const QByteArray index = pocket.index();

        // The same identity with other content.
        CapturePacket other = file;
        // This is 13 bytes long, like the original payload, so the size does not reveal the
        // difference.
        other.payload = "other payload";
        auto refused = pocket.worker->importCapture(other);
        QVERIFY(!refused);
        QVERIFY(refused.error().is(CaptureError::conflict));
        QCOMPARE(refused.error().sentence(), captureErrorSentence(CaptureError::conflict));
        QVERIFY(!pocket.worker->importCapture(note(u"Something else"_s)));

        // The stored copy changed on disk, same size.
        const QString copy = pocket.root + u"/Files/"_s + *pocket.worker->entries().first().fileName;
        QFile changed(copy);
        QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("PAYLOAD BYTES");
        // Closing writes out the buffered bytes, so the import below meets the changed copy.
        changed.close();
        // The packet is the one first imported and the index still describes it, so only the
        // content of the stored copy can reveal the difference.
        refused = pocket.worker->importCapture(file);
        QVERIFY(!refused);
        QVERIFY(refused.error().is(CaptureError::conflict));
        QCOMPARE(pocket.index(), index);
        QCOMPARE(pocket.worker->entries().size(), 1);
    }
};

// QImage works without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(TestCaptureItem)
#include "tst_captureitem.moc"
