/*
 * Draws a mug on its saucer and repaints it when the warm flag or the palette changes. setWarm()
 * and the environment callback store the new value and call update(); paintEvent() later hands the
 * stored state to the static paint(), which reads nothing from the widget and so can draw into
 * another painter as well. The layers go from back to front, from shadow to steam, and later ones
 * cover parts of earlier ones, so their order matters.
 */
#include "utilities/views/CoffeeMugView.h"

#include "ui/Environment.h"
#include "ui/PlenkTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace plenk {

namespace {

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplies the colour's own alpha instead of replacing it: alpha 0.5 with opacity 0.6 ends
    // at 0.3.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QPen stroke(const QColor &colour, double width, Qt::PenCapStyle cap = Qt::SquareCap)
{
    QPen pen(colour, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

void fillAndStroke(QPainter &painter, const QPainterPath &path, const QBrush &fill, const QPen &pen)
{
    // Fill first: the stroke is centred on the outline, so its inner half has to lie over the
    // fill.
    painter.fillPath(path, fill);
    painter.strokePath(path, pen);
}

QPainterPath ellipse(double x, double y, double width, double height)
{
    QPainterPath path;
    path.addEllipse(QRectF(x, y, width, height));
    return path;
}

} // namespace

CoffeeMugView::CoffeeMugView(bool isWarm, QWidget *parent)
    : QWidget(parent)
    , m_warm(isWarm)
{
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

void CoffeeMugView::setWarm(bool warm)
{
    if (warm == m_warm)
        return;
    m_warm = warm;
    update();
}

void CoffeeMugView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size(), m_warm, m_palette);
}

void CoffeeMugView::paint(QPainter &painter, QSizeF size, bool warm, const PlenkPalette &palette)
{
    const PlenkPalette &linen = PlenkPalette::morningCafe();
    // A 480 by 240 widget gives min(2, 1) = 1, and the mug is shifted right by (480 - 240) / 2 =
    // 120.
    const double scale = std::min(size.width() / 240, size.height() / 240);
    // Written as a negation so that NaN is turned away along with zero and negative scales, before
    // save() needs its restore().
    if (!(scale > 0))
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate((size.width() - 240 * scale) / 2, (size.height() - 240 * scale) / 2);
    painter.scale(scale, scale);

    // Shadow and saucer.
    painter.fillPath(ellipse(31, 207, 184, 14), withOpacity(palette.shadowColor, 0.12));
    fillAndStroke(painter, ellipse(22, 195, 202, 22), linen.casing, stroke(withOpacity(linen.ink, 0.65), 2));
    painter.strokePath(ellipse(43, 201, 158, 10), stroke(withOpacity(linen.paper, 0.9), 2));

    // Handle: ink, casing and paper strokes, widest first.
    QPainterPath handle(QPointF(181, 100));
    handle.cubicTo(QPointF(238, 82), QPointF(238, 166), QPointF(185, 169));
    // Each narrower stroke leaves the edges of the wider one showing: 2 units of ink and 3.5 of
    // casing on either side.
    for (const auto &[colour, width] :
        {std::pair {linen.ink, 20.0}, std::pair {linen.casing, 16.0}, std::pair {linen.paper, 9.0}})
        painter.strokePath(handle, stroke(colour, width, Qt::RoundCap));

    // Body.
    QPainterPath body(QPointF(54, 90));
    body.lineTo(186, 90);
    body.lineTo(176, 182);
    body.quadTo(QPointF(174, 202), QPointF(156, 202));
    body.lineTo(83, 202);
    body.quadTo(QPointF(64, 202), QPointF(63, 182));
    body.closeSubpath();
    QLinearGradient bodyFill(QPointF(60, 110), QPointF(176, 200));
    bodyFill.setColorAt(0, linen.paper);
    bodyFill.setColorAt(1, linen.casing);
    fillAndStroke(painter, body, bodyFill, stroke(linen.ink, 2.5));

    // Rim, coffee and its ring.
    fillAndStroke(painter, ellipse(53, 74, 134, 32), linen.paper, stroke(linen.ink, 2.5));
    painter.fillPath(ellipse(62, 81, 116, 19), linen.screen);
    painter.strokePath(ellipse(65, 83, 110, 15), stroke(linen.green, 1.5));

    // Highlight, word mark and label plate.
    QPainterPath highlight(QPointF(72, 115));
    highlight.lineTo(77, 169);
    painter.strokePath(highlight, stroke(withOpacity(linen.paper, 0.8), 4, Qt::RoundCap));
    painter.setFont(PlenkTheme::makeFont(23, QFont::ExtraBold, PlenkTheme::Design::rounded));
    painter.setPen(linen.ink);
    painter.drawText(QRectF(20, 148 - 20, 200, 40), Qt::AlignCenter, QStringLiteral("plenk."));
    QPainterPath plate;
    plate.addRoundedRect(QRectF(99, 172, 41, 4), 2, 2);
    painter.fillPath(plate, withOpacity(linen.green, 0.8));

    if (warm) {
        // `x` is where a wisp starts and `lift` how far it rises: 120 and 45 run from (120, 62) to
        // (123, 17).
        for (const auto &[x, lift] : {std::pair {92.0, 33.0}, std::pair {120.0, 45.0}, std::pair {147.0, 30.0}}) {
            QPainterPath wisp(QPointF(x, 62));
            wisp.cubicTo(QPointF(x - 15, 48), QPointF(x + 16, 42 - lift), QPointF(x + 3, 62 - lift));
            painter.strokePath(wisp, stroke(withOpacity(palette.mutedInk, 0.6), 3, Qt::RoundCap));
        }
    }
    painter.restore();
}

} // namespace plenk
