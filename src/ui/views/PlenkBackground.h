#pragma once

#include "ui/KitDrawing.h"

#include <QWidget>

namespace plenk {

// The full-window backdrop: the palette's gradient, wash and texture (a flat fill with Reduce
// Transparency). Decorative: ignores the mouse, hidden from accessibility. The picture is
// rendered once per size and palette and then copied on each repaint.
class PlenkBackground final : public QWidget {
    Q_OBJECT
public:
    explicit PlenkBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BackgroundCache m_cache;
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
