/*
 * Paints the backdrop of a Space from flat shapes, dithers and lines given in unit coordinates, so
 * one set of numbers fits canvases of different sizes. The entry point takes the illustration when
 * there is one; otherwise it prepares the painter, wraps it in a Canvas and runs the routine of
 * that Space. Canvas turns unit values into points and hands dithers, polygons and lines to the
 * free functions near the end. Shapes are opaque and painted back to front without clipping, so
 * the order of calls decides what is seen.
 */
#include "space/SpaceSceneDrawing.h"

#include "space/SpaceIllustration.h"
#include "ui/KitDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace plenk {

namespace {

QPointF scaled(QSizeF canvas, QPointF unit)
{
    return {unit.x() * canvas.width(), unit.y() * canvas.height()};
}

// The drawing operations on one canvas, in unit coordinates.
class Canvas {
public:
    // Keeps a reference to the painter, so a Canvas must not outlive it; drawSpaceScene keeps both
    // within one call.
    Canvas(QPainter &painter, QSizeF size)
        : m_painter(painter)
        , m_size(size)
    {
    }

    [[nodiscard]] double width() const { return m_size.width(); }
    [[nodiscard]] double height() const { return m_size.height(); }

    // QColor built from a QRgb ignores the alpha byte, so a literal such as 0xE7D8B9 paints fully
    // opaque.
    void rect(double x, double y, double w, double h, QRgb color)
    {
        m_painter.fillRect(unitRect(x, y, w, h), QColor(color));
    }
    void dither(QRgb color, int level, double cell, double x, double y, double w, double h)
    {
        fillDitheredRect(m_painter, m_size, color, level, cell, QRectF(x, y, w, h));
    }
    // Centre in unit coordinates, radius as a fraction of the height.
    void circle(double cx, double cy, double r, QRgb color) { circleAt(scaled(m_size, {cx, cy}), r * height(), color); }
    // Takes points, with one radius for both axes, so the disc stays round on a wide canvas;
    // ellipse() below scales each axis by itself and stretches with it.
    void circleAt(QPointF centre, double radius, QRgb color)
    {
        fillPath(ellipsePath(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius)), color);
    }
    void ellipse(double x, double y, double w, double h, QRgb color)
    {
        fillPath(ellipsePath(unitRect(x, y, w, h)), color);
    }
    void polygon(std::initializer_list<QPointF> points, QRgb color) { fillPolygon(m_painter, m_size, points, color); }
    void polyline(std::initializer_list<QPointF> points, QRgb color, double lineWidth)
    {
        strokePolyline(m_painter, m_size, points, color, lineWidth);
    }
    [[nodiscard]] QRectF unitRect(double x, double y, double w, double h) const
    {
        return {x * width(), y * height(), w * width(), h * height()};
    }
    [[nodiscard]] QPainter &painter() { return m_painter; }

private:
    static QPainterPath ellipsePath(const QRectF &bounds)
    {
        QPainterPath path;
        path.addEllipse(bounds);
        return path;
    }
    void fillPath(const QPainterPath &path, QRgb color) { m_painter.fillPath(path, QColor(color)); }

    QPainter &m_painter;
    QSizeF m_size;
};

