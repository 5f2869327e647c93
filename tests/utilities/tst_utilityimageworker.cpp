#include "utilities/UtilityImageEndMarker.h"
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
    image.fill(transparent ? QColor(0, 0, 255, 0) : QColor(Qt::blue));
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::red);
    image.setText(QStringLiteral("Comment"), QStringLiteral("secret-camera-note"));
    return image;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// Only a header: 8000 × 6000 pixels claimed, no pixel data to decode.
QByteArray hugePngHeader()
{
    const QByteArray ihdr = be32(8000) + be32(6000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", {}) + pngChunk("IEND", {});
}

// A JPEG with an EXIF block carrying the orientation, inserted after the start marker.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2); // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // orientation, SHORT, 1
    const char value[4] = {char(orientation >> 8), char(orientation), 0, 0};
    tiff += QByteArray(value, 4);
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    const QByteArray app1 = QByteArray("\xff\xe1", 2) + be32(quint32(length)).right(2) + payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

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

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UtilityImageWorker> m_worker;
};

void tst_UtilityImageWorker::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_worker = std::make_unique<UtilityImageWorker>();
}

QString tst_UtilityImageWorker::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

UtilityImageWorker::SelectResult tst_UtilityImageWorker::select(const QString &path)
{
    return m_worker->select(QUrl::fromLocalFile(path)).result();
}

UtilityImageWorker::ExportResult tst_UtilityImageWorker::exportTo(const QString &path, UtilityImageOptions options)
{
    return m_worker->exportCopy(QUrl::fromLocalFile(path), options).result();
}

QStringList tst_UtilityImageWorker::folderEntries() const
{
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
    QString path = m_dir->filePath(kind);
    QUrl url;
    if (kind == u"link") {
        QVERIFY(QFile::link(png, path));
    } else if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(kind));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"http") {
        url = QUrl(u"http://example.org/a.png"_qs);
    } else if (kind == u"dotdot") {
        url = QUrl(u"file://"_qs + m_dir->path() + u"/sub/../real.png"_qs);
    } else if (kind == u"empty") {
        path = write(u"empty.png"_qs, {});
    } else if (kind == u"gif2") {
        path = write(u"two.gif"_qs, gif(2));
    } else if (kind == u"huge") {
        path = write(u"huge.png"_qs, hugePngHeader());
    } else if (kind == u"cutjpeg") {
        const QByteArray jpeg = encoded(marked(64, 64).convertToFormat(QImage::Format_RGB32), "jpeg");
        path = write(u"cut.jpg"_qs, jpeg.left(jpeg.size() - 40));
    } else if (kind == u"cutpng") {
        const QByteArray bytes = encoded(marked(64, 64), "png");
        path = write(u"cut.png"_qs, bytes.left(bytes.size() - 12));
    } else if (kind == u"heic") {
        path = write(u"photo.heic"_qs,
            QByteArray("\x00\x00\x00\x18"
                       "ftypheic\x00\x00\x00\x00mif1heic",
                24)
                + QByteArray(64, '\0'));
    }
    if (url.isEmpty())
        url = QUrl::fromLocalFile(path);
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
    QCOMPARE(accepted->byteCount, UtilityImageLimits::maxSourceBytes);

    bytes.append('\0');
    const auto refused = select(write(u"bigger.png"_qs, bytes));
    QCOMPARE(refused.error(), UtilityImageError::sourceTooLarge);
}

void tst_UtilityImageWorker::acceptsAHardLinkedPhoto()
{
    const QString path = write(u"photo.png"_qs, encoded(marked(20, 10), "png"));
    const QString other = m_dir->filePath(u"again.png"_qs);
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const auto info = select(other);
    QVERIFY(info.has_value());
    QCOMPARE(info->name, u"again.png"_qs);
    QCOMPARE(QSize(int(info->width), int(info->height)), QSize(20, 10));
    QVERIFY(info->hasAlpha);
    QVERIFY(!QImage::fromData(info->previewData, "PNG").isNull());
}

namespace {
QString g_growPath;
} // namespace

void tst_UtilityImageWorker::refusesAFileChangedWhileRead()
{
    QByteArray bytes = encoded(marked(8, 8), "png");
    bytes.append(QByteArray(200'000, '\0'));
    g_growPath = write(u"growing.png"_qs, bytes);
    platform::testing::afterReadChunk = [](int) {
        platform::testing::afterReadChunk = nullptr; // grow once
        QFile file(g_growPath);
        if (file.open(QIODevice::Append))
            file.write("x");
    };
    const auto result = select(g_growPath);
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
    QCOMPARE(QSize(int(info->width), int(info->height)), QSize(300, 400));

    const QString out = m_dir->filePath(u"upright.png"_qs);
    const auto copy = exportTo(out);
    QVERIFY(copy.has_value());
    QImageReader reader(out);
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(300, 400));
    QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
    // Turned a quarter clockwise: the red corner is now top right.
    QVERIFY(qRed(image.pixel(280, 20)) > 200 && qBlue(image.pixel(280, 20)) < 60);
    QVERIFY(qBlue(image.pixel(20, 20)) > 200);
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
    const QRgb corner = image.pixel(19, 19);
    QVERIFY(qRed(corner) > 240 && qGreen(corner) > 240 && qBlue(corner) > 240);
    QCOMPARE(QFileInfo(out).size(), copy->byteCount);

    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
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
    const QByteArray source = withOrientation(jpeg, 1);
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
    QTest::newRow("source in another case") << u"SOURCE.PNG"_qs << F::png << E::sameAsOriginal;
    QTest::newRow("existing file") << u"taken.png"_qs << F::png << E::existingDestination;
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
    QCOMPARE(QImage(m_dir->filePath(u"out.png"_qs)).size(), QSize(20, 10));
}

void tst_UtilityImageWorker::endMarkers()
{
    const QByteArray jpeg = encoded(marked(32, 32).convertToFormat(QImage::Format_RGB32), "jpeg");
    QVERIFY(jpegReachesEndMarker(jpeg));
    QVERIFY(jpegReachesEndMarker(QByteArray(jpeg + QByteArray(10, '\0')))); // trailing bytes after the end
    QVERIFY(!jpegReachesEndMarker(jpeg.left(jpeg.size() - 2)));
    const QByteArray png = encoded(marked(8, 8), "png");
    QVERIFY(pngReachesEndChunk(png));
    QVERIFY(!pngReachesEndChunk(png.left(png.size() - 1)));
    QVERIFY(!pngReachesEndChunk(jpeg));
    QVERIFY(!jpegReachesEndMarker(png));
}

QTEST_GUILESS_MAIN(tst_UtilityImageWorker)
#include "tst_utilityimageworker.moc"
