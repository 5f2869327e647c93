/*
 * Loads each Space's illustration, gives it a coarse dithered look and paints it with screen
 * effects and slow ambient motion. SpaceIllustrations reads a picture once, quantizeIllustration
 * shrinks it and reduces its channels to five levels, and indexedIllustration packs that into one
 * byte per pixel. drawIllustratedArtwork fills the layer with the result and lays the CRT overlay
 * on it, spaced by the size of a drawn picture pixel. drawSpaceAtmosphere is a separate pass that
 * takes the same kind of layout, so its wisps, streaks and glints stay on their places in the
 * picture.
 */
#include "space/SpaceIllustration.h"

#include "ui/KitDrawing.h"

#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace plenk {

namespace {

constexpr int maximumDisplayWidth = 640;

size_t indexOf(SpacePreset space)
{
    return static_cast<size_t>(space);
}

QColor rgb(QRgb value, double opacity = 1.0)
{
    // This constructor ignores the alpha bits of the value, so the opacity is set separately.
    QColor color(value);
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

uchar quantizedChannel(double channel, double luma, double threshold, double gain)
{
    // Saturation 1.3, contrast 1.25 about the middle, then the channel's gain.
    const double v = ((luma + (channel - luma) * 1.3 - 0.5) * 1.25 + 0.5) * gain;
    // The threshold shifts the value before rounding, which is what makes the dither. With v = 0.6
    // the scaled value is 2.4: a threshold of -0.47 rounds it to level 2, which is 128, and one of
    // +0.47 to level 3, which is 191.
    const double level = v >= 0 ? std::round(threshold + 4 * std::min(v, 1.0)) : std::round(threshold);
    if (level < 0)
        return 0;
    return static_cast<uchar>(std::round(std::min(level, 4.0) * 0.25 * 255));
}

// The quantised picture's channels take five values, so its colours fit an 8-bit table: the same
// pixels in a quarter of the memory, for as long as the process runs. Anything else stays as it is.
QImage indexedIllustration(const QImage &quantized)
{
    if (quantized.format() != QImage::Format_RGBA8888)
        return quantized;
    // These are the bytes quantizedChannel returns for levels 0 to 4, so the two must change
    // together. A byte that is not listed keeps its -1 in levelOf and makes the picture stay in
    // RGBA.
    constexpr std::array<int, 5> levels {0, 64, 128, 191, 255};
    std::array<int, 256> levelOf {};
    levelOf.fill(-1);
    QList<QRgb> table;
    for (size_t i = 0; i < levels.size(); ++i) {
        levelOf.at(size_t(levels.at(i))) = int(i);
        for (const int g : levels)
            for (const int b : levels)
                table.append(qRgb(levels.at(i), g, b));
    }
    QImage indexed(quantized.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return quantized;
    indexed.setColorTable(table);
    for (int y = 0; y < quantized.height(); ++y) {
        const uchar *in = quantized.constScanLine(y);
        uchar *out = indexed.scanLine(y);
        for (int x = 0; x < quantized.width(); ++x) {
            const uchar *pixel = in + 4 * x;
            const int r = levelOf.at(pixel[0]);
            const int g = levelOf.at(pixel[1]);
            const int b = levelOf.at(pixel[2]);
            if (r < 0 || g < 0 || b < 0 || pixel[3] != 255)
                return quantized;
            // Matches the order in which the table was filled, red slowest and blue fastest: the
            // pixel (128, 64, 255) has levels 2, 1 and 4 and gets index 2 * 25 + 1 * 5 + 4 = 59.
            out[x] = static_cast<uchar>(r * 25 + g * 5 + b);
        }
    }
    return indexed;
}

// x kept between `low` and `high - spare`, and never below `low`.
double keptInside(double x, double low, double high, double spare)
{
    return std::min(std::max(x, low), std::max(low, high - spare));
}

double frac(double x)
{
    return x - std::floor(x);
}

} // namespace

std::optional<QImage> quantizeIllustration(const QImage &source)
{
    if (source.isNull())
        return std::nullopt;
    const int w = source.width();
    const int h = source.height();
    const int tw = std::min(w, maximumDisplayWidth);
    // Keeps the proportions, so 1600 x 900 becomes 640 x 360. A very flat picture such as 3000 x 2
    // would round to a height of 0, hence the minimum of 1.
    const int th = std::max(1, static_cast<int>(std::round(static_cast<double>(h) * tw / w)));
    QImage target(tw, th, QImage::Format_RGBA8888_Premultiplied);
    if (target.isNull())
        return std::nullopt;
    target.fill(Qt::transparent);
    {
        // An area-averaging downscale first: a painter's smooth transform only samples.
        const QImage scaled
            = (tw == w && th == h) ? source : source.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The painter lives in a block of its own so that it has finished with the target before
        // the loop below edits the scan lines.
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, tw, th), scaled);
    }
    constexpr std::array gains {1.035, 0.995, 0.8};
    for (int y = 0; y < th; ++y) {
        uchar *line = target.scanLine(y);
        for (int x = 0; x < tw; ++x) {
            uchar *pixel = line + 4 * x;
            // The channels are still premultiplied, so a translucent source pixel counts as if it
            // lay over black.
            const double r = pixel[0] / 255.0;
            const double g = pixel[1] / 255.0;
            const double b = pixel[2] / 255.0;
            // The Rec. 709 weights add up to 1, so a grey pixel has its own value as luma and the
            // saturation step leaves it grey.
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            // Bayer values of 0 to 15 become offsets from -0.46875 to 0.46875, just under half a
            // level either way, so black and white areas stay free of dither dots before the gain.
            const double threshold = (bayerValue(y, x) + 0.5) * 0.0625 - 0.5;
            pixel[0] = quantizedChannel(r, luma, threshold, gains[0]);
            pixel[1] = quantizedChannel(g, luma, threshold, gains[1]);
            pixel[2] = quantizedChannel(b, luma, threshold, gains[2]);
            pixel[3] = 255;
        }
    }
    // Every pixel is opaque now, so the bytes read the same without premultiplication.
    target.reinterpretAsFormat(QImage::Format_RGBA8888);
    return target;
}