// Runs from the wall through the window and its view to the counter and cup. Moving a call earlier
// lets later shapes cover it.
void drawMorningCafe(Canvas &c)
{
    c.rect(0, 0, 1, 1, 0xE7D8B9); // wall
    c.rect(0, 0.03, 1, 0.014, 0xEEDFC3); // picture rail
    c.dither(0xDACCAB, 2, 5, 0, 0.04, 1, 0.75);
    c.rect(0.176, 0.075, 0.648, 0.6, 0x987D5C); // window frame
    // Laid over the solid frame rectangle, leaving a rim of it: 0.014 at the left and right, 0.02
    // at the top and 0.028 at the bottom.
    c.rect(0.19, 0.095, 0.62, 0.552, 0xDCE0C8); // glass
    c.rect(0.19, 0.095, 0.62, 0.22, 0xE8E5CF); // upper sky
    // Uses the glass colour across the lower edge of the upper sky, which ends at 0.315. The dots
    // show from 0.2 down to that edge and vanish into the glass below, which softens the step
    // between the two tones.
    c.dither(0xDCE0C8, 5, 4, 0.19, 0.2, 0.62, 0.18);
    c.circle(0.702, 0.21, 0.064, 0xF8EDC6); // sun
    // The outer points sit exactly on the glass edges (0.19, 0.81 and 0.647). Nothing clips the
    // hills, so a point beyond those values would paint over the frame.
    c.polygon({{0.19, 0.5}, {0.27, 0.39}, {0.34, 0.43}, {0.42, 0.35}, {0.55, 0.46}, {0.67, 0.37}, {0.81, 0.43},
                  {0.81, 0.647}, {0.19, 0.647}},
        0xBAC2AB);
    // Four of the blocks end at 0.647, the bottom of the glass; the second one, ending at 0.482,
    // is a smaller block on top of the first.
    for (const QRectF &roof : {QRectF(0.22, 0.48, 0.066, 0.167), QRectF(0.235, 0.45, 0.04, 0.032),
             QRectF(0.325, 0.525, 0.088, 0.122), QRectF(0.673, 0.47, 0.074, 0.177), QRectF(0.738, 0.53, 0.055, 0.117)})
        c.rect(roof.x(), roof.y(), roof.width(), roof.height(), 0xAAB29A);
    // The bars come after the view, since they have to cross in front of the hills and roofs.
    c.rect(0.39, 0.095, 0.01, 0.56, 0x987D5C); // mullions and transom
    c.rect(0.606, 0.095, 0.01, 0.56, 0x987D5C);
    c.rect(0.19, 0.346, 0.62, 0.015, 0x987D5C);
    c.rect(0.164, 0.655, 0.672, 0.028, 0xB0956F); // sill and its lip
    c.rect(0.166, 0.683, 0.668, 0.012, 0xC9B38D);
    c.rect(0.077, 0.044, 0.003, 0.16, 0x887653); // hanging lamp
    c.polygon({{0.046, 0.244}, {0.058, 0.182}, {0.102, 0.182}, {0.117, 0.244}}, 0x70806A);
    c.rect(0.048, 0.245, 0.067, 0.008, 0xF3E6BD);
    c.polygon({{0.92, 0.735}, {0.94, 0.735}, {0.955, 0.79}, {0.91, 0.79}}, 0xAC7960); // plant
    c.polyline({{0.932, 0.738}, {0.926, 0.448}}, 0x657854, 2);
    // The four leaves alternate left and right of the stem, each 0.0522 higher than the one
    // before: 0.6597, 0.6075, 0.5553, 0.5031.
    c.polygon({{0.932, 0.6597}, {0.899, 0.6187}, {0.907, 0.6697}, {0.932, 0.6727}}, 0x657854);
    c.polygon({{0.932, 0.6075}, {0.965, 0.5665}, {0.957, 0.6175}, {0.932, 0.6205}}, 0x7F906E);
    c.polygon({{0.932, 0.5553}, {0.899, 0.5143}, {0.907, 0.5653}, {0.932, 0.5683}}, 0x657854);
    c.polygon({{0.932, 0.5031}, {0.965, 0.4621}, {0.957, 0.5131}, {0.932, 0.5161}}, 0x7F906E);
    c.rect(0, 0.792, 1, 0.208, 0xA98761); // counter
    c.rect(0, 0.792, 1, 0.019, 0xCCAD80);
    c.rect(0, 0.813, 1, 0.008, 0x806444);
    c.dither(0x9D7A55, 3, 5, 0, 0.88, 1, 0.12);
    for (const double x : {0.12, 0.42, 0.76})
        c.rect(x, 0.836, 0.0015, 0.164, 0x987650);
    c.ellipse(0.047, 0.771, 0.077, 0.015, 0x8A7151); // cup: saucer
    {
        QPainterPath body;
        // Taken from the height for both axes so the corners stay circular: 8 points on a canvas
        // 1000 high.
        const double radius = 0.008 * c.height();
        body.addRoundedRect(c.unitRect(0.061, 0.724, 0.045, 0.055), radius, radius);
        c.painter().fillPath(body, QColor(0xEEE3C9));
        QPainterPath handle;
        handle.addEllipse(c.unitRect(0.102, 0.732, 0.017, 0.033));
        c.painter().strokePath(handle, QPen(QColor(0xEEE3C9), 2));
    }
    // Comes after the cup body, whose top edge at 0.724 it overlaps.
    c.ellipse(0.064, 0.722, 0.039, 0.01, 0x776148); // coffee
}

