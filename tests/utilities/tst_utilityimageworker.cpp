/*
 * Runs UtilityImageWorker on real files: select() reads and checks a source, and exportCopy() then
 * writes a copy from the selection the worker holds, so every export test selects first. Damaged
 * or unusual fixtures are assembled byte by byte or cut from encoded images. init() gives each run
 * a new folder and worker, and the helpers block on the returned future, so no event loop is
 * involved. The orientation reader and the end-marker checks are also tested directly on bytes.
 */
#include "utilities/UtilityImageEndMarker.h"
#include "utilities/UtilityImageOrientation.h"
#include "utilities/UtilityImageWorker.h"

#include "platform/LocalFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;

Q_DECLARE_METATYPE(plenk::UtilityImageError)

namespace {

// The text entry set by marked() is written along with the pixels; copiesCarryNoMetadata() depends
// on that.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// A picture whose top-left quarter is red and the rest blue, with text a copy must not keep.
QImage marked(int width, int height, bool transparent = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // The clear pixels keep blue as their colour, so a copy that dropped the alpha instead of
    // blending would come out blue, not white.
    image.fill(transparent ? QColor(0, 0, 255, 0) : QColor(Qt::blue));
    // The temporary painter ends with this statement, before the image is changed further and
    // returned.
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::red);
    image.setText(QStringLiteral("Comment"), QStringLiteral("secret-camera-note"));
    return image;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be extended
        // with ones and spoil the upper bits.
        crc ^= quint8(c);
        // Subtracting the low bit from 0 gives all ones or all zeros, so the polynomial is applied
        // only when that bit was set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG and JPEG store numbers with the high byte first: 8000 becomes 00 00 1F 40.
QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The length counts the data alone, while the checksum covers type and data. A wrong checksum
    // could get a fixture refused for the wrong reason.
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// Only a header: 8000 × 6000 pixels claimed, no pixel data to decode.
QByteArray hugePngHeader()
{
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    const QByteArray ihdr = be32(8000) + be32(6000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", {}) + pngChunk("IEND", {});
}

// A TIFF header and one directory holding only the orientation entry, in either byte order.
QByteArray orientationTiff(bool bigEndian, quint16 type, quint32 value, quint32 count = 1)
{
    // Writes 6 as 00 06 in big-endian order and as 06 00 in little-endian order; u32 below builds
    // on it by ordering the two halves.
    const auto u16 = [bigEndian](quint16 v) -> QByteArray {
        const char b[2] = {char(bigEndian ? v >> 8 : v), char(bigEndian ? v : v >> 8)};
        return QByteArray(b, 2);
    };
    const auto u32 = [bigEndian, u16](quint32 v) -> QByteArray {
        return bigEndian ? u16(quint16(v >> 16)) + u16(quint16(v)) : u16(quint16(v)) + u16(quint16(v >> 16));
    };
    // A value narrower than four bytes sits at the start of the value field.
    QByteArray inlineValue;
    // Types 1 and 6 take one byte, 3 and 8 take two. A big-endian short 6 must give 00 06 00 00;
    // written as a long it would be 00 00 00 06, and a reader of the first two bytes would see 0.
    if (type == 1 || type == 6)
        inlineValue = QByteArray(1, char(value)) + QByteArray(3, '\0');
    else if (type == 3 || type == 8)
        inlineValue = u16(quint16(value)) + QByteArray(2, '\0');
    else
        inlineValue = u32(value);
    // The header takes 8 bytes, the entry count 2, the entry 12 and the closing zero offset 4, so
    // the result is 26 bytes long. The cuts and offsets in storedOrientation_data() rely on these
    // positions.
    return QByteArray(bigEndian ? "MM" : "II") + u16(42) + u32(8) + u16(1) + u16(0x0112) + u16(type) + u32(count)
        + inlineValue + u32(0);
}

QByteArray app1(const QByteArray &payload)
{
    // The length field counts its own two bytes but not the marker. Only its low 16 bits are kept,
    // so a payload may hold at most 65533 bytes.
    return QByteArray("\xff\xe1", 2) + be32(quint32(payload.size() + 2)).right(2) + payload;
}

// A JPEG with an EXIF block holding `tiff`, inserted after the start marker.
QByteArray withExif(const QByteArray &jpeg, const QByteArray &tiff)
{
    // The first two bytes are the start marker, which has to stay in front. The explicit 6 keeps
    // both zero bytes after "Exif".
    return jpeg.left(2) + app1(QByteArray("Exif\0\0", 6) + tiff) + jpeg.mid(2);
}

QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    return withExif(jpeg, orientationTiff(true, 3, orientation));
}

// Every frame is the same complete image block, so gif(1) and gif(2) differ only in how many
// images they hold.
QByteArray gif(int frames)
{
    QByteArray bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    bytes += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    for (int i = 0; i < frames; ++i)
        bytes += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    return bytes + ';';
}

} // namespace