SpaceIllustrationLayout SpaceIllustrationLayout::make(QSizeF source, QSizeF container)
{
    const double w0 = source.width();
    const double h0 = source.height();
    // The larger ratio makes the picture cover the container. A 1600 x 900 source in 900 x 340 has
    // ratios 0.5625 and 0.378, so it is drawn 900 x 506.25 from y = -166.25: the floor stays in
    // view and the overhang is cut off at the top. Sources narrower or lower than 1 are divided by
    // 1, which avoids a division by zero.
    const double s = std::max(container.width() / std::max(w0, 1.0), container.height() / std::max(h0, 1.0));
    const QSizeF drawn(w0 * s, h0 * s);
    return {container, drawn, QPointF((container.width() - drawn.width()) / 2, container.height() - drawn.height())};
}

SpaceIllustrations::SpaceIllustrations(platform::ResourceBundle bundle)
    : m_bundle(std::move(bundle))
{
}

SpaceIllustrations &SpaceIllustrations::shared()
{
    // Deliberately not deleted, so the reference stays valid while other statics are destroyed at
    // exit.
    static SpaceIllustrations *const illustrations = new SpaceIllustrations(platform::ResourceBundle::main());
    return *illustrations;
}

const SpaceIllustrations::Entry &SpaceIllustrations::entry(SpacePreset space) const
{
    const size_t index = indexOf(space);
    // Each Space has its own flag, so threads asking for different pictures do not wait for each
    // other, while a second thread asking for the same one waits until the entry is filled. A
    // failed load returns normally and so uses up the flag: the entry stays as it was and the file
    // is not tried again.
    std::call_once(m_once.at(index), [this, space, index] {
        Entry &entry = m_entries.at(index);
        const auto file = path(space);
        if (!file)
            return;
        QImage source = platform::readPngResource(*file);
        if (source.isNull())
            return;
        // Kept because the display picture may be smaller and its height rounded, while layouts
        // are computed from the original size.
        entry.sourceSize = QSizeF(source.width(), source.height());
        const std::optional<QImage> quantized = quantizeIllustration(source);
        entry.display = quantized ? indexedIllustration(*quantized) : source;
    });
    return m_entries.at(index);
}

