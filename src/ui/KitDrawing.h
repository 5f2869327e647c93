#pragma once

#include "ui/PlenkPalette.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QStringList>

#include <array>

class QPainter;

namespace plenk {

// The kit's drawings, painter-only so that tests and benchmarks render them into a QImage
// without widgets. Sizes are logical pixels.

// The 4 x 4 ordered-dither matrix, indexed [row mod 4][column mod 4]. The backdrop painter, the
// illustration quantiser and the drawn backdrops' dithered fills share it.
inline constexpr std::array<std::array<int, 4>, 4> bayerMatrix {
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};
[[nodiscard]] constexpr int bayerValue(int row, int column)
{
    return bayerMatrix.at(static_cast<size_t>(row & 3)).at(static_cast<size_t>(column & 3));
}

// The pixel-art landscape (sky ramp with a disc, two bands, water with glints). `faint` draws
// every cell at 5.5 % opacity. Antialiasing is turned off so neighbouring cells never seam.
void drawPixelBackdrop(QPainter &painter, bool faint, double width, double height);

// The cell size and grid of the backdrop: c = max(w / 160, h / 100, 3).
struct PixelBackdropGrid {
    double cell = 0;
    int columns = 0;
    int rows = 0;
};
[[nodiscard]] PixelBackdropGrid pixelBackdropGrid(double width, double height);

// The palette's fine texture, as one path filled or stroked once.
void drawTexture(QPainter &painter, const PlenkPalette &palette, double width, double height);

// The whole window background: gradient, wash and texture, or a flat backdropTop fill when
// transparency is reduced.
void paintBackground(QPainter &painter, const PlenkPalette &palette, bool reduceTransparency, QSizeF size);

// Keeps the last rendered background so that a repaint is one image copy. The picture only
// changes with the size, the palette, the transparency setting and the pixel ratio.
class BackgroundCache {
public:
    [[nodiscard]] const QImage &image(
        const PlenkPalette &palette, bool reduceTransparency, QSize size, qreal devicePixelRatio);
    // Lets the picture go; the next image() renders it anew.
    void clear() { m_image = QImage(); }

private:
    QImage m_image;
    PlenkPalette m_palette;
    bool m_reduceTransparency = false;
    QSize m_size;
    qreal m_ratio = 0;
};

// Full-width rectangles 1 high every 4, black at 7 %.
void drawScanlines(QPainter &painter, double width, double height);

// Rows of characters; each "1" lights a square cell of min(w, h) / 12.
void drawPixelCompanion(QPainter &painter, const QStringList &pixels, const QColor &lit, double width, double height);

// Everything that decides how a retro button looks in one state.
struct RetroButtonLook {
    QColor fill;
    QColor label;
    QColor outline;
    bool dashedOutline = false;
    QColor shadow; // transparent while pressed
    double pressOffset = 0; // how far the body moves down
};

struct RetroButtonState {
    bool primary = false;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    bool increaseContrast = false;
    bool reduceMotion = false;
};

[[nodiscard]] RetroButtonLook retroButtonLook(const PlenkPalette &palette, RetroButtonState state);

inline constexpr double retroButtonCornerRadius = 6;
inline constexpr double retroButtonShadowOffset = 2;
// Draws the shadow, the fill and the outline for a body rectangle `body` (the shadow lies
// below it, so callers keep 2 pixels free underneath).
void paintRetroButton(QPainter &painter, const QRectF &body, const RetroButtonLook &look);

// A stroke inside `shape` (the shape inset by half the line width), so it never spills out.
void strokeRoundedRectInside(
    QPainter &painter, const QRectF &shape, double radius, const QColor &color, double lineWidth, bool dashed = false);

// A soft drop shadow under a rounded rectangle `shape`: `color` fading out over `radius` pixels,
// moved down by `offsetY`. Callers keep room for it around the shape.
void drawSoftShadow(
    QPainter &painter, const QRectF &shape, double cornerRadius, const QColor &color, double radius, double offsetY);

// The integer percentage of a 0...1 value, truncated. A tiny bias keeps values such as 0.29
// and 0.57, whose binary form lies just below the decimal, from losing a point.
[[nodiscard]] int truncatedPercent(double value);
// "Off" for exactly 0, otherwise "N%".
[[nodiscard]] QString percentText(double value);
// "Off" for exactly 0, otherwise "N percent" (what a screen reader says).
[[nodiscard]] QString percentSpoken(double value);

} // namespace plenk
