/*
 * Shows the game's phase as a drawn face: setPhase() stores a new phase and asks for a repaint,
 * and paintEvent() draws from the stored one.
 */
#include "games/minesweeper/views/MinesweeperFaceView.h"

#include "games/minesweeper/views/MinesweeperDrawing.h"
#include "ui/views/Accessibility.h"

#include <QPainter>

namespace plenk {

MinesweeperFaceView::MinesweeperFaceView(MinesweeperPhase phase, QWidget *parent)
    : QWidget(parent)
    , m_phase(phase)
{
    ui::markDecorative(this);
}

void MinesweeperFaceView::setPhase(MinesweeperPhase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    update();
}

void MinesweeperFaceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Square on the shorter side, centred.
    const double side = std::min(width(), height());
    // In a 60 × 42 widget side is 42, so the drawing moves 9 right and 0 down.
    painter.translate((width() - side) / 2, (height() - side) / 2);
    drawMinesweeperFace(painter, m_phase, side, side);
}

} // namespace plenk
