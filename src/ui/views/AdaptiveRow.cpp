/*
 * Switches two widgets between a row and a stack as the available width changes. resizeEvent()
 * compares the new width with wideWidth(), and arrange() rebuilds the one layout only when the
 * answer changes.
 */
#include "ui/views/AdaptiveRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace plenk {

AdaptiveRow::AdaptiveRow(QWidget *first, QWidget *second, QWidget *parent)
    : QWidget(parent)
    , m_first(first)
    , m_second(second)
    , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    arrange(false);
}

QSize AdaptiveRow::minimumSizeHint() const
{
    // The minimum width is that of the wider control, not of both together, so a parent can shrink
    // a wide row far enough for it to stack.
    return {std::max(m_first->sizeHint().width(), m_second->sizeHint().width()), m_layout->minimumSize().height()};
}

QSize AdaptiveRow::sizeHint() const
{
    return {wideWidth(), m_layout->sizeHint().height()};
}

void AdaptiveRow::resizeEvent(QResizeEvent *event)
{
    arrange(event->size().width() >= wideWidth());
    QWidget::resizeEvent(event);
}

int AdaptiveRow::wideWidth() const
{
    return m_first->sizeHint().width() + 16 + m_second->sizeHint().width();
}

void AdaptiveRow::arrange(bool wide)
{
    // The count check lets the constructor's call through, since m_wide already starts false.
    if (m_layout->count() > 0 && wide == m_wide)
        return;
    m_wide = wide;
    // Deletes the layout's items only; the two widgets live on and are added again below.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    if (wide) {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_layout->setSpacing(16);
        m_layout->addWidget(m_first, 0, Qt::AlignVCenter);
        m_layout->addStretch(1);
        m_layout->addWidget(m_second, 0, Qt::AlignVCenter);
    } else {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_layout->setSpacing(8);
        m_layout->addWidget(m_first, 0, Qt::AlignLeft);
        m_layout->addWidget(m_second, 0, Qt::AlignLeft);
    }
    updateGeometry();
}

} // namespace plenk
