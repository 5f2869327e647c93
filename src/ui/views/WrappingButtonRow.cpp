/*
 * Places child buttons by hand, without a QLayout, either as one row or as one column. The choice
 * depends only on whether the summed hint widths fit, and heightForWidth and arrange apply the
 * same test, so the reported height matches the placement. Resizes and layout requests both lead
 * to arrange, while updateGeometry tells the parent layout that the hints may have changed.
 */
#include "ui/views/WrappingButtonRow.h"

#include <QEvent>

#include <algorithm>

namespace plenk {

namespace {
constexpr int buttonSpacing = 12;
} // namespace

WrappingButtonRow::WrappingButtonRow(const QList<QWidget *> &buttons, QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Parent layouts consult heightForWidth only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget *button : buttons)
        addButton(button);
}

void WrappingButtonRow::addButton(QWidget *button)
{
    button->setParent(this);
    m_buttons.append(button);
    updateGeometry();
}

QList<QWidget *> WrappingButtonRow::visibleButtons() const
{
    QList<QWidget *> shown;
    for (QWidget *button : m_buttons) {
        // Tests isHidden, not isVisible: before the row itself is shown no button is visible, and
        // the hints would come out as zero.
        if (!button->isHidden())
            shown.append(button);
    }
    return shown;
}

int WrappingButtonRow::rowWidth() const
{
    const QList<QWidget *> shown = visibleButtons();
    int width = 0;
    for (const QWidget *button : shown)
        width += button->sizeHint().width();
    // Widths 80, 60 and 100 give 240 + 2 * 12 = 264. The max keeps the gap count at zero when
    // there are no buttons.
    return width + buttonSpacing * static_cast<int>(std::max<qsizetype>(shown.size() - 1, 0));
}

bool WrappingButtonRow::isStacked() const
{
    return rowWidth() > width();
}

QSize WrappingButtonRow::sizeHint() const
{
    const int width = rowWidth();
    return {width, heightForWidth(width)};
}

QSize WrappingButtonRow::minimumSizeHint() const
{
    int widest = 0;
    for (const QWidget *button : visibleButtons())
        widest = std::max(widest, button->sizeHint().width());
    // With several buttons the widest alone is too narrow for a row, so this is the column's
    // height.
    return {widest, heightForWidth(widest)};
}

int WrappingButtonRow::heightForWidth(int width) const
{
    const QList<QWidget *> shown = visibleButtons();
    int tallest = 0;
    int stacked = 0;
    for (const QWidget *button : shown) {
        tallest = std::max(tallest, button->sizeHint().height());
        stacked += button->sizeHint().height();
    }
    if (rowWidth() <= width)
        return tallest;
    // Heights 30, 30 and 36 stack to 96 + 24 = 120, where the row would need only 36.
    return stacked + buttonSpacing * static_cast<int>(std::max<qsizetype>(shown.size() - 1, 0));
}

void WrappingButtonRow::arrange(int width)
{
    const QList<QWidget *> shown = visibleButtons();
    const bool row = rowWidth() <= width;
    const int height = heightForWidth(width);
    int position = 0;
    for (QWidget *button : shown) {
        const QSize hint = button->sizeHint();
        if (row) {
            // Centres shorter buttons: in a row 36 high, one of height 30 starts at y 3.
            button->setGeometry(position, (height - hint.height()) / 2, hint.width(), hint.height());
            position += hint.width() + buttonSpacing;
        } else {
            button->setGeometry(0, position, hint.width(), hint.height());
            position += hint.height() + buttonSpacing;
        }
    }
}

void WrappingButtonRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
    // The height depends on the width given: let the parent layout ask again.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

bool WrappingButtonRow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A button changed its size or was shown or hidden.
        updateGeometry();
        // Hiding a button may leave the row's own size unchanged, and then no resize event would
        // rearrange the rest.
        arrange(width());
    }
    return QWidget::event(event);
}

} // namespace plenk