std::optional<QString> SpaceIllustrations::path(SpacePreset space) const
{
    return m_bundle.url(illustrationName(space), QStringLiteral("png"), QStringLiteral("Illustrations"));
}

QSizeF SpaceIllustrations::sourceSize(SpacePreset space) const
{
    const size_t index = indexOf(space);
    // Asks the reader for the size without decoding the pixels, under a flag separate from
    // entry(), so a layout is available without waiting for the picture to be quantised.
    std::call_once(m_sizeOnce.at(index), [this, space, index] {
        if (const auto file = path(space)) {
            QImageReader reader(*file, "png");
            reader.setAutoDetectImageFormat(false); // ours: no need to ask every format plugin
            const QSize size = reader.size();
            if (size.isValid() && !size.isEmpty())
                m_sizes.at(index) = QSizeF(size);
        }
    });
    return m_sizes.at(index);
}

std::optional<SpaceIllustrationLayout> SpaceIllustrations::layout(SpacePreset space, QSizeF container) const
{
    const QSizeF size = sourceSize(space);
    // An empty size means no readable picture. Without a layout, the drawing code and
    // livingSpaceFloorLine fall back to fixed fractions of the layer.
    if (size.isEmpty())
        return std::nullopt;
    return SpaceIllustrationLayout::make(size, container);
}

void drawIllustratedArtwork(QPainter &painter, const QImage &display, QSizeF originalSize, QSizeF size)
{
    if (!(size.width() > 0) || !(size.height() > 0) || display.isNull())
        return;
    const SpaceIllustrationLayout layout = SpaceIllustrationLayout::make(originalSize, size);
    painter.save();
    // The picture covers the layer and may reach beyond it, so the overhang has to be clipped.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(layout.origin, layout.drawnSize), display);
    // The pitch is the width of one display pixel as drawn: 640 pixels spread over 900 give about
    // 1.41, so the scan lines follow the pixels of the picture.
    drawSpaceCRTOverlay(painter, size, layout.drawnSize.width() / display.width());
    painter.restore();
}

