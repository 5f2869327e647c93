#pragma once

#include "games/minesweeper/MinesweeperGame.h"

#include <QWidget>

namespace plenk {

// One board square drawn in pixel art, the same in every Space. Decorative: whoever shows it
// (a square's button, the shelf cartridge) says what it is.
class MinesweeperTileView final : public QWidget {
    Q_OBJECT
public:
    explicit MinesweeperTileView(QWidget *parent = nullptr);
    MinesweeperTileView(
        const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded, QWidget *parent = nullptr);

    void setTile(const MinesweeperCell &cell, MinesweeperPhase phase, bool isExploded);
    [[nodiscard]] const MinesweeperCell &cell() const { return m_cell; }
    [[nodiscard]] MinesweeperPhase phase() const { return m_phase; }
    [[nodiscard]] bool isExploded() const { return m_exploded; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return width; }
    [[nodiscard]] QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MinesweeperCell m_cell;
    MinesweeperPhase m_phase = MinesweeperPhase::ready;
    bool m_exploded = false;
};

} // namespace plenk
