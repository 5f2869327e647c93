#pragma once

#include "ui/KitDrawing.h"

#include <QWidget>

#include <map>
#include <utility>

namespace plenk {

// The full-window backdrop: the palette's gradient, wash and texture (a flat fill with Reduce
// Transparency). Decorative: ignores the mouse, hidden from accessibility. A backdrop whose
// texture is drawn path by path (rain, night, the pixel backdrop) is rendered once per size and
// palette and then copied on each repaint. The linen backdrop keeps no window-sized picture
// (megabytes for the life of the window): an exposure of most of the window draws it anew, and
// a smaller repaint, which repeats (an animation, a clock), copies square pieces kept as they
// are first needed. The flat fill is drawn each time.
class PlenkBackground final : public QWidget {
    Q_OBJECT
public:
    explicit PlenkBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPieces(QPainter &painter, const QRegion &region);

    BackgroundCache m_cache;
    std::map<std::pair<int, int>, QImage> m_pieces; // by column and row
    QSize m_piecesSize;
    qreal m_piecesRatio = 0;
    PlenkPalette m_palette;
    bool m_reduceTransparency = false;
};

// A plain container with the backdrop behind its children, kept at its full size.
class BackdropHost final : public QWidget {
    Q_OBJECT
public:
    explicit BackdropHost(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PlenkBackground *m_background;
};

} // namespace plenk