// Built like the café scene, back to front, with the rain between the view and the window bars.
void drawRainyWindow(Canvas &c)
{
    c.rect(0, 0, 1, 1, 0x536A73); // wall
    c.dither(0x4B626D, 3, 5, 0, 0, 1, 0.79);
    c.rect(0.108, 0.067, 0.784, 0.617, 0x334E5A); // window frame
    c.rect(0.123, 0.086, 0.754, 0.574, 0x66848A); // glass
    c.rect(0.123, 0.086, 0.754, 0.2, 0x80989A); // upper sky
    // The same softening as in the café: glass-coloured dots that show only on the upper sky, down
    // to its edge at 0.286.
    c.dither(0x66848A, 6, 4, 0.123, 0.19, 0.754, 0.25);
    c.polygon({{0.123, 0.49}, {0.24, 0.43}, {0.31, 0.46}, {0.41, 0.38}, {0.51, 0.47}, {0.6, 0.42}, {0.69, 0.49},
                  {0.81, 0.44}, {0.877, 0.47}, {0.877, 0.66}, {0.123, 0.66}},
        0x55717A);
    constexpr std::array buildings {0.14, 0.24, 0.37, 0.47, 0.6, 0.73, 0.82};
    for (size_t k = 0; k < buildings.size(); ++k) {
        const double x = buildings.at(k);
        // Cycles through three heights, 0.075, 0.102 and 0.129. Subtracting h from 0.66, the
        // bottom of the glass, stands the buildings on that edge, and the lit window starts 0.02
        // below each top.
        const double h = 0.075 + 0.027 * static_cast<double>(k % 3);
        c.rect(x, 0.66 - h, 0.042, h, 0x405E69);
        c.rect(x + 0.009, 0.68 - h, 0.008, 0.014, 0xB3B5A0);
    }
    // Multiplying by 31 and 43 modulo 100 scatters the streaks while keeping them the same on each
    // repaint. For k = 1 the streak starts at u = 0.139 + 0.71 * 0.31 = 0.3591 and v = 0.11 + 0.49
    // * 0.43 = 0.3207. The largest possible v is about 0.595, so even with its length of 0.035 a
    // streak ends above the glass bottom at 0.66.
    for (int k = 0; k < 28; ++k) {
        const double u = 0.139 + 0.71 * ((31 * k) % 100) / 100.0;
        const double v = 0.11 + 0.49 * ((43 * k) % 100) / 100.0;
        c.polyline({{u, v}, {u - 0.002, v + 0.035}}, 0x9AB0B1, 0.7);
    }
    c.rect(0.492, 0.086, 0.017, 0.574, 0x334E5A); // mullion and transom
    c.rect(0.123, 0.366, 0.754, 0.014, 0x334E5A);
    c.rect(0.103, 0.665, 0.794, 0.03, 0x819399); // sill
    c.rect(0.103, 0.695, 0.794, 0.016, 0x3F5761);
    c.rect(0, 0.792, 1, 0.208, 0x344D58); // floor
    c.rect(0, 0.792, 1, 0.018, 0x778C92);
    c.rect(0, 0.815, 1, 0.009, 0x263E49);
    c.dither(0x2E4651, 4, 5, 0, 0.875, 1, 0.125);
    c.rect(0.03, 0.754, 0.095, 0.024, 0x83928C); // book stack
    c.rect(0.041, 0.723, 0.078, 0.025, 0xB3AEA0);
    c.rect(0.048, 0.699, 0.066, 0.019, 0x8E8B9B);
    c.rect(0.05, 0.733, 0.062, 0.005, 0xD3C9B4);
    c.polyline({{0.943, 0.731}, {0.937, 0.496}}, 0x667F72, 2); // plant
    c.polygon({{0.943, 0.6675}, {0.91, 0.6265}, {0.918, 0.6775}, {0.943, 0.6805}}, 0x667F72);
    c.polygon({{0.943, 0.6252}, {0.976, 0.5842}, {0.968, 0.6352}, {0.943, 0.6382}}, 0x8BA491);
    c.polygon({{0.943, 0.5829}, {0.91, 0.5419}, {0.918, 0.5929}, {0.943, 0.5959}}, 0x667F72);
    c.polygon({{0.943, 0.5406}, {0.976, 0.4996}, {0.968, 0.5506}, {0.943, 0.5536}}, 0x8BA491);
    // The pot and its rim come after the stem and cover its foot at 0.731.
    c.polygon({{0.915, 0.728}, {0.971, 0.728}, {0.961, 0.785}, {0.925, 0.785}}, 0xB4A18C);
    c.rect(0.91, 0.722, 0.066, 0.011, 0xC7B49C);
}

