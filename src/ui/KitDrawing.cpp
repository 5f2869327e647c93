/*
 * Paints the kit's look through a QPainter and words its percentages. For the window background,
 * control runs from BackgroundCache::image to paintBackground and on to drawTexture, which calls
 * drawPixelBackdrop for the stillwater palette. Buttons take two steps: retroButtonLook turns
 * palette and state into plain values, and paintRetroButton draws those values without knowing the
 * state. The painting functions that change pen, brush, hints or clip save and restore the
 * painter, so they can be nested. Only BackgroundCache keeps a picture between calls.
 */
#include "ui/KitDrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace plenk {

namespace {

// Scales the colour's own alpha instead of replacing it, so a half-transparent colour at 0.18 ends
// at 0.09 and a fully transparent one stays invisible.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

// The order must match the array in backdropColor(). The three sky steps stay first and
// consecutive because the painter computes sky0 + index, and backdropColorCount stays last because
// it sizes the arrays.
enum BackdropColor { sky0, sky1, sky2, disc, bandA, bandB, deep, glint, backdropColorCount };

QColor backdropColor(int index)
{
    static const std::array<QColor, backdropColorCount> colors {QColor::fromRgbF(0.15f, 0.24f, 0.31f),
        QColor::fromRgbF(0.34f, 0.43f, 0.46f), QColor::fromRgbF(0.68f, 0.61f, 0.51f),
        QColor::fromRgbF(0.90f, 0.81f, 0.64f), QColor::fromRgbF(0.23f, 0.37f, 0.40f),
        QColor::fromRgbF(0.13f, 0.28f, 0.32f), QColor::fromRgbF(0.09f, 0.21f, 0.26f),
        QColor::fromRgbF(0.57f, 0.75f, 0.65f)};
    return colors.at(static_cast<size_t>(index));
}

} // namespace

PixelBackdropGrid pixelBackdropGrid(double width, double height)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    // The empty grid has 0 columns and 0 rows, which drawPixelBackdrop() takes as nothing to draw.
    if (!(width > 0) || !(height > 0))
        return {};
    // A 1280 x 800 area gives cells of 8 in 160 columns and 100 rows. At 320 x 200 the minimum of
    // 3 wins, and rounding up gives 107 columns that end at 321, one pixel past the width.
    const double cell = std::max({width / 160, height / 100, 3.0});
    return {cell, static_cast<int>(std::ceil(width / cell)), static_cast<int>(std::ceil(height / cell))};
}