class tst_UtilityImageWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void selectRefuses_data();
    void selectRefuses();
    void readsUpToTheLimit();
    void acceptsAHardLinkedPhoto();
    void refusesAFileChangedWhileRead();
    void acceptsOneFrameGif();
    void appliesTheOrientation();
    void orientationOutsideOneToEight_data();
    void orientationOutsideOneToEight();
    void storedOrientation_data();
    void storedOrientation();
    void jpegCopyHasWhiteBehindAndNoMetadata();
    void copiesCarryNoMetadata_data();
    void copiesCarryNoMetadata();
    void destinationChecks_data();
    void destinationChecks();
    void failedSelectKeepsTheSelection();
    void endMarkers();

private:
    QString write(const QString &name, const QByteArray &bytes);
    UtilityImageWorker::SelectResult select(const QString &path);
    UtilityImageWorker::ExportResult exportTo(const QString &path, UtilityImageOptions options = {});
    QStringList folderEntries() const;

    // Declared before m_worker, so on destruction the worker goes first and the folder is removed
    // after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UtilityImageWorker> m_worker;
};

// QtTest calls this before every data row too. A leftover selection or file would otherwise leak
// into the next row, and destinationChecks() compares whole folder listings.
void tst_UtilityImageWorker::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_worker = std::make_unique<UtilityImageWorker>();
}

QString tst_UtilityImageWorker::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // Stops the whole run, because a half-written fixture could make a refusal test pass for the
    // wrong reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

UtilityImageWorker::SelectResult tst_UtilityImageWorker::select(const QString &path)
{
    // Waits for the worker to finish, so callers can use the result straight away.
    return m_worker->select(QUrl::fromLocalFile(path)).result();
}

UtilityImageWorker::ExportResult tst_UtilityImageWorker::exportTo(const QString &path, UtilityImageOptions options)
{
    return m_worker->exportCopy(QUrl::fromLocalFile(path), options).result();
}

QStringList tst_UtilityImageWorker::folderEntries() const
{
    // Hidden and System bring in dot files, pipes and broken links, so a forgotten temporary file
    // shows up as well.
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void tst_UtilityImageWorker::selectRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<UtilityImageError>("error");
    using E = UtilityImageError;
    QTest::newRow("symbolic link") << u"link"_qs << E::invalidSelection;
    QTest::newRow("folder") << u"folder"_qs << E::invalidSelection;
    QTest::newRow("fifo") << u"fifo"_qs << E::invalidSelection;
    QTest::newRow("missing") << u"missing"_qs << E::invalidSelection;
    QTest::newRow("not a file url") << u"http"_qs << E::invalidSelection;
    QTest::newRow("dot dot") << u"dotdot"_qs << E::invalidSelection;
    QTest::newRow("empty file") << u"empty"_qs << E::invalidImage;
    QTest::newRow("two-frame gif") << u"gif2"_qs << E::multipleImages;
    QTest::newRow("8000 x 6000 before decoding") << u"huge"_qs << E::imageTooLarge;
    QTest::newRow("truncated jpeg") << u"cutjpeg"_qs << E::invalidImage;
    QTest::newRow("truncated png") << u"cutpng"_qs << E::invalidImage;
    QTest::newRow("heif is not read here") << u"heic"_qs << E::invalidImage;
}

