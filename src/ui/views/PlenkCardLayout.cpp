/*
 * Places cards in rows of one or two columns. Measuring and placing share layoutItems:
 * heightForWidth runs it without touching the items, setGeometry runs it with apply set, so both
 * arrive at the same row heights. The layout owns its items until takeAt hands one back to the
 * caller.
 */
#include "ui/views/PlenkCardLayout.h"

#include <QWidget>

#include <algorithm>

namespace plenk {

PlenkCardLayout::PlenkCardLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

PlenkCardLayout::~PlenkCardLayout()
{
    // QLayout's own destructor doesn't delete the items a subclass stores, so they are freed here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void PlenkCardLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *PlenkCardLayout::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index past the end is a normal call.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *PlenkCardLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize PlenkCardLayout::sizeHint() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items)
        width = std::max(width, item->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize PlenkCardLayout::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items)
        width = std::max(width, item->minimumSize().width());
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), heightForWidth(width)};
}

int PlenkCardLayout::heightForWidth(int width) const
{
    return layoutItems(QRect(0, 0, width, 0), false);
}

void PlenkCardLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    layoutItems(rect, true);
}

int PlenkCardLayout::layoutItems(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsForWidth(area.width());
    // With a spacing of 20, an area 700 wide gives two columns of 340, and one 699 wide gives a
    // single column of 699.
    const int columnWidth = columns == 2 ? (area.width() - m_spacing) / 2 : area.width();
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        // Hidden cards count as empty and leave no gap; the cards after them move up.
        if (!item->isEmpty())
            visible.append(item);
    }
    int y = area.top();
    // An odd last card keeps the width of one column.
    for (qsizetype start = 0; start < visible.size(); start += columns) {
        int rowHeight = 0;
        const qsizetype end = std::min(visible.size(), start + columns);
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = visible.at(i);
            const int h = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const int x = area.left() + static_cast<int>(i - start) * (columnWidth + m_spacing);
                visible.at(i)->setGeometry(QRect(x, y, columnWidth, rowHeight));
            }
        }
        y += rowHeight;
        // Spacing goes between rows, not after the last: heights 100, 140 and 90 in two columns
        // with spacing 20 give 140 + 20 + 90 = 250.
        if (end < visible.size())
            y += m_spacing;
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace plenk
