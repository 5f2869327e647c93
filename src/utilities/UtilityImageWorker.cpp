/*
 * Turns one chosen image file into a preview and, on request, into resized PNG or JPEG copies. A
 * select passes the file's bytes through type, completeness, frame count, size and orientation
 * checks, decodes them at preview size, redraws them on a fresh sRGB bitmap, and only then stores
 * bytes and facts together in the selection. An export starts from that stored selection, checks
 * the destination, and takes the same probe, decode, redraw and encode path at the requested size.
 * Errors travel as values, and the first one ends the call. The public calls merely queue this
 * work on a one-thread pool, which is why the selection needs no lock.
 */
#include "utilities/UtilityImageWorker.h"

#include "utilities/UtilityImageEndMarker.h"
#include "utilities/UtilityImageOrientation.h"

#include "collections/TextHelpers.h"
#include "platform/DurableFile.h"
#include "platform/ImageLimits.h"
#include "platform/LocalFiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <sys/stat.h>

namespace plenk {

namespace {

using Error = UtilityImageError;

// 8192 × 8192 × 4 bytes, the largest bitmap either side of a copy may need, fits the shared limit.
constexpr int allocationLimitMegabytes = platform::imageAllocationLimitMegabytes;

QString localPath(const QUrl &url)
{
    // Percent escapes are resolved before any check looks at the path, so "a%2Fb" is judged as the
    // two components "a" and "b", the same text the file calls receive.
    return url.path(QUrl::FullyDecoded);
}

std::expected<QByteArray, Error> readImageSourceFile(const QUrl &url)
{
    if (!isLocalImageFileURL(url))
        return std::unexpected(Error::invalidSelection);
    // A photo the user hard-linked elsewhere is still one plain file, so a second link is fine.
    auto bytes = platform::readBoundedFile(
        localPath(url), UtilityImageLimits::maxSourceBytes, platform::BoundedReadOptions {.allowHardLinks = true});
    if (bytes)
        return std::move(*bytes);
    using L = platform::LocalFileError;
    // No default case, so a compiler that warns about unhandled enumerators can point at a newly
    // added error. The cases that break share the invalidSelection below.
    switch (bytes.error()) {
    case L::fileTooLarge:
        return std::unexpected(Error::sourceTooLarge);
    case L::changedStorage:
        return std::unexpected(Error::sourceChanged);
    case L::unavailableCloudFile:
        return std::unexpected(Error::unavailableCloudFile);
    case L::fileReadUnknown:
        return std::unexpected(Error::invalidImage);
    case L::invalidSelection:
    case L::fileReadNoPermission:
    case L::missing:
    case L::creationFailed:
        break;
    }
    return std::unexpected(Error::invalidSelection);
}

// The formats a chosen image may be in, by content. HEIF has no reader here.
bool isAllowedFormat(const QByteArray &format)
{
    static const QByteArrayList allowed = {"png", "jpeg", "tiff", "gif", "webp", "bmp"};
    return allowed.contains(format);
}

struct ImageSource {
    QByteArray format;
    QSize pixelSize; // as stored, before the orientation
    QImageIOHandler::Transformations transformation;
};

// A reader over the held bytes, sharing their storage.
struct Reader {
    // Holds a pointer to `bytes`, so the array must outlive the reader. QBuffer wants a non-const
    // pointer, hence the cast; the read-only open keeps the array from being written.
    explicit Reader(const QByteArray &bytes, const QByteArray &format)
        : buffer(const_cast<QByteArray *>(&bytes))
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setDecideFormatFromContent(false);
        // A static setting in Qt: it holds for every image reader in the process, not just this
        // one.
        reader.setAllocationLimit(allocationLimitMegabytes);
        // Affects what read() returns, not size() or setScaledSize(), which stay in the stored
        // orientation. That is why the functions below transpose sizes themselves.
        reader.setAutoTransform(true);
    }
    // Declared before the reader so that it is destroyed after it; the reader keeps a pointer to
    // this device.
    QBuffer buffer;
    QImageReader reader;
};

// Identifies the format from the content, never from the file name, then probes the header without
// decoding pixels. The size may come back invalid here; selectNow refuses that.
std::expected<ImageSource, Error> makeUtilityImageSource(const QByteArray &bytes)
{
    QByteArray format;
    {
        QBuffer buffer(const_cast<QByteArray *>(&bytes));
        buffer.open(QIODevice::ReadOnly);
        format = QImageReader::imageFormat(&buffer);
    }
    if (format.isEmpty() || !isAllowedFormat(format))
        return std::unexpected(Error::invalidImage);
    // Qt's readers accept truncated data; only a file that reaches its end is complete.
    if ((format == "jpeg" && !jpegReachesEndMarker(bytes)) || (format == "png" && !pngReachesEndChunk(bytes)))
        return std::unexpected(Error::invalidImage);
    Reader probe(bytes, format);
    if (!probe.reader.canRead())
        return std::unexpected(Error::invalidImage);
    // Refuses animations and multi-page files, as a copy could hold just one frame. A count of 0
    // or 1 passes.
    if (probe.reader.imageCount() > 1)
        return std::unexpected(Error::multipleImages);
    return ImageSource {format, probe.reader.size(), probe.reader.transformation()};
}

QSize displayedSize(const ImageSource &source)
{
    // The flag is one bit of the transformation, also set in a 270° turn and in the mirrored
    // quarter turns. A 4000×3000 image stored with any of these is shown as 3000×4000.
    return source.transformation.testFlag(QImageIOHandler::TransformationRotate90) ? source.pixelSize.transposed()
                                                                                   : source.pixelSize;
}

// Decodes the image with its orientation applied, at `target` (displayed orientation) when that
// is smaller, so a JPEG can decode at a reduced scale; the redraw settles the exact size.
std::expected<QImage, Error> decodeUtilityThumbnail(const QByteArray &bytes, const ImageSource &source, QSize target)
{
    Reader decoder(bytes, source.format);
    const bool rotated = source.transformation.testFlag(QImageIOHandler::TransformationRotate90);
    // The reader scales before it rotates, so the target goes back to the stored orientation:
    // 1500×2000 shown becomes 2000×1500 for a rotated 4000×3000 source.
    const QSize rawTarget = rotated ? target.transposed() : target;
    // Both sides must shrink. Otherwise the image decodes at full size and redrawUtilityImage does
    // the scaling, enlargements included.
    if (rawTarget.width() < source.pixelSize.width() && rawTarget.height() < source.pixelSize.height())
        decoder.reader.setScaledSize(rawTarget);
    QImage image = decoder.reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::unexpected(Error::invalidImage);
    return image;
}

std::expected<QImage, Error> redrawUtilityImage(const QImage &image, int width, int height, bool whiteBackground)
{
    using namespace UtilityImageLimits;
    // The product is taken in double because two int sides could overflow before the comparison.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide || double(width) * double(height) > maxPixels)
        return std::unexpected(Error::outputTooLarge);
    // A fresh bitmap: no text, comment or camera data of the source can come along.
    QImage canvas(width, height, whiteBackground ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::unexpected(Error::invalidImage);
    canvas.setColorSpace(QColorSpace::SRgb);
    // A new QImage holds uninitialised memory, so it must be filled before blending. White stands
    // behind transparent areas for JPEG, which has no alpha.
    canvas.fill(whiteBackground ? Qt::white : Qt::transparent);

    QImage source = image;
    // An image without a colour profile is drawn unchanged, which amounts to taking it for sRGB.
    // The conversion detaches `source`, so the caller's image keeps its own colours.
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
        source.convertToColorSpace(QColorSpace::SRgb);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, width, height), source);
    // Ended explicitly because the canvas is returned while the painter is still in scope, and a
    // paint device must not be moved or released under an active painter.
    painter.end();
    return canvas;
}