void drawPixelBackdrop(QPainter &painter, bool faint, double w, double h)
{
    const PixelBackdropGrid grid = pixelBackdropGrid(w, h);
    if (grid.columns == 0 || grid.rows == 0)
        return;
    const double c = grid.cell;
    const int n = grid.columns;
    const int m = grid.rows;
    const double radius = std::max(h * 0.075, 3.0);

    // Cells never overlap, so batching them per colour draws the same picture as one fill each.
    std::array<std::vector<QRectF>, backdropColorCount> cells;
    // A quarter of the grid per colour is only a starting capacity; a list that needs more grows.
    for (auto &list : cells)
        list.reserve(static_cast<size_t>(n) * static_cast<size_t>(m) / 4);

    // Cell edges are snapped to device pixels and shared by neighbours: a cell's right edge is
    // exactly the next cell's left edge, so no column or row seams or overlaps, whatever c is.
    const QPaintDevice *device = painter.device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    // At a ratio of 1.25 an edge at 3 is device position 3.75, which rounds to 4 and comes back as
    // 3.2 logical pixels.
    const auto snap = [ratio](double value) { return std::round(value * ratio) / ratio; };
    std::vector<double> columnEdges(static_cast<size_t>(n) + 1);
    for (int k = 0; k <= n; ++k)
        columnEdges.at(static_cast<size_t>(k)) = snap(c * k);

    for (int r = 0; r < m; ++r) {
        const double top = snap(c * r);
        const double bottom = snap(c * (r + 1));
        const double v = static_cast<double>(r) / m;
        // The sky ramp reaches its last step at v = 0.625, where t is 2. From there lower stays 1
        // and frac is 1, so each sky cell takes sky2.
        const double t = std::min(v * 3.2, 2.0);
        const int lower = std::min(static_cast<int>(std::floor(t)), 1);
        const double frac = t - lower;
        // dy and dx are distances from the disc's centre in units of its radius. They are scaled
        // by h and w first, so the disc stays round whatever the aspect ratio.
        const double dy = h * (v - 0.34) / radius;
        // The glint column widens towards the viewer, from a half width of 0.025 at the waterline
        // to nearly 0.075 at the bottom.
        const double glintHalfWidth = (v - 0.67) * 0.15 + 0.025;
        const bool everyThird = r % 3 == 0;
        const bool everySeventh = r % 7 == 0;
        const auto &bayerRow = bayerMatrix.at(static_cast<size_t>(r % 4));
        for (int k = 0; k < n; ++k) {
            const double u = static_cast<double>(k) / n;
            // Turns the matrix entries 0 to 15 into thresholds from 0.03125 to 0.96875. With v =
            // 0.25, frac is 0.8, so 13 of the 16 thresholds pick sky1 and the other three sky0.
            const double d = (bayerRow.at(static_cast<size_t>(k % 4)) + 0.5) * 0.0625;
            const int skyIndex = lower + (d < frac ? 1 : 0);
            const double dx = w * (u - 0.72) / radius;
            const int base = dx * dx + dy * dy < 1 ? disc : sky0 + skyIndex;
            // e1 and e2 are the wavy upper edges of the two bands. e2 is at most 0.635, so the
            // lower band has begun in each column before the water starts at 0.67.
            const double e1 = 0.48 + 0.07 * std::sin(9.5 * u) + 0.025 * std::cos(21 * u);
            const double e2 = 0.58 + 0.055 * std::sin(7 * u + 1.5);
            int colour = base;
            if (v > 0.67) {
                // The threshold d thins out the rows: below 0.55 lets 9 of the 16 matrix entries
                // through for glints, below 0.18 only 3 for the ripples. A glint takes precedence
                // where both kinds of row coincide.
                if (everyThird && std::abs(u - 0.72) < glintHalfWidth && d < 0.55)
                    colour = glint;
                else if (everySeventh && d < 0.18)
                    colour = bandA;
                else
                    colour = deep;
            } else if (v > e2) {
                // Tested before e1, because a cell below both edges belongs to the lower band.
                colour = bandB;
            } else if (v > e1) {
                colour = bandA;
            }
            cells.at(static_cast<size_t>(colour))
                .push_back(QRectF(QPointF(columnEdges.at(static_cast<size_t>(k)), top),
                    QPointF(columnEdges.at(static_cast<size_t>(k) + 1), bottom)));
        }
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    const double opacity = faint ? 0.055 : 1.0;
    for (int colour = 0; colour < backdropColorCount; ++colour) {
        const auto &list = cells.at(static_cast<size_t>(colour));
        if (list.empty())
            continue;
        painter.setBrush(withAlpha(backdropColor(colour), opacity));
        painter.drawRects(list.data(), static_cast<int>(list.size()));
    }
    painter.restore();
}

void drawTexture(QPainter &painter, const PlenkPalette &palette, double w, double h)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Every position is start + index * step so rounding never accumulates.
    switch (palette.texture) {
    // Squares of 1.2 stand 9 apart. Four to a tile lets fractional scales work: at 1.25 one step
    // is 11.25 device pixels, but a tile of 36 is exactly 45.
    case PlenkPalette::Texture::linen: {
        if (w <= 0 || h <= 0)
            break;
        const QColor dots = withAlpha(palette.ink, 0.045);
        // Thousands of antialiased squares cost over 100 ms per frame; the grid is periodic, so
        // draw one tile of 4 x 4 squares and repeat it. That is pixel-identical when the tile is
        // a whole number of device pixels, as it is at the usual scale factors.
        const QPaintDevice *device = painter.device();
        const double ratio = device ? device->devicePixelRatioF() : 1.0;
        const double tile = 36;
        const double deviceTile = tile * ratio;
        // A shift by whole device pixels (a piece of the window drawn on its own) keeps the tile
        // aligned, since a pattern brush follows the painter's transform.
        const QTransform transform = painter.transform();
        const auto wholePixels
            = [ratio](double value) { return std::abs(value * ratio - std::round(value * ratio)) < 1e-9; };
        // The offsets are logical, so they are multiplied by the ratio before the test. At 1.25 a
        // shift of 4 is 5 device pixels and passes, while a shift of 0.4 is half a pixel and
        // fails.
        const bool shiftOnly
            = transform.type() <= QTransform::TxTranslate && wholePixels(transform.dx()) && wholePixels(transform.dy());
        // Scaled, rotated or unevenly shifted painters, and ratios such as 1.1 where the tile
        // would be 39.6 pixels, take the slower path that draws each square.
        if (!shiftOnly || std::abs(deviceTile - std::round(deviceTile)) > 1e-9) {
            QPainterPath path;
            for (int j = 0; 9.0 * j < h; ++j) {
                for (int k = 0; 9.0 * k < w; ++k)
                    path.addRect(9.0 * k, 9.0 * j, 1.2, 1.2);
            }
            painter.fillPath(path, dots);
            break;
        }
        QImage pattern(static_cast<int>(std::round(deviceTile)), static_cast<int>(std::round(deviceTile)),
            QImage::Format_ARGB32_Premultiplied);
        pattern.setDevicePixelRatio(ratio);
        pattern.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is used as a brush.
            QPainter tilePainter(&pattern);
            tilePainter.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            for (int j = 0; j < 4; ++j) {
                for (int k = 0; k < 4; ++k)
                    path.addRect(9.0 * k, 9.0 * j, 1.2, 1.2);
            }
            tilePainter.fillPath(path, dots);
        }
        painter.fillRect(QRectF(0, 0, w, h), QBrush(pattern));
        break;
    }
    case PlenkPalette::Texture::rain: {
        if (h <= -30 || w <= 0)
            break;
        QPainterPath path;
        // Starting at -30 lets strokes enter from above the top edge: in the first row the odd
        // columns, lowered by 17, run from -13 to 9 and are partly visible.
        for (int j = 0; -30.0 + 42.0 * j < h; ++j) {
            const double y = -30.0 + 42.0 * j;
            for (int k = 0; 34.0 * k < w; ++k) {
                const double x = 34.0 * k;
                const double lowered = k % 2 == 1 ? y + 17 : y;
                path.moveTo(x, lowered);
                path.lineTo(x - 5, lowered + 22);
            }
        }
        QPen pen(withAlpha(palette.green, 0.085), 1);
        painter.strokePath(path, pen);
        break;
    }
    case PlenkPalette::Texture::night: {
        if (h <= 20 || w <= 18)
            break;
        QPainterPath path;
        for (int j = 0; 20.0 + 91.0 * j < h; ++j) {
            const double y = 20.0 + 91.0 * j;
            // Odd rows move right by 43 to break up the grid. The loop tests x before this shift,
            // so a dot can land beyond w and relies on the caller's clip.
            const double shift = j % 2 == 1 ? 43 : 0;
            for (int k = 0; 18.0 + 107.0 * k < w; ++k)
                path.addEllipse(QRectF(18.0 + 107.0 * k + shift, y, 1.6, 1.6));
        }
        painter.fillPath(path, withAlpha(palette.phosphor, 0.17));
        break;
    }
    case PlenkPalette::Texture::stillwater:
        drawPixelBackdrop(painter, true, w, h);
        break;
    }
    painter.restore();
}

