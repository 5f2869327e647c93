#pragma once

#include "ui/PlenkPalette.h"

#include <QWidget>

namespace plenk {

// A rounded rectangle filled with a palette colour and stroked inside its edge with the palette's
// line at 1 pixel: the ground of the Space panel, the chooser's rows and the quick note's editor.
class RoundedFrame final : public QWidget {
    Q_OBJECT
public:
    RoundedFrame(PaletteRole fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaletteRole m_fill;
    qreal m_radius;
    PlenkPalette m_palette;
};

} // namespace plenk