std::expected<QByteArray, Error> encodeUtilityImage(const QImage &image, UtilityImageFormat format, double quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, rawValue(format).toLatin1());
    // Maps a 0–1 quality to Qt's 0–100 scale, so 0.85 becomes 85. PNG output ignores the value.
    if (format == UtilityImageFormat::jpeg)
        writer.setQuality(int(std::lround(quality * 100.0)));
    if (!writer.write(image))
        return std::unexpected(Error::writeFailed);
    return bytes;
}

std::expected<void, Error> checkUtilityDestination(
    const QUrl &destination, const QUrl &source, UtilityImageFormat format)
{
    if (!isLocalImageFileURL(destination))
        return std::unexpected(Error::invalidSelection);
    const QString path = QDir::cleanPath(localPath(destination));
    // Compared before the existence check, which would otherwise report the source as just another
    // existing file. Ignoring case means "Photo.jpg" and "photo.JPG" count as the same file, even
    // where the file system tells them apart.
    if (path.compare(QDir::cleanPath(localPath(source)), Qt::CaseInsensitive) == 0)
        return std::unexpected(Error::sameAsOriginal);
    // Anything at all, a dangling link included.
    if (platform::fileAttributes(path))
        return std::unexpected(Error::existingDestination);
    // Only the part after the last dot counts, in lower case: "trip.v2.PNG" is judged as "png".
    if (!acceptedExtensions(format).contains(QFileInfo(path).suffix().toLower()))
        return std::unexpected(Error::wrongExtension);
    const auto parent = platform::fileAttributes(QFileInfo(path).path());
    if (!parent || parent->type != S_IFDIR)
        return std::unexpected(Error::invalidSelection);
    return {};
}

