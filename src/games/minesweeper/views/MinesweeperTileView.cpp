/*
 * Holds a copy of one square's state and paints it, scaled to the widget's current size, through
 * the shared tile drawing. Changes come in through setTile, which schedules the repaint.
 */
#include "games/minesweeper/views/MinesweeperTileView.h"

#include "games/minesweeper/views/MinesweeperDrawing.h"
#include "ui/views/Accessibility.h"

#include <QPainter>

namespace plenk {

MinesweeperTileView::MinesweeperTileView(QWidget *parent)
    : MinesweeperTileView(MinesweeperCell {}, MinesweeperPhase::ready, false, parent)
{
}

MinesweeperTileView::MinesweeperTileView(
    const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded, QWidget *parent)
    : QWidget(parent)
    , m_cell(cell)
    , m_phase(phase)
    , m_exploded(isExploded)
{
    ui::markDecorative(this);
}

void MinesweeperTileView::setTile(const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded)
{
    // An unchanged tile costs no repaint, so callers can pass every square again after each move.
    if (cell == m_cell && phase == m_phase && isExploded == m_exploded)
        return;
    m_cell = cell;
    m_phase = phase;
    m_exploded = isExploded;
    update();
}

void MinesweeperTileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawMinesweeperTile(painter, m_cell, m_phase, m_exploded, width(), height());
}

} // namespace plenk