// Light is painted as opaque shapes too: the lamp's glow goes onto the wall before the lamp and
// the desk.
void drawMidnightDesk(Canvas &c)
{
    c.rect(0, 0, 1, 1, 0x2A2839); // wall
    c.dither(0x252334, 3, 5, 0, 0, 1, 0.8);
    c.rect(0.514, 0.079, 0.363, 0.582, 0x4D485D); // window frame
    c.rect(0.529, 0.098, 0.333, 0.543, 0x172038); // night sky
    c.dither(0x242942, 5, 4, 0.529, 0.37, 0.333, 0.27);
    c.circle(0.774, 0.216, 0.059, 0xE4D9B9); // moon, then the sky cuts the crescent
    // The sideways shift is a fraction of the height, like the radius, so the crescent keeps its
    // shape at other aspect ratios. On 1600 by 1000 the moon is centred at (1238.4, 216) with
    // radius 59, the cut at (1265.4, 197) with radius 54. The cut must match the sky colour.
    c.circleAt(QPointF(0.774 * c.width() + 0.027 * c.height(), 0.197 * c.height()), 0.054 * c.height(), 0x172038);
    // Scattered by the same modulo method as the rain; every third star, five of the fifteen, gets
    // the brighter colour.
    for (int k = 0; k < 15; ++k) {
        c.rect(0.55 + 0.29 * ((31 * k) % 100) / 100.0, 0.14 + 0.32 * ((47 * k) % 100) / 100.0, 0.002, 0.005,
            k % 3 == 0 ? 0xC8BDD8 : 0x7E819D);
    }
    c.polygon({{0.529, 0.6}, {0.59, 0.52}, {0.635, 0.56}, {0.7, 0.49}, {0.77, 0.56}, {0.83, 0.52}, {0.862, 0.55},
                  {0.862, 0.641}, {0.529, 0.641}},
        0x292B44);
    c.rect(0.69, 0.098, 0.01, 0.543, 0x4D485D); // mullion
    c.rect(0.509, 0.645, 0.375, 0.025, 0x615870); // sill
    c.rect(0.053, 0.21, 0.285, 0.025, 0x554A5C); // shelf
    constexpr std::array books {0.075, 0.1, 0.129, 0.163, 0.191};
    constexpr std::array<QRgb, 3> bookColors {0x877389, 0x777D8D, 0xAD937B};
    for (size_t k = 0; k < books.size(); ++k) {
        // Height and colour both follow k % 3, so a height goes with one colour: 0.076, 0.094 and
        // 0.112 in turn. The books end at 0.209, just above the shelf at 0.21.
        const double h = 0.076 + 0.018 * static_cast<double>(k % 3);
        c.rect(books.at(k), 0.209 - h, 0.019, h, bookColors.at(k % 3));
    }
    c.rect(0.25, 0.165, 0.055, 0.037, 0x75687D); // box on the shelf
    c.rect(0.257, 0.158, 0.041, 0.007, 0xA393AE);
    // Two nested cones, the inner one lighter, and a dither inside fake a falloff without
    // transparency. Both cones end at 0.792, where the desk begins.
    c.polygon({{0.076, 0.41}, {0.146, 0.41}, {0.344, 0.792}, {0.013, 0.792}}, 0x474044); // lamplight
    c.polygon({{0.085, 0.42}, {0.137, 0.42}, {0.284, 0.792}, {0.035, 0.792}}, 0x554747);
    c.dither(0x63514B, 3, 5, 0.058, 0.57, 0.165, 0.215);
    c.polyline({{0.078, 0.774}, {0.088, 0.57}, {0.142, 0.39}}, 0x928574, 4); // desk lamp
    c.polygon({{0.068, 0.398}, {0.096, 0.318}, {0.153, 0.34}, {0.172, 0.403}}, 0x938576);
    c.rect(0.069, 0.405, 0.103, 0.014, 0xE1C693);
    c.rect(0, 0.792, 1, 0.208, 0x564A51); // desk
    c.rect(0, 0.792, 1, 0.017, 0x958077);
    c.rect(0, 0.814, 1, 0.009, 0x352F3E);
    c.dither(0x4A404A, 4, 5, 0, 0.87, 1, 0.13);
    // Drawn after the pole to cover its lower end at 0.774.
    c.ellipse(0.043, 0.766, 0.101, 0.025, 0x8D7C71); // lamp foot
    c.polygon({{0.87, 0.741}, {0.957, 0.751}, {0.971, 0.785}, {0.876, 0.779}}, 0xB4A18F); // notebook
    c.polygon({{0.879, 0.736}, {0.961, 0.747}, {0.97, 0.777}, {0.882, 0.769}}, 0xD2C5AA);
    c.polyline({{0.9, 0.749}, {0.942, 0.755}}, 0xA3978B, 1);
    c.polyline({{0.903, 0.759}, {0.937, 0.764}}, 0xA3978B, 1);
}