std::expected<void, Error> writeImageCopyAtomically(const QByteArray &bytes, const QUrl &destination)
{
    const QFileInfo info(QDir::cleanPath(localPath(destination)));
    // A hidden 0600 file beside the destination, moved into place without replacing anything.
    const auto result = platform::writeFileDurably(
        info.path(), info.fileName(), bytes, platform::ReplaceMode::noReplace, QStringLiteral(".plenk-image-"));
    if (result.ok())
        return {};
    // A file may have appeared at the destination since checkUtilityDestination looked; the
    // no-replace move is what finally decides.
    if (result.step == platform::DurableWriteResult::Step::rename && result.error == EEXIST)
        return std::unexpected(Error::existingDestination);
    if (result.step == platform::DurableWriteResult::Step::syncFolder)
        return {}; // the copy is in place; only the folder's flush was refused
    return std::unexpected(Error::writeFailed);
}

// Shrinks to the long edge, never enlarges. For a long edge of 1000, 4000×3000 gives 1000×750,
// while 10000×3 would round to a height of 0 and is held at 1.
QSize fitted(QSize size, int longEdge)
{
    const int longest = std::max(size.width(), size.height());
    if (longest <= longEdge)
        return size;
    const double scale = double(longEdge) / double(longest);
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

} // namespace

bool isLocalImageFileURL(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"file")
        return false;
    const QString host = url.host();
    if (!host.isEmpty() && host != u"localhost")
        return false;
    const QString path = localPath(url);
    if (!path.startsWith(u'/') || containsControlCharacter(path))
        return false;
    const QStringList parts = path.split(u'/');
    // Refusing dot components leaves the later cleanPath calls only slashes to tidy. Resolving
    // ".." as text could name a different file when a folder on the way is a link.
    return std::none_of(parts.begin(), parts.end(), [](const QString &part) { return part == u"." || part == u".."; });
}

UtilityImageWorker::UtilityImageWorker()
{
    // One thread makes calls run in the order they were queued, so an export queued after a select
    // sees that select's outcome.
    m_pool.setMaxThreadCount(1);
    // Keeps the thread alive between calls instead of letting it expire when idle.
    m_pool.setExpiryTimeout(-1);
}

UtilityImageWorker::~UtilityImageWorker()
{
    // Queued calls hold `this`, so they must finish before any member goes.
    m_pool.waitForDone();
}

QFuture<UtilityImageWorker::SelectResult> UtilityImageWorker::select(const QUrl &url)
{
    // The URL is captured by value because the caller's reference may be gone when the task runs.
    return QtConcurrent::run(&m_pool, [this, url] { return selectNow(url); });
}

