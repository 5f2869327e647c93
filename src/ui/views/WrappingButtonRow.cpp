#include "ui/views/WrappingButtonRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace plenk {

WrappingButtonRow::WrappingButtonRow(const QList<QWidget *> &buttons, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_buttons(buttons)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    for (QWidget *button : buttons)
        m_layout->addWidget(button, 0, Qt::AlignLeft);
    m_layout->addStretch(1);
}

bool WrappingButtonRow::isStacked() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

QSize WrappingButtonRow::minimumSizeHint() const
{
    int width = 0;
    for (const QWidget *button : m_buttons)
        width = std::max(width, button->sizeHint().width());
    return {width, m_layout->minimumSize().height()};
}

void WrappingButtonRow::resizeEvent(QResizeEvent *event)
{
    int needed = m_layout->spacing() * static_cast<int>(m_buttons.size() - 1);
    for (const QWidget *button : std::as_const(m_buttons))
        needed += button->sizeHint().width();
    const auto direction = needed <= event->size().width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
    QWidget::resizeEvent(event);
}

} // namespace plenk