void tst_UtilityImageWorker::selectRefuses()
{
    QFETCH(QString, kind);
    QFETCH(UtilityImageError, error);
    const QString png = write(u"real.png"_qs, encoded(marked(20, 10), "png"));
    // The link, folder and pipe are created under this name; for "missing" nothing is created, so
    // the path leads nowhere.
    QString path = m_dir->filePath(kind);
    QUrl url;
    if (kind == u"link") {
        // The target is a good PNG, so the link itself is the only ground for refusal.
        QVERIFY(QFile::link(png, path));
    } else if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(kind));
    } else if (kind == u"fifo") {
        // An ordinary blocking open of a pipe with no writer would wait for ever, so a worker that
        // opened before checking the file type would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"http") {
        url = QUrl(u"http://example.org/a.png"_qs);
    } else if (kind == u"dotdot") {
        // Built from text so that the ".." survives. Resolved by name alone, the path would lead
        // to real.png, which is a valid image.
        url = QUrl(u"file://"_qs + m_dir->path() + u"/sub/../real.png"_qs);
    } else if (kind == u"empty") {
        path = write(u"empty.png"_qs, {});
    } else if (kind == u"gif2") {
        path = write(u"two.gif"_qs, gif(2));
    } else if (kind == u"huge") {
        path = write(u"huge.png"_qs, hugePngHeader());
    } else if (kind == u"cutjpeg") {
        const QByteArray jpeg = encoded(marked(64, 64).convertToFormat(QImage::Format_RGB32), "jpeg");
        // The header stays whole, so the size can still be read; only the end of the scan and the
        // end marker are gone.
        path = write(u"cut.jpg"_qs, jpeg.left(jpeg.size() - 40));
    } else if (kind == u"cutpng") {
        const QByteArray bytes = encoded(marked(64, 64), "png");
        // The last 12 bytes are exactly the closing IEND chunk: length, type and checksum. All
        // pixel data is still present.
        path = write(u"cut.png"_qs, bytes.left(bytes.size() - 12));
    } else if (kind == u"heic") {
        // The literal is split because "f" is a hex digit and would otherwise be read as part of
        // the \x18 escape.
        path = write(u"photo.heic"_qs,
            QByteArray("\x00\x00\x00\x18"
                       "ftypheic\x00\x00\x00\x00mif1heic",
                24)
                + QByteArray(64, '\0'));
    }
    // Only the "http" and "dotdot" rows have set a URL by now.
    if (url.isEmpty())
        url = QUrl::fromLocalFile(path);
    // Calls the worker directly, as the select() helper takes a path and could not pass on these
    // URLs.
    const auto result = m_worker->select(url).result();
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), error);
}

void tst_UtilityImageWorker::readsUpToTheLimit()
{
    // A real PNG padded after its end to exactly the limit is read; one byte more is refused.
    QByteArray bytes = encoded(marked(8, 8), "png");
    bytes.append(QByteArray(UtilityImageLimits::maxSourceBytes - bytes.size(), '\0'));
    const QString path = write(u"big.png"_qs, bytes);
    const auto accepted = select(path);
    QVERIFY(accepted.has_value());
    // The count includes the padding: it is the size of the file, not of the image data.
    QCOMPARE(accepted->byteCount, UtilityImageLimits::maxSourceBytes);

    bytes.append('\0');
    const auto refused = select(write(u"bigger.png"_qs, bytes));
    QCOMPARE(refused.error(), UtilityImageError::sourceTooLarge);
}

