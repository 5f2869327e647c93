#pragma once

#include "games/common/GameRandom.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace plenk {

enum class MinesweeperDifficulty { little, roomy };

// Raw values "little" and "roomy", in case order.
[[nodiscard]] QString rawValue(MinesweeperDifficulty difficulty);
[[nodiscard]] std::optional<MinesweeperDifficulty> minesweeperDifficultyFromRaw(QStringView raw);
[[nodiscard]] int sideLength(MinesweeperDifficulty difficulty);
[[nodiscard]] int cellCount(MinesweeperDifficulty difficulty);
[[nodiscard]] int mineCount(MinesweeperDifficulty difficulty);
[[nodiscard]] int safeCellCount(MinesweeperDifficulty difficulty);
// "Little patch" or "Room to roam".
[[nodiscard]] QString title(MinesweeperDifficulty difficulty);

enum class MinesweeperPhase { ready, playing, won, lost };

[[nodiscard]] QString rawValue(MinesweeperPhase phase);
[[nodiscard]] std::optional<MinesweeperPhase> minesweeperPhaseFromRaw(QStringView raw);
[[nodiscard]] inline bool isFinished(MinesweeperPhase phase)
{
    return phase == MinesweeperPhase::won || phase == MinesweeperPhase::lost;
}

struct MinesweeperCell {
    qint64 id = 0;
    bool isMine = false;
    qint64 adjacentMines = 0;
    bool isRevealed = false;
    bool isFlagged = false;

    friend bool operator==(const MinesweeperCell &, const MinesweeperCell &) = default;
};

// One board with its rules. Every rule mutates this game and returns true exactly when it changed
// it; a refused rule changes nothing. Mines are placed at the first reveal, so the first square
// opened and its neighbours are always safe.
struct MinesweeperGame {
    MinesweeperDifficulty difficulty = MinesweeperDifficulty::little;
    std::vector<MinesweeperCell> cells;
    MinesweeperPhase phase = MinesweeperPhase::ready;
    std::optional<qint64> explodedCellID;

    friend bool operator==(const MinesweeperGame &, const MinesweeperGame &) = default;

    // cellCount covered squares with id = index, phase ready.
    [[nodiscard]] static MinesweeperGame newBoard(MinesweeperDifficulty difficulty);

    // The up to eight neighbours of `index`, row by row; empty off the board.
    [[nodiscard]] std::vector<qint64> neighbours(qint64 index) const;
    [[nodiscard]] int flaggedCount() const;
    [[nodiscard]] int revealedSafeCount() const;

    // `candidates`, when given, is the order in which squares are tried as mines at the first
    // reveal (tests and the session's hook); otherwise every index is shuffled with `random`.
    bool reveal(qint64 index, const std::optional<std::vector<qint64>> &candidates = std::nullopt,
                const RandomWords &random = systemRandomWords());
    bool toggleFlag(qint64 index);
    bool chord(qint64 index);

    // The consistency check of a game read from storage.
    [[nodiscard]] bool isValid() const;

private:
    [[nodiscard]] bool onBoard(qint64 index) const { return index >= 0 && index < qint64(cells.size()); }
    [[nodiscard]] int mineNeighbours(qint64 index) const;
    void placeMines(qint64 safeIndex, const std::optional<std::vector<qint64>> &candidates,
                    const RandomWords &random);
    void floodOpen(const std::vector<qint64> &starts);
    void settleWin();
};

} // namespace plenk