void drawSpaceCRTOverlay(QPainter &painter, QSizeF size, double pixelPitch)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0))
        return;
    const double p = pixelPitch >= 0.5 ? pixelPitch : 0.5; // also catches NaN
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    std::vector<QRectF> rects;
    // Each pitch leaves its upper 68% clear and darkens the rest: at a pitch of 2 the bars cover
    // 1.36 to 2, then 3.36 to 4. Multiplying by n instead of adding up keeps rounding errors from
    // building up down the layer.
    for (int n = 0;; ++n) {
        const double y = 0.68 * p + n * p;
        if (!(y < h))
            break;
        rects.emplace_back(0, y, w, 0.32 * p);
    }
    painter.setBrush(rgb(0x000000, 0.3));
    painter.drawRects(rects.data(), static_cast<int>(rects.size()));

    // The stripes are the same on every row, and multiplying by a stripe scales each channel by
    // a factor of its own. So the three sets are multiplied once onto a white row, and that row,
    // stretched to the full height, is multiplied over the picture: the same result without
    // filling thousands of full-height rectangles.
    const QPaintDevice *device = painter.device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    // The row is made in device pixels, so narrow stripes keep their detail on a high-density
    // screen. Rounding up lets it reach the right edge when the width is not a whole number of
    // pixels.
    QImage row(std::max(1, static_cast<int>(std::ceil(w * ratio))), 1, QImage::Format_RGB32);
    row.setDevicePixelRatio(ratio);
    row.fill(Qt::white);
    {
        QPainter rowPainter(&row);
        rowPainter.setRenderHint(QPainter::Antialiasing, true);
        rowPainter.setPen(Qt::NoPen);
        rowPainter.setCompositionMode(QPainter::CompositionMode_Multiply);
        const std::array<QColor, 3> stripes {QColor::fromRgbF(1.0f, 0.3f, 0.22f, 0.13f),
            QColor::fromRgbF(0.35f, 1.0f, 0.3f, 0.13f), QColor::fromRgbF(0.3f, 0.4f, 1.0f, 0.13f)};
        for (int j = 0; j < 3; ++j) {
            rects.clear();
            for (int n = 0;; ++n) {
                // The three sets start a third of a pitch apart and each stripe is 0.28 of a pitch
                // wide, so neighbours do not overlap: at a pitch of 3 they start at 0, 1 and 2 and
                // are 0.84 wide.
                const double x = j * p / 3 + n * p;
                if (!(x < w))
                    break;
                rects.emplace_back(x, 0, 0.28 * p, 1);
            }
            rowPainter.setBrush(stripes.at(static_cast<size_t>(j)));
            rowPainter.drawRects(rects.data(), static_cast<int>(rects.size()));
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(0, 0, row.width() / ratio, h), row);

    // Back to normal blending, or the vignette and the frame would be multiplied into the picture
    // too.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    {
        painter.save();
        // The gradient is set up in a unit square, and the scaling stretches its circles into
        // ellipses that fit the layer.
        painter.scale(w, h);
        // Stops run from the focal radius 0.1 to the outer radius 0.7, so the stop at 0.3 lies at
        // 0.1 + 0.3 * 0.6 = 0.28 and the middle is clear up to there.
        QRadialGradient vignette(QPointF(0.5, 0.46), 0.7, QPointF(0.5, 0.46), 0.1);
        const QColor warm = QColor::fromRgbF(0.08f, 0.04f, 0.015f);
        vignette.setColorAt(0, Qt::transparent);
        vignette.setColorAt(0.3, Qt::transparent);
        vignette.setColorAt(0.7, rgb(warm.rgb(), 0.07));
        vignette.setColorAt(1, rgb(warm.rgb(), 0.28));
        painter.fillRect(QRectF(0, 0, 1, 1), vignette);
        painter.restore();
    }

    QPainterPath frame;
    // Inset by half the pen width, so the whole stroke falls inside the layer.
    frame.addRoundedRect(QRectF(0, 0, w, h).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    painter.strokePath(frame, QPen(rgb(0x000000, 0.25), 1.5));
    painter.restore();
}