void drawStillwater(Canvas &c)
{
    // Has to come first, because the shore, reeds and jetty are painted on top of it.
    drawPixelBackdrop(c.painter(), false, c.width(), c.height()); // the lake landscape
    c.polygon({{0, 0.811}, {0.055, 0.802}, {0.124, 0.817}, {0.25, 0.815}, {0.38, 0.813}, {0.5, 0.811}, {0.66, 0.816},
                  {0.8, 0.81}, {0.88, 0.799}, {1, 0.815}, {1, 1}, {0, 1}},
        0x1E3539); // near shore
    c.dither(0x193035, 5, 4, 0, 0.84, 1, 0.16);
    constexpr std::array reeds {0.018, 0.029, 0.041, 0.055, 0.071};
    for (size_t k = 0; k < reeds.size(); ++k) {
        const double x = reeds.at(k);
        // The tops cycle through 0.69, 0.715 and 0.74. The seed head starts 0.005 above the stem's
        // tip and hangs down over it.
        const double top = 0.69 + 0.025 * static_cast<double>(k % 3);
        c.polyline({{x, 0.825}, {x + 0.009, top}}, 0x657F6B, 1.5);
        c.polyline({{x + 0.005, 0.774}, {x - 0.011, 0.742}}, 0x657F6B, 1);
        c.rect(x + 0.007, top - 0.005, 0.004, 0.036, 0xA09B77);
    }
    c.polygon({{0.905, 0.802}, {1, 0.786}, {1, 0.855}, {0.905, 0.859}}, 0x675F53); // jetty
    c.polyline({{0.91, 0.821}, {1, 0.809}}, 0x95866B, 1.4);
    c.polyline({{0.91, 0.842}, {1, 0.834}}, 0x3C4645, 1.4);
    // The posts follow the planks so that they stand in front of them.
    c.rect(0.93, 0.814, 0.013, 0.101, 0x4E5148);
    c.rect(0.972, 0.804, 0.013, 0.107, 0x4E5148);
    for (const QPointF &stone : {QPointF(0.12, 0.9), QPointF(0.29, 0.86), QPointF(0.57, 0.92), QPointF(0.78, 0.885)}) {
        c.rect(stone.x(), stone.y(), 0.012, 0.009, 0x40534D);
        c.rect(stone.x() + 0.015, stone.y() - 0.005, 0.006, 0.007, 0x40534D);
    }
}

} // namespace

