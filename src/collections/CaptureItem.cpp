#include "collections/CaptureItem.h"

#include "collections/TextHelpers.h"
#include "platform/StrictJson.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace plenk {

using namespace Qt::StringLiterals;

namespace {

std::unexpected<PocketFailure> failCapture(CaptureError error)
{
    return std::unexpected(PocketFailure::capture(error));
}

// The part after the last point of the last path component, empty when there is none.
QString lastPathExtension(const QString &name)
{
    const QString last = name.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot < 0 ? QString() : last.mid(dot + 1);
}

PocketKind pocketKindOf(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::note:
        return PocketKind::text;
    case CaptureKind::link:
        return PocketKind::link;
    case CaptureKind::image:
        return PocketKind::image;
    case CaptureKind::file:
        return PocketKind::file;
    }
    return PocketKind::file;
}

} // namespace

std::expected<QByteArray, CaptureError> makeCapturePreview(const QByteArray &imageBytes)
{
    QByteArray copy = imageBytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::unexpected(CaptureError::invalidPayload);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Enough for the 40,000,000 pixels Pocket accepts at four bytes each; refuses anything
    // that claims more before it is decoded.
    reader.setAllocationLimit(256);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::unexpected(CaptureError::invalidPayload);
    const int longer = std::max(size.width(), size.height());
    if (longer > capture::previewSide) {
        const double scale = double(capture::previewSide) / longer;
        reader.setScaledSize(QSize(
            std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))));
    }
    const QImage thumbnail = reader.read();
    if (thumbnail.isNull() || thumbnail.width() > capture::previewSide || thumbnail.height() > capture::previewSide)
        return std::unexpected(CaptureError::invalidPayload);
    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected(CaptureError::invalidPayload);
    QImageWriter writer(&out, "png");
    if (!writer.write(thumbnail) || png.isEmpty())
        return std::unexpected(CaptureError::invalidPayload);
    return png;
}

std::expected<CapturePocketItem, PocketFailure> makeCapturePocketItem(const CapturePacket &packet)
{
    if (auto valid = packet.validate(); !valid)
        return failCapture(valid.error());
    const QString lowerId = packet.id.toString(QUuid::WithoutBraces).toLower();
    CapturePocketItem result;
    PocketItem &item = result.item;
    switch (packet.kind) {
    case CaptureKind::note: {
        auto text = validatedNoteText(*packet.text);
        if (!text)
            return std::unexpected(text.error());
        item.text = *text;
        break;
    }
    case CaptureKind::link: {
        auto link = normalizedLink(*packet.text);
        if (!link)
            return failCapture(CaptureError::invalidLink);
        item.text = *link;
        break;
    }
    case CaptureKind::image: {
        // The completeness check of every image Pocket stores: a truncated picture, a format
        // without a decoder here (HEIC) or an oversized one is refused, and the file stays.
        const auto extension = imageFileExtension(*packet.payload);
        if (!extension)
            return failCapture(CaptureError::invalidPayload);
        auto preview = makeCapturePreview(*packet.payload);
        if (!preview)
            return failCapture(preview.error());
        result.preview = std::move(*preview);
        item.fileName = lowerId + u'.' + *extension;
        break;
    }
    case CaptureKind::file:
        item.fileName = lowerId + u'.' + safeFileExtension(lastPathExtension(*packet.fileName));
        break;
    }
    item.id = packet.id;
    item.kind = pocketKindOf(packet.kind);
    item.title = pocketTitle(packet.title());
    // Milliseconds kept as a fraction; the index writes the shortest text that reads back equal.
    item.createdAt = platform::unixToReference(double(packet.createdAtMilliseconds) / 1000.0);
    item.byteCount = item.text ? item.text->toUtf8().size() : packet.payload->size();
    return result;
}

} // namespace plenk