void tst_UtilityImageWorker::acceptsAHardLinkedPhoto()
{
    const QString path = write(u"photo.png"_qs, encoded(marked(20, 10), "png"));
    const QString other = m_dir->filePath(u"again.png"_qs);
    // Both names now belong to the same file. Unlike a symbolic link, this is accepted, and the
    // name shown is the one that was chosen.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const auto info = select(other);
    QVERIFY(info.has_value());
    QCOMPARE(info->name, u"again.png"_qs);
    QCOMPARE(QSize(int(info->width), int(info->height)), QSize(20, 10));
    // marked(20, 10) is fully opaque, so this reports the alpha channel and not the presence of
    // clear pixels.
    QVERIFY(info->hasAlpha);
    QVERIFY(!QImage::fromData(info->previewData, "PNG").isNull());
}

namespace {
// The hook below captures nothing, so it finds the path here.
QString g_growPath;
} // namespace

void tst_UtilityImageWorker::refusesAFileChangedWhileRead()
{
    QByteArray bytes = encoded(marked(8, 8), "png");
    bytes.append(QByteArray(200'000, '\0'));
    g_growPath = write(u"growing.png"_qs, bytes);
    // The hook is global and runs in the middle of the worker's read, which makes the change land
    // at a fixed point without relying on timing.
    platform::testing::afterReadChunk = [](int) {
        platform::testing::afterReadChunk = nullptr; // grow once
        QFile file(g_growPath);
        if (file.open(QIODevice::Append))
            file.write("x");
    };
    const auto result = select(g_growPath);
    // Cleared again in case the hook never ran; left in place, it would go off in a later test.
    platform::testing::afterReadChunk = nullptr;
    QCOMPARE(result.error(), UtilityImageError::sourceChanged);
}

void tst_UtilityImageWorker::acceptsOneFrameGif()
{
    const auto info = select(write(u"one.gif"_qs, gif(1)));
    QVERIFY(info.has_value());
    QCOMPARE(info->width, 1);
}

void tst_UtilityImageWorker::appliesTheOrientation()
{
    const QByteArray jpeg = encoded(marked(400, 300).convertToFormat(QImage::Format_RGB32), "jpeg");
    const auto info = select(write(u"turned.jpg"_qs, withOrientation(jpeg, 6)));
    QVERIFY(info.has_value());
    // Orientation 6 asks for a quarter turn, so 400 x 300 is reported as 300 x 400.
    QCOMPARE(QSize(int(info->width), int(info->height)), QSize(300, 400));

    const QString out = m_dir->filePath(u"upright.png"_qs);
    const auto copy = exportTo(out);
    QVERIFY(copy.has_value());
    QImageReader reader(out);
    // Reads the pixels as stored. With the transform on, a copy that was left unturned but tagged
    // would look right.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(300, 400));
    QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
    // Turned a quarter clockwise: the red corner is now top right.
    QVERIFY(qRed(image.pixel(280, 20)) > 200 && qBlue(image.pixel(280, 20)) < 60);
    QVERIFY(qBlue(image.pixel(20, 20)) > 200);
}

void tst_UtilityImageWorker::orientationOutsideOneToEight_data()
{
    QTest::addColumn<QByteArray>("tiff");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << orientationTiff(true, 3, 0) << false;
    QTest::newRow("9") << orientationTiff(true, 3, 9) << false;
    QTest::newRow("9, little-endian") << orientationTiff(false, 3, 9) << false;
    QTest::newRow("65535") << orientationTiff(false, 3, 65535) << false;
    QTest::newRow("-1 as a signed short") << orientationTiff(true, 8, 0xFFFF) << false;
    QTest::newRow("2^32 - 1 as a long") << orientationTiff(false, 4, 0xFFFFFFFF) << false;
    QTest::newRow("1") << orientationTiff(false, 3, 1) << true;
    QTest::newRow("8 as a long") << orientationTiff(true, 4, 8) << true;
    // Text is no integer, so it counts as no orientation at all and the photo is accepted, whereas
    // a number out of range is refused.
    QTest::newRow("not a number") << orientationTiff(true, 2, 0x39000000) << true; // ASCII "9"
}

void tst_UtilityImageWorker::orientationOutsideOneToEight()
{
    QFETCH(QByteArray, tiff);
    QFETCH(bool, accepted);
    const QByteArray jpeg = encoded(marked(40, 30).convertToFormat(QImage::Format_RGB32), "jpeg");
    const auto info = select(write(u"photo.jpg"_qs, withExif(jpeg, tiff)));
    QCOMPARE(info.has_value(), accepted);
    if (!accepted)
        QCOMPARE(info.error(), UtilityImageError::invalidImage);
}

void tst_UtilityImageWorker::storedOrientation_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("expected"); // -100: none
    // A value no row expects to read. -1 would not do as the sign for none, since the signed types
    // can really store it.
    constexpr qint64 none = -100;
    const QByteArray jpeg = encoded(marked(16, 16).convertToFormat(QImage::Format_RGB32), "jpeg");
    const QByteArray tiff = orientationTiff(false, 3, 6);
    QTest::newRow("jpeg, big-endian short") << withExif(jpeg, orientationTiff(true, 3, 6)) << qint64(6);
    QTest::newRow("jpeg, little-endian short") << withExif(jpeg, tiff) << qint64(6);
    QTest::newRow("byte") << withExif(jpeg, orientationTiff(true, 1, 3)) << qint64(3);
    QTest::newRow("signed byte") << withExif(jpeg, orientationTiff(false, 6, 0xFE)) << qint64(-2);
    // Cut to 16 bits this would be 5, a valid orientation, so the full value must come back.
    QTest::newRow("little-endian long") << withExif(jpeg, orientationTiff(false, 4, 0x10005)) << qint64(0x10005);
    QTest::newRow("signed long") << withExif(jpeg, orientationTiff(true, 9, 0xFFFFFFF0)) << qint64(-16);
    // A rational does not fit in the four-byte field, which then holds an offset; the 8 must not
    // be taken for the orientation.
    QTest::newRow("rational is not an integer") << withExif(jpeg, orientationTiff(true, 5, 8)) << none;
    QTest::newRow("no components") << withExif(jpeg, orientationTiff(true, 3, 6, 0)) << none;
    QTest::newRow("a plain tiff") << tiff << qint64(6);
    // mid(2) drops the second start marker, as left(2) has already supplied one. The search must
    // go on past an APP1 segment that is not EXIF.
    QTest::newRow("another app1 first") << QByteArray(jpeg.left(2) + app1("http://ns.example/xmp\0<x/>")
        + withExif(jpeg, tiff).mid(2)) << qint64(6);
    // The end marker is removed and a valid EXIF segment put in its place, behind the image data.
    QTest::newRow("exif after the scan is not read")
        << QByteArray(jpeg.left(jpeg.size() - 2) + app1(QByteArray("Exif\0\0", 6) + tiff)) << none;
    QTest::newRow("no exif") << jpeg << none;
    QTest::newRow("png") << encoded(marked(4, 4), "png") << none;
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("bad byte order mark") << QByteArray("IM" + tiff.mid(2)) << none;
    // Holds 43 where the header must hold 42.
    QTest::newRow("wrong magic number") << QByteArray(tiff.left(2) + QByteArray("\x2b\x00", 2) + tiff.mid(4)) << none;
    QTest::newRow("directory past the end")
        << QByteArray(tiff.left(4) + QByteArray("\xff\xff\x00\x00", 4) + tiff.mid(8)) << none;
    // The bytes 1A 00 00 00 read as 26 in little-endian order, exactly the length of the data, so
    // not even the entry count can be read there.
    QTest::newRow("directory offset at the very end")
        << QByteArray(tiff.left(4) + be32(0x1A000000) + tiff.mid(8)) << none;
    // The entry starts at byte 10 and needs 12 bytes, but only 9 are left.
    QTest::newRow("entry cut short") << tiff.left(19) << none;
    // Claims nine entries but holds one, whose tag is not the orientation. The search therefore
    // moves on to a second entry that is not there.
    QTest::newRow("more entries claimed than held")
        << QByteArray(tiff.left(8) + QByteArray("\x09\x00\x00\x01\x03\x00", 6) + tiff.mid(14, 8)) << none;
    // The segment claims 65520 bytes. The literal is split because the "E" of "Exif" would
    // otherwise join the \xf0 escape.
    QTest::newRow("segment longer than the file") << QByteArray(jpeg.left(2)
        + QByteArray("\xff\xe1\xff\xf0"
                     "Exif\0\0",
            10)
        + tiff) << none;
    // The segment length is honest, but the directory inside stops after the tag. The JPEG bytes
    // that follow must not be read as the rest of the entry.
    QTest::newRow("exif cut inside the segment")
        << QByteArray(jpeg.left(2) + app1(QByteArray("Exif\0\0", 6) + tiff.left(12)) + jpeg.mid(2)) << none;
}

void tst_UtilityImageWorker::storedOrientation()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, expected);
    const auto stored = storedImageOrientation(data);
    QCOMPARE(stored.value_or(-100), expected);
}

