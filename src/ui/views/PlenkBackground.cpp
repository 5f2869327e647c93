#include "ui/views/PlenkBackground.h"

#include "ui/Environment.h"
#include "ui/views/Accessibility.h"

#include <QPainter>

namespace plenk {

PlenkBackground::PlenkBackground(QWidget *parent)
    : QWidget(parent)
{
    ui::markDecorative(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ui::Environment::follow(this, [this](ui::Environment &environment) {
        m_palette = environment.palette();
        m_reduceTransparency = environment.reduceTransparency();
        update();
    });
}

void PlenkBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_cache.image(m_palette, m_reduceTransparency, size(), devicePixelRatioF()));
}

BackdropHost::BackdropHost(QWidget *parent)
    : QWidget(parent)
    , m_background(new PlenkBackground(this))
{
    m_background->lower();
}

void BackdropHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_background->lower();
}

} // namespace plenk