void paintBackground(QPainter &painter, const PlenkPalette &palette, bool reduceTransparency, QSizeF size)
{
    const QRectF bounds(QPointF(0, 0), size);
    if (bounds.isEmpty())
        return;
    painter.save();
    // Textures and backdrop cells can reach past the right and bottom edges, so the clip holds
    // them to the background's rectangle.
    painter.setClipRect(bounds);
    if (reduceTransparency) {
        painter.fillRect(bounds, palette.backdropTop);
        painter.restore();
        return;
    }
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
    gradient.setColorAt(0, palette.backdropTop);
    gradient.setColorAt(1, palette.backdropBottom);
    painter.fillRect(bounds, gradient);

    // The wash has a fixed radius of 700 logical pixels around the top right corner, so it covers
    // a small window and only a part of a large one. It lies over the gradient and under the
    // texture.
    QRadialGradient wash(bounds.topRight(), 700);
    wash.setColorAt(0, withAlpha(palette.wash, 0.18));
    wash.setColorAt(1, withAlpha(palette.wash, 0));
    painter.fillRect(bounds, wash);

    drawTexture(painter, palette, size.width(), size.height());
    painter.restore();
}

const QImage &BackgroundCache::image(
    const PlenkPalette &palette, bool reduceTransparency, QSize size, qreal devicePixelRatio)
{
    // Each input that affects the picture must be part of this comparison, or a stale image would
    // be returned. The reference is to the member itself, so the next call with other inputs, or
    // clear(), changes what the caller holds.
    if (!m_image.isNull() && m_size == size && m_ratio == devicePixelRatio && m_palette == palette
        && m_reduceTransparency == reduceTransparency)
        return m_image;
    m_palette = palette;
    m_reduceTransparency = reduceTransparency;
    m_size = size;
    m_ratio = devicePixelRatio;
    // An empty size yields a null image, which never counts as a hit above.
    if (size.isEmpty()) {
        m_image = QImage();
        return m_image;
    }
    // The image is allocated in device pixels, so 800 x 600 at 1.25 becomes 1000 x 750. Setting
    // the ratio on it lets paintBackground() work in logical pixels and read the same ratio from
    // the painter's device.
    m_image = QImage((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(devicePixelRatio);
    // A newly allocated QImage has undefined pixels, and translucent palette colours would blend
    // with them.
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    paintBackground(painter, palette, reduceTransparency, QSizeF(size));
    return m_image;
}

void drawScanlines(QPainter &painter, double w, double h)
{
    if (h <= 0 || w <= 0)
        return;
    QPainterPath path;
    for (int i = 0; 4.0 * i < h; ++i)
        path.addRect(0, 4.0 * i, w, 1);
    painter.fillPath(path, QColor(0, 0, 0, qRound(255 * 0.07)));
}

void drawPixelCompanion(QPainter &painter, const QStringList &pixels, const QColor &lit, double w, double h)
{
    // Twelve cells span the shorter side, starting at the top left without centring. Longer rows
    // or additional rows are drawn beyond that square, as nothing here cuts them off.
    const double cell = std::min(w, h) / 12;
    if (!(cell > 0))
        return;
    QPainterPath path;
    for (qsizetype r = 0; r < pixels.size(); ++r) {
        const QString &row = pixels.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row.at(c) == u'1')
                path.addRect(static_cast<double>(c) * cell, static_cast<double>(r) * cell, cell, cell);
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // With winding fill, neighbouring cells that overlap by a rounding error stay lit; the default
    // odd-even rule would leave the overlap unfilled.
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, lit);
    painter.restore();
}

RetroButtonLook retroButtonLook(const PlenkPalette &palette, RetroButtonState state)
{
    // A disabled button ignores hover and press, so stale pointer state cannot change its look.
    // Being disabled also outranks primary below.
    const bool hovered = state.enabled && state.hovered;
    const bool pressed = state.enabled && state.pressed;
    RetroButtonLook look;
    if (!state.enabled) {
        look.label = palette.mutedInk;
        look.fill = palette.casing;
    } else if (state.primary) {
        look.label = palette.primaryLabel;
        look.fill = palette.green;
    } else {
        look.label = palette.ink;
        look.fill = hovered ? palette.paper : palette.panel;
    }
    look.outline = state.increaseContrast ? palette.ink : palette.line;
    look.dashedOutline = !state.enabled;
    // A pressed button loses its shadow even with reduced motion, so the press still shows when
    // the body does not move.
    look.shadow = pressed ? QColor(Qt::transparent) : withAlpha(palette.shadowColor, palette.isDark() ? 0.36 : 0.18);
    look.pressOffset = pressed && !state.reduceMotion ? 1 : 0;
    return look;
}

void strokeRoundedRectInside(
    QPainter &painter, const QRectF &shape, double radius, const QColor &color, double lineWidth, bool dashed)
{
    // The stroke is centred on its path, so half its width must come off both the rectangle and
    // the radius. A line of 1 on a 100 x 30 shape with radius 6 follows a 99 x 29 rectangle with
    // radius 5.5.
    const double inset = lineWidth / 2;
    const QRectF inner = shape.adjusted(inset, inset, -inset, -inset);
    if (inner.isEmpty())
        return;
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Dividing by the width keeps dashes and gaps 3 pixels long at any line width, which must be
    // above 0 here.
    if (dashed)
        pen.setDashPattern({3 / lineWidth, 3 / lineWidth}); // in units of the line width
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, std::max(0.0, radius - inset), std::max(0.0, radius - inset));
    painter.restore();
}

