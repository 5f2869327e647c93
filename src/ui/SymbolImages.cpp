#include "ui/SymbolImages.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace plenk {

// Without a desktop platform theme (offscreen, bare X servers) Qt has no icon theme; Adwaita
// is installed with the app, so fall back to it.
void ensureIconTheme()
{
    // The static's initialiser runs on the first call only; the bool exists just to carry that
    // effect.
    static const bool done = [] {
        // Without a platform theme Qt searches only its resources; add the XDG icon folders.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &folder : QStandardPaths::locateAll(
                 QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
            // Appending only new folders keeps the paths Qt already had in front, so they win when
            // a theme exists in both.
            if (!paths.contains(folder))
                paths.append(folder);
        }
        QIcon::setThemeSearchPaths(paths);
        // hicolor is the bare base theme of the freedesktop standard, so it counts as no fallback;
        // any other name is kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Symbols the icon set has no fitting icon for, drawn on a 24-unit grid.
bool drawOwnSymbol(const QString &name, QPainter &painter, double size, const QColor &color)
{
    // A symbol may use either path or both; an empty path draws nothing.
    QPainterPath fill;
    QPainterPath stroke;
    if (name == u"plenk-flame") {
        // Odd-even filling turns the second, inner outline into a hole, whichever way it is
        // traced.
        fill.setFillRule(Qt::OddEvenFill);
        fill.moveTo(12, 22);
        fill.cubicTo(7, 22, 4.5, 18, 5.5, 14);
        fill.cubicTo(6.5, 10.5, 10, 8.5, 10, 2.5);
        fill.cubicTo(14.5, 5.5, 19, 10, 18.5, 15.5);
        fill.cubicTo(18, 19.5, 15.5, 22, 12, 22);
        fill.closeSubpath();
        // The flame's bright heart, left open.
        fill.moveTo(12, 19.5);
        fill.cubicTo(10, 19.5, 9, 17.5, 10, 15.5);
        fill.cubicTo(10.8, 14, 12, 13.5, 12.2, 11.5);
        fill.cubicTo(14.2, 13.5, 15, 15.5, 14.5, 17.5);
        fill.cubicTo(14, 19, 13, 19.5, 12, 19.5);
        fill.closeSubpath();
    } else if (name == u"plenk-waves") {
        for (const double y : {7.0, 12.0, 17.0}) {
            stroke.moveTo(3, y);
            // Three waves of 6 units each run from x = 3 to x = 21. The control points lie 2.5
            // units off the line, so the curve itself swings 1.25 units up and down.
            for (int i = 0; i < 3; ++i) {
                const double x = 3 + i * 6;
                stroke.quadTo(x + 1.5, y - 2.5, x + 3, y);
                stroke.quadTo(x + 4.5, y + 2.5, x + 6, y);
            }
        }
    } else if (name == u"plenk-hourglass") {
        // Two caps and the glass between them, pinched at the waist.
        stroke.moveTo(6, 3);
        stroke.lineTo(18, 3);
        stroke.moveTo(6, 21);
        stroke.lineTo(18, 21);
        stroke.moveTo(7.5, 3);
        stroke.cubicTo(7.5, 8, 10.5, 10, 10.5, 12);
        stroke.cubicTo(10.5, 14, 7.5, 16, 7.5, 21);
        stroke.moveTo(16.5, 3);
        stroke.cubicTo(16.5, 8, 13.5, 10, 13.5, 12);
        stroke.cubicTo(13.5, 14, 16.5, 16, 16.5, 21);
        fill.moveTo(9, 19.5);
        fill.lineTo(15, 19.5);
        fill.lineTo(12, 16);
        fill.closeSubpath();
    } else if (name == u"plenk-toggle") {
        // The radius is half the height of 11, which makes a pill. Its right end is centred at
        // 21.5 - 5.5 = 16, where the knob sits.
        stroke.addRoundedRect(QRectF(2.5, 6.5, 19, 11), 5.5, 5.5);
        fill.addEllipse(QPointF(16, 12), 3.5, 3.5);
    } else {
        return false;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Maps the 24-unit grid to the requested size: at 48 pixels the factor is 2, and the 2-unit
    // pen becomes 4 pixels wide.
    painter.scale(size / 24, size / 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(fill);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
    painter.restore();
    return true;
}

// Goes by the prefix alone, and hasThemeSymbol trusts it, so each "plenk-" name in the table needs
// a branch in drawOwnSymbol.
bool isOwnSymbol(const QString &name)
{
    return name.startsWith(u"plenk-");
}

QIcon themeIcon(const QString &symbol)
{
    ensureIconTheme();
    const QString name = freedesktopIconName(symbol);
    if (name.isEmpty() || isOwnSymbol(name) || !QIcon::hasThemeIcon(name))
        return {};
    return QIcon::fromTheme(name);
}

// A rounded square with a dot: it says "a symbol goes here" without pretending to be one.
void drawStandIn(QPainter &painter, double size, const QColor &color)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double line = std::max(1.0, size / 12);
    // Insetting by half the line keeps the outer edge of the stroke 15% from the border. At size
    // 24 the line is 2, so the box starts at 4.6 and is 14.8 wide.
    const QRectF box(size * 0.15 + line / 2, size * 0.15 + line / 2, size * 0.7 - line, size * 0.7 - line);
    painter.setPen(QPen(color, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, size * 0.15, size * 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double dot = size * 0.18;
    painter.drawEllipse(QRectF(size / 2 - dot / 2, size / 2 - dot / 2, dot, dot));
}

} // namespace

bool hasThemeSymbol(const QString &symbol)
{
    return isOwnSymbol(freedesktopIconName(symbol)) || !themeIcon(symbol).isNull();
}

QPixmap symbolPixmap(const QString &symbol, const QColor &color, int logicalSize, qreal ratio)
{
    if (logicalSize <= 0)
        return {};
    static QHash<QString, QPixmap> cache;
    // rgba() includes alpha, so the same colour at another opacity gets its own entry. Entries are
    // never removed.
    const QString key = symbol + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(logicalSize) + u'|'
        + QString::number(ratio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    // Draws in device pixels: 16 logical pixels at ratio 1.5 give a 24-pixel image, which
    // setDevicePixelRatio below makes count as 16 again.
    const int device = qRound(logicalSize * ratio);
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted to a pixmap.
        QPainter painter(&image);
        const QIcon icon = themeIcon(symbol);
        const QPixmap source = icon.isNull() ? QPixmap() : icon.pixmap(QSize(device, device));
        if (!source.isNull()) {
            // The target rectangle fills the whole square even when the icon comes back smaller
            // than asked.
            painter.drawPixmap(QRect(0, 0, device, device), source);
            // Keep the icon's shape and coverage, replace its colour.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        } else if (!drawOwnSymbol(freedesktopIconName(symbol), painter, device, color)) {
            drawStandIn(painter, device, color);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    cache.insert(key, pixmap);
    return pixmap;
}

} // namespace plenk
