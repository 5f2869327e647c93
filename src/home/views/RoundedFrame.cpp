/*
 * Paints from its own copy of the palette, which the environment callback replaces before it asks
 * for a repaint.
 */
#include "home/views/RoundedFrame.h"

#include "ui/Environment.h"

#include <QPainter>

namespace plenk {

RoundedFrame::RoundedFrame(PaletteRole fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        update();
    });
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_palette.line, 1));
    painter.setBrush(color(m_palette, m_fill));
    // Moved in by half a pixel, the 1 pixel stroke covers 0 to 1 instead of being half cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace plenk
