/*
 * Draws the two tool bar extension icons from vector paths and passes other standard icons on to
 * the base style. standardIcon settles direction and colour, then calls chevrons once per size.
 */
#include "ui/views/PlenkStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>

namespace plenk::ui {

namespace {

// Two chevrons pointing along the bar, as the stock icon has.
QPixmap chevrons(int side, Qt::Orientation orientation, const QColor &color)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (orientation == Qt::Vertical) {
        // Together the shift and the quarter turn move (x, y) to (side - y, x), so chevrons that
        // point right point down and stay inside the pixmap.
        painter.translate(side, 0);
        painter.rotate(90);
    }
    // Coordinates are on a 16-unit grid: a side of 32 makes a unit 2 pixels and the pen 3 pixels
    // wide.
    const double unit = side / 16.0;
    QPainterPath path;
    for (const double x : {4.0, 8.5}) {
        path.moveTo(x * unit, 4.5 * unit);
        path.lineTo((x + 3.5) * unit, 8 * unit);
        path.lineTo(x * unit, 11.5 * unit);
    }
    painter.setPen(QPen(color, 1.5 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    return pixmap;
}

} // namespace

QIcon PlenkStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    const Qt::Orientation orientation
        = standardIcon == SP_ToolBarHorizontalExtensionButton ? Qt::Horizontal : Qt::Vertical;
    const QPalette palette = option ? option->palette : (widget ? widget->palette() : QApplication::palette());
    QIcon icon;
    for (const int side : {16, 32})
        icon.addPixmap(chevrons(side, orientation, palette.color(QPalette::ButtonText)));
    return icon;
}

} // namespace plenk::ui