void tst_UtilityImageWorker::jpegCopyHasWhiteBehindAndNoMetadata()
{
    QVERIFY(select(write(u"clear.png"_qs, encoded(marked(40, 40, true), "png"))).has_value());
    const QString out = m_dir->filePath(u"photo.JPG"_qs); // upper case is fine
    UtilityImageOptions options;
    options.format = UtilityImageFormat::jpeg;
    options.resizeMode = UtilityResizeMode::custom;
    options.customLongEdge = 20;
    const auto copy = exportTo(out, options);
    QVERIFY(copy.has_value());
    QCOMPARE(QSize(int(copy->width), int(copy->height)), QSize(20, 20));
    const QImage image(out);
    // At 20 x 20 the red quarter ends at 9, so this corner comes from the clear area and must be
    // white.
    const QRgb corner = image.pixel(19, 19);
    QVERIFY(qRed(corner) > 240 && qGreen(corner) > 240 && qBlue(corner) > 240);
    QCOMPARE(QFileInfo(out).size(), copy->byteCount);

    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
    // The copy is readable and writable by its owner alone.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    // Lists just the source and the copy, so no temporary file stays behind.
    QCOMPARE(folderEntries(), QStringList({u"clear.png"_qs, u"photo.JPG"_qs}));
}

void tst_UtilityImageWorker::copiesCarryNoMetadata_data()
{
    QTest::addColumn<UtilityImageFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << UtilityImageFormat::png << u"copy.png"_qs;
    QTest::newRow("jpeg") << UtilityImageFormat::jpeg << u"copy.jpeg"_qs;
    QTest::newRow("tiff") << UtilityImageFormat::tiff << u"copy.tif"_qs;
}