void paintRetroButton(QPainter &painter, const QRectF &body, const RetroButtonLook &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    if (look.shadow.alpha() > 0) {
        painter.setBrush(look.shadow);
        painter.drawRoundedRect(
            body.translated(0, retroButtonShadowOffset), retroButtonCornerRadius, retroButtonCornerRadius);
    }
    // Only the fill and outline move with the press; the shadow is placed from the resting body.
    const QRectF moved = body.translated(0, look.pressOffset);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(moved, retroButtonCornerRadius, retroButtonCornerRadius);
    strokeRoundedRectInside(painter, moved, retroButtonCornerRadius, look.outline, 1, look.dashedOutline);
    painter.restore();
}

void drawSoftShadow(
    QPainter &painter, const QRectF &shape, double cornerRadius, const QColor &color, double radius, double offsetY)
{
    const int steps = std::max(1, static_cast<int>(std::round(radius)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Nested rounded rectangles from the widest and faintest inwards; their alphas add up to
    // about the shadow colour's own near the shape's edge.
    const double total = steps * (steps + 1) / 2.0;
    // A radius of 4 gives spreads 2, 1, 0 and -1 with weights 0.1, 0.2, 0.3 and 0.4. Times 1.6,
    // the three rings that reach the shape's edge sum to 0.96. The cap matters at radius 1, where
    // the single weight would be 1.6.
    for (int i = steps; i >= 1; --i) {
        const double spread = i - steps / 2.0;
        const double weight = (steps - i + 1) / total;
        painter.setBrush(withAlpha(color, std::min(1.0, weight * 1.6)));
        const QRectF ring = shape.translated(0, offsetY).adjusted(-spread, -spread, spread, spread);
        const double corner = std::max(0.0, cornerRadius + spread);
        painter.drawRoundedRect(ring, corner, corner);
    }
    painter.restore();
}

int truncatedPercent(double value)
{
    // Converting NaN or infinity to int is undefined, so both become 0.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::trunc(value * 100 + 1e-9));
}

QString percentText(double value)
{
    // Only an exact zero is "Off": 0.004 reads "0%", and so does NaN, which compares unequal to 0.
    if (value == 0)
        return QStringLiteral("Off");
    return QString::number(truncatedPercent(value)) + u'%';
}

QString percentSpoken(double value)
{
    // The same zero test as percentText(), so the spoken and the visible text agree on when the
    // value is off.
    if (value == 0)
        return QStringLiteral("Off");
    return QString::number(truncatedPercent(value)) + QStringLiteral(" percent");
}

} // namespace plenk