void drawSpaceAtmosphere(QPainter &painter, SpacePreset space, QSizeF size, double elapsed, bool reducedTransparency,
    const std::optional<SpaceIllustrationLayout> &layout)
{
    const double w = size.width();
    const double h = size.height();
    if (reducedTransparency || !(w > 0) || !(h > 0))
        return;
    const double t = std::isfinite(elapsed) && elapsed >= 0 ? elapsed : 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (space) {
    case SpacePreset::morningCafe:
        for (int k = 0; k < 3; ++k) {
            // The three wisps are a third of a cycle apart, and a cycle takes about 8.3 s. Within
            // it q raises the wisp by a tenth of the height and fades it out: at 5 s the first has
            // q = 0.6, stands at 0.69 of the drawn picture and has an opacity of 0.22.
            const double q = frac(0.12 * t + k / 3.0);
            const double baseX = layout ? layout->origin.x() + 0.119 * layout->drawnSize.width() : 0.079 * w;
            const double y
                = layout ? layout->origin.y() + (0.75 - 0.1 * q) * layout->drawnSize.height() : h * (0.71 - 0.1 * q);
            const double x = baseX + 2 * std::sin(0.7 * t + k);
            QPainterPath wisp(QPointF(x, y));
            wisp.quadTo(QPointF(x - 5, y - 5), QPointF(x + 2, y - 9));
            QPen pen(rgb(0xFFF3D7, 0.55 * (1 - q)), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.strokePath(wisp, pen);
        }
        break;
    case SpacePreset::rainyWindow: {
        const QPen pen(rgb(0xD0DFDB, 0.24), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        for (int i = 0; i < 18; ++i) {
            // Progress down the pane, from 0 to 1. The start differs per streak and there are
            // three speeds, so the streaks do not fall in step.
            const double s = frac(0.137 * i + t * (0.055 + 0.008 * (i % 3)));
            // A fixed scatter instead of random numbers, so each streak keeps its column between
            // repaints: 0, 0.37, 0.74, 0.11 and so on.
            const double spread = ((37 * i) % 100) / 100.0;
            QLineF streak;
            // Saved and restored per streak because the clips intersect. The two panes do not
            // overlap, so a clip left over from one would hide the streaks of the other.
            painter.save();
            if (layout) {
                const QRectF pane = i % 2 == 0 ? QRectF(0.207, 0.139, 0.34, 0.532) : QRectF(0.584, 0.139, 0.258, 0.5);
                const double x = layout->origin.x()
                    + layout->drawnSize.width() * (pane.x() + (spread * 0.84 + 0.08) * pane.width());
                // The streak is 0.026 long, and taking that off the travel lets it end at the
                // pane's lower edge: in the left pane v stops at 0.645, and 0.645 + 0.026 is 0.139
                // + 0.532.
                const double v = pane.y() + s * (pane.height() - 0.026);
                const auto yAt = [&](double unit) { return layout->origin.y() + unit * layout->drawnSize.height(); };
                streak = QLineF(x, yAt(v), x - 1.5, yAt(v + 0.026));
                painter.setClipRect(layout->map(pane), Qt::IntersectClip);
            } else {
                const double x = w * (spread * 0.69 + 0.145);
                const double v = 0.11 + 0.51 * s;
                streak = QLineF(x, h * v, x - 1.5, h * (v + 0.026));
            }
            painter.setPen(pen);
            painter.drawLine(streak);
            painter.restore();
        }
        break;
    }
    case SpacePreset::midnightDesk:
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 7; ++i) {
            const double a = ((29 * i) % 100) / 100.0;
            const double b = ((47 * i) % 100) / 100.0;
            QPointF at;
            painter.save();
            if (layout) {
                const QRectF region = layout->map(QRectF(0.59, 0.04, 0.195, 0.17));
                // The points stay put, with a margin inside the region; just their opacity moves
                // with time, between 0.18 and 0.5, each at its own phase.
                const QPointF raw
                    = layout->map(QPointF(0.59 + (a * 0.84 + 0.08) * 0.195, 0.04 + (b * 0.8 + 0.1) * 0.17));
                // The spare of 2 is the side of the square drawn below, so it fits inside the
                // region even when the picture is small.
                at = QPointF(keptInside(raw.x(), region.left(), region.right(), 2),
                    keptInside(raw.y(), region.top(), region.bottom(), 2));
                painter.setClipRect(region, Qt::IntersectClip);
            } else {
                at = QPointF(w * (a * 0.26 + 0.56), h * (b * 0.3 + 0.15));
            }
            painter.fillRect(QRectF(at, QSizeF(2, 2)), rgb(0xE5D5FF, 0.18 + 0.16 * (1 + std::sin(0.45 * t + 1.7 * i))));
            painter.restore();
        }
        break;
    case SpacePreset::stillwater:
        for (int b = 0; b < 6; ++b) {
            // One wave drives both width and opacity, so a bar brightens as it grows, from 0.013
            // to 0.027 of the layer's width and from 0.1 to 0.28 in opacity.
            const double u = (1 + std::sin(0.5 * t + 1.3 * b)) / 2;
            const double barWidth = w * (0.013 + 0.014 * u);
            QPointF at;
            painter.save();
            if (layout) {
                const QRectF region = layout->map(QRectF(0.22, 0.47, 0.59, 0.26));
                const QPointF raw
                    = layout->map(QPointF(0.22 + (0.1 + 0.15 * b) * 0.59, 0.47 + (0.2 + 0.25 * (b % 3)) * 0.26));
                // The spare is the current bar width, so a bar near the right edge is moved left
                // as it grows instead of being cut off.
                at = QPointF(keptInside(raw.x(), region.left(), region.right(), barWidth),
                    keptInside(raw.y(), region.top(), region.bottom(), 1.5));
                painter.setClipRect(region, Qt::IntersectClip);
            } else {
                at = QPointF(w * (0.29 + 0.095 * b), h * (0.705 + 0.025 * (b % 3)));
            }
            painter.fillRect(QRectF(at, QSizeF(barWidth, 1.5)), rgb(0x92B9A8, 0.1 + 0.18 * u));
            painter.restore();
        }
        break;
    }
    painter.restore();
}

} // namespace plenk
