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
    static const bool done = [] {
        // Without a platform theme Qt searches only its resources; add the XDG icon folders.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &folder : QStandardPaths::locateAll(
                 QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
            if (!paths.contains(folder))
                paths.append(folder);
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QIcon themeIcon(const QString &symbol)
{
    ensureIconTheme();
    const QString name = freedesktopIconName(symbol);
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return {};
    return QIcon::fromTheme(name);
}

// A rounded square with a dot: it says "a symbol goes here" without pretending to be one.
void drawStandIn(QPainter &painter, double size, const QColor &color)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double line = std::max(1.0, size / 12);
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
    return !themeIcon(symbol).isNull();
}

QPixmap symbolPixmap(const QString &symbol, const QColor &color, int logicalSize, qreal ratio)
{
    if (logicalSize <= 0)
        return {};
    static QHash<QString, QPixmap> cache;
    const QString key = symbol + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(logicalSize) + u'|'
        + QString::number(ratio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    const int device = qRound(logicalSize * ratio);
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        const QIcon icon = themeIcon(symbol);
        const QPixmap source = icon.isNull() ? QPixmap() : icon.pixmap(QSize(device, device));
        if (!source.isNull()) {
            painter.drawPixmap(QRect(0, 0, device, device), source);
            // Keep the icon's shape and coverage, replace its colour.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        } else {
            drawStandIn(painter, device, color);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    cache.insert(key, pixmap);
    return pixmap;
}

} // namespace plenk
