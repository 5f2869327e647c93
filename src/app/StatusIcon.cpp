/*
 * Turns status flags into a small strip of symbols and keeps the drawn results. The flags become
 * an ordered symbol list, the list's length fixes the strip's size and cell positions, and each
 * symbol is painted into its cell. The cache takes that path only for a list it has not yet drawn
 * in the current colour and ratio, so a new palette or screen ratio shows only after
 * setAppearance().
 */
#include "app/StatusIcon.h"

#include "ui/SymbolImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plenk {

QStringList statusIconSymbols(const StatusIconFlags &flags)
{
    QStringList symbols;
    if (flags.keepAwakeRunning)
        symbols << QStringLiteral("mug.fill");
    if (flags.completionPending)
        symbols << QStringLiteral("checkmark.circle.fill");
    else if (flags.decisionPending)
        symbols << QStringLiteral("pause.circle");
    else if (flags.focusRunning)
        symbols << QStringLiteral("timer");
    // The list is never empty, so a strip made from flags is at least one cell wide.
    if (symbols.isEmpty())
        symbols << QStringLiteral("desktopcomputer");
    return symbols;
}

int statusIconWidth(qsizetype count)
{
    // Without this a count of 0 would give 0 * 16 - 1 * 3 = -3.
    if (count <= 0)
        return 0;
    return int(count) * StatusIconGeometry::cell + int(count - 1) * StatusIconGeometry::gap;
}

StatusStripLayout layoutStatusStrip(const QRectF &target, qsizetype count)
{
    StatusStripLayout layout;
    const int width = statusIconWidth(count);
    // Leaves before the division by the width: the scale stays 1 and there are no cells.
    if (width == 0)
        return layout;
    // Two symbols in a 70 x 18 target: min(18 / 18, 70 / 35) = 1, so the cells start at x = 17.5
    // and 36.5, with y = 1.
    layout.scale = std::min(target.height() / StatusIconGeometry::height, target.width() / width);
    const double startX = target.center().x() - width * layout.scale / 2;
    const double side = StatusIconGeometry::cell * layout.scale;
    for (qsizetype i = 0; i < count; ++i) {
        const double x = startX + layout.scale * (StatusIconGeometry::cell + StatusIconGeometry::gap) * double(i);
        layout.cells.append(QRectF(x, target.center().y() - side / 2, side, side));
    }
    return layout;
}

bool drawStatusSymbols(
    QPainter &painter, const QStringList &symbols, const QRectF &target, const QColor &color, qreal devicePixelRatio)
{
    const StatusStripLayout layout = layoutStatusStrip(target, symbols.size());
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        const QRectF cell = layout.cells.at(i);
        // The symbol is requested at a whole side and then fitted to the exact cell; a cell under
        // half a pixel rounds to 0 and ends the drawing.
        const int side = int(std::lround(cell.width()));
        if (side <= 0)
            return false;
        const QPixmap symbol = symbolPixmap(symbols.at(i), color, side, devicePixelRatio);
        if (symbol.isNull())
            return false;
        painter.drawPixmap(cell, symbol, QRectF(QPointF(0, 0), QSizeF(symbol.size())));
    }
    return true;
}

void StatusIconCache::setAppearance(const QColor &color, qreal devicePixelRatio)
{
    if (color == m_color && qFuzzyCompare(devicePixelRatio, m_ratio))
        return;
    m_color = color;
    m_ratio = devicePixelRatio;
    // The keys name symbols only, so pixmaps in the old colour or ratio would still be found.
    m_pixmaps.clear();
}

QPixmap StatusIconCache::pixmap(const StatusIconFlags &flags)
{
    return pixmap(statusIconSymbols(flags));
}

QPixmap StatusIconCache::pixmap(const QStringList &symbols)
{
    const QString key = symbols.join(u'|');
    if (const auto found = m_pixmaps.constFind(key); found != m_pixmaps.cend())
        return *found;
    const QSize logical(statusIconWidth(symbols.size()), StatusIconGeometry::height);
    // Rounded to whole pixels: 35 x 18 at a ratio of 1.25 gives 44 x 23.
    QPixmap image(logical * m_ratio);
    image.setDevicePixelRatio(m_ratio);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the cache.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawStatusSymbols(painter, symbols, QRectF(QPointF(0, 0), QSizeF(logical)), m_color, m_ratio);
    }
    m_pixmaps.insert(key, image);
    return image;
}

} // namespace plenk
