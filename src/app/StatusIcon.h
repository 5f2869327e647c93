#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace plenk {

// What the tray icon tells at a glance: the coffee mug, then what Focus is doing.
struct StatusIconFlags {
    bool keepAwakeRunning = false;
    bool completionPending = false;
    bool decisionPending = false;
    bool focusRunning = false;
};

// One or two symbol names: the mug first when it runs, then the first Focus state that holds
// (a waiting completion over a waiting decision over a running countdown); "desktopcomputer"
// alone when nothing is going on.
[[nodiscard]] QStringList statusIconSymbols(const StatusIconFlags &flags);

// The strip's geometry in logical pixels: square cells side by side with a gap.
struct StatusIconGeometry {
    static constexpr int cell = 16;
    static constexpr int gap = 3;
    static constexpr int height = 18;
};

// Width of a strip of `count` cells (16 for one, 35 for two).
[[nodiscard]] int statusIconWidth(qsizetype count);

// Where the cells of a strip of `count` symbols go inside `target`: scaled by the smaller of the
// two ratios to the strip's natural size, centred horizontally, each cell centred vertically.
struct StatusStripLayout {
    double scale = 1;
    QList<QRectF> cells;
};
[[nodiscard]] StatusStripLayout layoutStatusStrip(const QRectF &target, qsizetype count);

// Draws the symbols into `target` in `color`; false when a symbol gave no image (the symbols
// drawn before it stay).
bool drawStatusSymbols(
    QPainter &painter, const QStringList &symbols, const QRectF &target, const QColor &color, qreal devicePixelRatio);

// One pixmap per symbol list (at most eight lists exist), drawn at the device ratio in one
// colour. A new colour or ratio starts a new set, so that the icon follows the desktop palette.
class StatusIconCache {
public:
    void setAppearance(const QColor &color, qreal devicePixelRatio);
    [[nodiscard]] QPixmap pixmap(const StatusIconFlags &flags);
    [[nodiscard]] QPixmap pixmap(const QStringList &symbols);
    [[nodiscard]] qsizetype size() const { return m_pixmaps.size(); }

private:
    QColor m_color = Qt::black;
    qreal m_ratio = 1;
    QHash<QString, QPixmap> m_pixmaps;
};

} // namespace plenk
