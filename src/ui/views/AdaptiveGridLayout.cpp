/*
 * Arranges items in a grid whose column count follows the width on offer. arrange() both measures
 * and places: heightForWidth() runs it without moving anything and setGeometry() runs it on the
 * real rectangle, so the promised height and the placed rows come from the same arithmetic.
 * Measured heights are kept for a few recent widths, and invalidate() must drop them when an item
 * comes, goes or changes size.
 */
#include "ui/views/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace plenk {

AdaptiveGridLayout::AdaptiveGridLayout(AdaptiveColumns columns, int rowSpacing, QWidget *parent)
    : QLayout(parent)
    , m_columns(columns)
    , m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    qDeleteAll(m_items);
}

int AdaptiveGridLayout::columnsForWidth(int width) const
{
    // n columns need only n - 1 gaps, so one spacing is added to the width before dividing. With
    // 220 and 8, a width of 448 gives 456 / 228 = 2 columns and 447 gives 1. A width too small for
    // one column still yields 1, which arrange() needs as a divisor.
    const int stride = m_columns.minimumWidth + m_columns.spacing;
    const int fitting = std::max(1, (width + m_columns.spacing) / std::max(1, stride));
    return m_columns.maximumCount > 0 ? std::min(fitting, m_columns.maximumCount) : fitting;
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Ownership of the item passes to the caller; the destructor deletes only what is still in the
    // list.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_columns.minimumWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items)
        width = std::max(width, item->minimumSize().width());
    const QMargins margins = contentsMargins();
    const int horizontal = margins.left() + margins.right();
    return {width + horizontal, heightForWidth(std::max(width, m_columns.minimumWidth) + horizontal)};
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    // Empty slots carry width -1, so the check for width >= 0 stops a negative request from
    // matching one and returning 0.
    for (const KnownHeight &known : m_heights) {
        if (width >= 0 && known.width == width)
            return known.height;
    }
    const int height = arrange(QRect(0, 0, width, 0), false);
    m_heights.at(m_nextHeight) = {width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

void AdaptiveGridLayout::invalidate()
{
    m_heights.fill({});
    QLayout::invalidate();
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect &outer, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect rect = outer.marginsRemoved(margins);
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }
    if (visible.isEmpty())
        return margins.top() + margins.bottom();
    const int columns = columnsForWidth(rect.width());
    // At width 500 with two columns and a gap of 8, each gets 492 / 2 = 246; a remainder stays
    // unused at the right edge.
    const int columnWidth = std::max(1, (rect.width() - (columns - 1) * m_columns.spacing) / columns);
    int y = rect.top();
    for (qsizetype start = 0; start < visible.size(); start += columns) {
        const qsizetype end = std::min(visible.size(), start + columns);
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = visible[i];
            const int height
                = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, height, item->minimumSize().height()});
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const int column = static_cast<int>(i - start);
                visible[i]->setGeometry(
                    QRect(rect.left() + column * (columnWidth + m_columns.spacing), y, columnWidth, rowHeight));
            }
        }
        y += rowHeight + m_rowSpacing;
    }
    // The loop adds a row gap after the last row too, so one is taken back.
    return y - m_rowSpacing - rect.top() + margins.top() + margins.bottom();
}

} // namespace plenk