// Walks the cells row by row from the rectangle's own top left corner, so the pattern moves with
// the rectangle and not with the canvas.
QList<QRectF> ditherDots(const QRectF &rect, int level, double cell)
{
    QList<QRectF> dots;
    // The negated comparisons turn away NaN as well as zero and negative sizes, before the
    // divisions below.
    if (level <= 0 || !(cell > 0) || !(rect.width() > 0) || !(rect.height() > 0))
        return dots;
    // Rounding up keeps a partly covered last cell. A width of 11 with cells of 5 gives 3 columns
    // at 0, 5 and 10, and the last dot is cut to 1 point wide.
    const int columns = static_cast<int>(std::ceil(rect.width() / cell));
    const int rows = static_cast<int>(std::ceil(rect.height() / cell));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (bayerValue(i, j) >= level)
                continue;
            const double x = rect.left() + j * cell;
            const double y = rect.top() + i * cell;
            dots.append(QRectF(x, y, std::min(rect.right() - x, 1.5), std::min(rect.bottom() - y, 1.5)));
        }
    }
    return dots;
}

void fillDitheredRect(QPainter &painter, QSizeF canvas, QRgb color, int level, double cell, const QRectF &unitRect)
{
    const QRectF rect(scaled(canvas, unitRect.topLeft()), scaled(canvas, unitRect.bottomRight()));
    const QList<QRectF> dots = ditherDots(rect, level, cell);
    if (dots.isEmpty())
        return;
    QPainterPath path;
    for (const QRectF &dot : dots)
        path.addRect(dot);
    painter.fillPath(path, QColor(color));
}

void fillPolygon(QPainter &painter, QSizeF canvas, std::initializer_list<QPointF> unitPoints, QRgb color)
{
    // The path starts at the first point, so an empty list must leave before it is read.
    if (unitPoints.size() == 0)
        return;
    QPainterPath path(scaled(canvas, *unitPoints.begin()));
    for (auto it = unitPoints.begin() + 1; it != unitPoints.end(); ++it)
        path.lineTo(scaled(canvas, *it));
    path.closeSubpath();
    painter.fillPath(path, QColor(color));
}

// The line width is in points and does not grow with the canvas. Square caps carry each open end
// half a width beyond its point.
void strokePolyline(
    QPainter &painter, QSizeF canvas, std::initializer_list<QPointF> unitPoints, QRgb color, double lineWidth)
{
    if (unitPoints.size() == 0)
        return;
    QPainterPath path(scaled(canvas, *unitPoints.begin()));
    for (auto it = unitPoints.begin() + 1; it != unitPoints.end(); ++it)
        path.lineTo(scaled(canvas, *it));
    QPen pen(QColor(color), lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
}

void drawSpaceScene(QPainter &painter, SpacePreset space, QSizeF canvas)
{
    // Written this way round so that a NaN size is refused too.
    if (!(canvas.width() > 0) || !(canvas.height() > 0))
        return;
    // Pairs with the restore() at the end, which gives the caller back its pen and antialiasing
    // setting; a return added in between would leave them changed.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    Canvas c(painter, canvas);
    switch (space) {
    case SpacePreset::morningCafe:
        drawMorningCafe(c);
        break;
    case SpacePreset::rainyWindow:
        drawRainyWindow(c);
        break;
    case SpacePreset::midnightDesk:
        drawMidnightDesk(c);
        break;
    case SpacePreset::stillwater:
        drawStillwater(c);
        break;
    }
    painter.restore();
}

void drawSpaceSceneDrawing(QPainter &painter, SpacePreset space, QSizeF canvas, const SpaceIllustrations &illustrations)
{
    const SpaceIllustrations::Entry &illustration = illustrations.entry(space);
    if (illustration.exists()) {
        // The source size goes along because the display image may have been reduced and no longer
        // tells the original dimensions.
        drawIllustratedArtwork(painter, illustration.display, illustration.sourceSize, canvas);
        return;
    }
    drawSpaceScene(painter, space, canvas);
}

} // namespace plenk
