#pragma once

#include "games/minesweeper/MinesweeperGame.h"

#include <QWidget>

namespace plenk {

// The status face above the board: a little computer that smiles, grins or goes flat with the
// game's phase. Decorative; the status title says the same in words.
class MinesweeperFaceView final : public QWidget {
    Q_OBJECT
public:
    explicit MinesweeperFaceView(MinesweeperPhase phase = MinesweeperPhase::ready, QWidget *parent = nullptr);

    void setPhase(MinesweeperPhase phase);
    [[nodiscard]] MinesweeperPhase phase() const { return m_phase; }

    [[nodiscard]] QSize sizeHint() const override { return {42, 42}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MinesweeperPhase m_phase;
};

} // namespace plenk
