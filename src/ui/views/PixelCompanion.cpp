/*
 * Paints a figure from rows of text in a colour copied from the environment. New rows or a new
 * palette just schedule a repaint, and drawPixelCompanion then fits the figure to the widget's
 * current size.
 */
#include "ui/views/PixelCompanion.h"

#include "ui/Environment.h"
#include "ui/KitDrawing.h"
#include "ui/views/Accessibility.h"

#include <QPainter>

namespace plenk {

PixelCompanion::PixelCompanion(const QStringList &pixels, QWidget *parent)
    : QWidget(parent)
    , m_pixels(pixels)
{
    ui::markDecorative(this);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_lit = environment.palette().phosphor;
        update();
    });
}

void PixelCompanion::setPixels(const QStringList &pixels)
{
    if (pixels == m_pixels)
        return;
    m_pixels = pixels;
    update();
}

void PixelCompanion::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawPixelCompanion(painter, m_pixels, m_lit, width(), height());
}

} // namespace plenk