void tst_UtilityImageWorker::copiesCarryNoMetadata()
{
    QFETCH(UtilityImageFormat, format);
    QFETCH(QString, name);
    const QByteArray jpeg = encoded(marked(64, 48).convertToFormat(QImage::Format_RGB32), "jpeg");
    // Orientation 1 turns nothing, but it puts an EXIF block in the source that the copy has to
    // lose.
    const QByteArray source = withOrientation(jpeg, 1);
    // Without this, the checks on the copy would also pass if the source had never held the text.
    QVERIFY(source.contains("secret-camera-note") && source.contains("Exif"));
    QVERIFY(select(write(u"camera.jpg"_qs, source)).has_value());
    const QString out = m_dir->filePath(name);
    QVERIFY(exportTo(out, {format, UtilityResizeMode::original, 1600, 0.85, false}).has_value());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("secret-camera-note"));
    QVERIFY(!bytes.contains("Exif"));
    for (const char *chunk : {"tEXt", "iTXt", "zTXt", "eXIf"})
        QVERIFY(!bytes.contains(chunk));
    if (format == UtilityImageFormat::jpeg)
        QVERIFY(!bytes.contains(QByteArray("\xff\xfe", 2))); // no comment segment
    QVERIFY(QImageReader(out).textKeys().isEmpty());
}

