/*
 * Draws a line one pixel thick by filling the whole widget; the environment callback stores the
 * colour and asks for a repaint.
 */
#include "ui/views/HairlineRule.h"

#include "ui/Environment.h"
#include "ui/views/Accessibility.h"

#include <QPainter>

namespace plenk::ui {

HairlineRule::HairlineRule(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    // Only the thickness is fixed; the length is left to the surrounding layout.
    if (orientation == Qt::Vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
    markDecorative(this);
    Environment::follow(this, [this](Environment &environment) {
        m_color = environment.palette().line;
        update();
    });
}

void HairlineRule::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color);
}

} // namespace plenk::ui