QFuture<UtilityImageWorker::ExportResult> UtilityImageWorker::exportCopy(
    const QUrl &destination, const UtilityImageOptions &options)
{
    return QtConcurrent::run(&m_pool, [this, destination, options] { return exportNow(destination, options); });
}

UtilityImageWorker::SelectResult UtilityImageWorker::selectNow(const QUrl &url)
{
    auto bytes = readImageSourceFile(url);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto source = makeUtilityImageSource(*bytes);
    if (!source)
        return std::unexpected(source.error());
    if (source->pixelSize.width() < 1 || source->pixelSize.height() < 1)
        return std::unexpected(Error::invalidImage);
    // Checked from the header, before anything is decoded.
    if (double(source->pixelSize.width()) * double(source->pixelSize.height()) > UtilityImageLimits::maxPixels)
        return std::unexpected(Error::imageTooLarge);
    // Qt would show an orientation outside 1–8 upright; such a file is refused instead.
    if (source->format == "jpeg" || source->format == "tiff") {
        // A missing or unreadable tag passes; only a stored number outside the range is refused.
        if (const auto stored = storedImageOrientation(*bytes); stored && (*stored < 1 || *stored > 8))
            return std::unexpected(Error::invalidImage);
    }
    const QSize shown = displayedSize(*source);

    const QSize previewSize = fitted(shown, UtilityImageLimits::previewLongEdge);
    const auto thumbnail = decodeUtilityThumbnail(*bytes, *source, previewSize);
    if (!thumbnail)
        return std::unexpected(thumbnail.error());
    const auto preview = redrawUtilityImage(*thumbnail, previewSize.width(), previewSize.height(), false);
    if (!preview)
        return std::unexpected(preview.error());
    const auto previewData = encodeUtilityImage(*preview, UtilityImageFormat::png, 1.0);
    if (!previewData)
        return std::unexpected(previewData.error());

    UtilityImageInfo info;
    info.name = QFileInfo(localPath(url)).fileName();
    info.sourceURL = url;
    info.width = shown.width();
    info.height = shown.height();
    info.byteCount = bytes->size();
    // Asked of the decoded thumbnail, since the redrawn preview has an alpha channel whatever the
    // source had. It tells whether the pixel format carries alpha, not whether any pixel is
    // transparent.
    info.hasAlpha = thumbnail->hasAlphaChannel();
    info.previewData = *previewData;
    // The only place the selection changes, after every step that can fail, so an earlier return
    // leaves the previous one whole. The byte count is taken above, before the bytes are moved
    // away.
    m_selection = Selection {std::move(*bytes), info};
    return info;
}

UtilityImageWorker::ExportResult UtilityImageWorker::exportNow(
    const QUrl &destination, const UtilityImageOptions &options) const
{
    if (!m_selection)
        return std::unexpected(Error::noImage);
    const auto target = utilityTargetSize(m_selection->info, options);
    if (!target)
        return std::unexpected(target.error());
    // Done before decoding, so an unusable destination is reported without the costly work.
    if (auto checked = checkUtilityDestination(destination, m_selection->info.sourceURL, options.format); !checked)
        return std::unexpected(checked.error());
    // The selection keeps no format or transformation, so they are derived again from the same
    // held bytes.
    const auto source = makeUtilityImageSource(m_selection->data);
    if (!source)
        return std::unexpected(source.error());
    const auto decoded = decodeUtilityThumbnail(m_selection->data, *source, *target);
    if (!decoded)
        return std::unexpected(decoded.error());
    const auto drawn
        = redrawUtilityImage(*decoded, target->width(), target->height(), options.format == UtilityImageFormat::jpeg);
    if (!drawn)
        return std::unexpected(drawn.error());
    const auto encoded = encodeUtilityImage(*drawn, options.format, options.jpegQuality);
    if (!encoded)
        return std::unexpected(encoded.error());
    if (auto written = writeImageCopyAtomically(*encoded, destination); !written)
        return std::unexpected(written.error());
    return UtilityImageExport {destination, target->width(), target->height(), encoded->size()};
}

} // namespace plenk