void tst_UtilityImageWorker::destinationChecks_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<UtilityImageFormat>("format");
    QTest::addColumn<UtilityImageError>("error");
    using E = UtilityImageError;
    using F = UtilityImageFormat;
    // Names are compared without regard to case, since on some file systems this would be the
    // source itself.
    QTest::newRow("source in another case") << u"SOURCE.PNG"_qs << F::png << E::sameAsOriginal;
    QTest::newRow("existing file") << u"taken.png"_qs << F::png << E::existingDestination;
    // An existence check that follows the link would find nothing, so the entry itself has to be
    // looked at.
    QTest::newRow("dangling link") << u"dangling.png"_qs << F::png << E::existingDestination;
    QTest::newRow("jpeg name for png") << u"new.jpeg"_qs << F::png << E::wrongExtension;
    QTest::newRow("missing folder") << u"nowhere/new.png"_qs << F::png << E::invalidSelection;
}

void tst_UtilityImageWorker::destinationChecks()
{
    QFETCH(QString, destination);
    QFETCH(UtilityImageFormat, format);
    QFETCH(UtilityImageError, error);
    const QByteArray original = encoded(marked(20, 10), "png");
    QVERIFY(select(write(u"source.png"_qs, original)).has_value());
    write(u"taken.png"_qs, "keep me");
    QVERIFY(QFile::link(m_dir->filePath(u"gone"_qs), m_dir->filePath(u"dangling.png"_qs)));
    // Taken after all fixtures are in place, so any difference later comes from the refused
    // export.
    const QStringList before = folderEntries();

    const auto result
        = exportTo(m_dir->filePath(destination), {format, UtilityResizeMode::original, 1600, 0.85, false});
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), error);
    QCOMPARE(folderEntries(), before);
    QFile taken(m_dir->filePath(u"taken.png"_qs));
    QVERIFY(taken.open(QIODevice::ReadOnly));
    QCOMPARE(taken.readAll(), QByteArray("keep me"));
    QFile source(m_dir->filePath(u"source.png"_qs));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(source.readAll(), original);
}

void tst_UtilityImageWorker::failedSelectKeepsTheSelection()
{
    QVERIFY(select(write(u"first.png"_qs, encoded(marked(20, 10), "png"))).has_value());
    QVERIFY(!select(write(u"broken.png"_qs, "nope")).has_value());
    const auto copy = exportTo(m_dir->filePath(u"out.png"_qs));
    QVERIFY(copy.has_value());
    // 20 x 10 is the size of first.png, so the failed select in between did not replace or clear
    // what the worker holds.
    QCOMPARE(QImage(m_dir->filePath(u"out.png"_qs)).size(), QSize(20, 10));
}

void tst_UtilityImageWorker::endMarkers()
{
    const QByteArray jpeg = encoded(marked(32, 32).convertToFormat(QImage::Format_RGB32), "jpeg");
    QVERIFY(jpegReachesEndMarker(jpeg));
    QVERIFY(jpegReachesEndMarker(QByteArray(jpeg + QByteArray(10, '\0')))); // trailing bytes after the end
    // Removes exactly the two-byte end marker.
    QVERIFY(!jpegReachesEndMarker(jpeg.left(jpeg.size() - 2)));
    const QByteArray png = encoded(marked(8, 8), "png");
    QVERIFY(pngReachesEndChunk(png));
    // Only the last checksum byte is missing: the closing chunk must be complete, and finding its
    // name is not enough.
    QVERIFY(!pngReachesEndChunk(png.left(png.size() - 1)));
    QVERIFY(!pngReachesEndChunk(jpeg));
    QVERIFY(!jpegReachesEndMarker(png));
}

QTEST_GUILESS_MAIN(tst_UtilityImageWorker)
#include "tst_utilityimageworker.moc"
