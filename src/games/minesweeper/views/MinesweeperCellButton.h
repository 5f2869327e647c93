#pragma once

#include "games/minesweeper/MinesweeperGame.h"
#include "ui/PlenkPalette.h"

#include <QAbstractButton>

namespace plenk {

// One board square as a button: draws its tile, darkens a little while pressed and shows an
// accent ring while the pointer is over it. It takes focus; arrow keys ask the board to move
// the focus, and the Menu key or Shift+F10 asks for the square's menu.
class MinesweeperCellButton final : public QAbstractButton {
    Q_OBJECT
public:
    MinesweeperCellButton(qint64 index, QWidget *parent = nullptr);

    [[nodiscard]] qint64 index() const { return m_index; }
    void setTile(const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded);
    [[nodiscard]] const MinesweeperCell &cell() const { return m_cell; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    [[nodiscard]] QSize sizeHint() const override { return {38, 38}; }

Q_SIGNALS:
    // Row and column steps of an arrow key.
    void moveRequested(int rowStep, int columnStep);
    // A secondary click or the keyboard's menu request, at a point in this button.
    void menuRequested(const QPoint &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    qint64 m_index;
    MinesweeperCell m_cell;
    MinesweeperPhase m_phase = MinesweeperPhase::ready;
    bool m_exploded = false;
    bool m_hovered = false;
    PlenkPalette m_palette;
};

} // namespace plenk
