#pragma once

#include "games/minesweeper/MinesweeperGame.h"

#include <QString>

#include <optional>

namespace plenk {

// What a primary click on a covered square does.
enum class MinesweeperInputMode { reveal, flag };
[[nodiscard]] QString rawValue(MinesweeperInputMode mode);

// Values the screen derives from the game.
[[nodiscard]] int flagsRemaining(const MinesweeperGame &game);
[[nodiscard]] bool hasProgress(const MinesweeperGame &game);
// The side of a square for a board area `boardWidth` wide: 20 to 38, whole points.
[[nodiscard]] int minesweeperCellSide(double boardWidth, MinesweeperDifficulty difficulty);
[[nodiscard]] int minesweeperSpacing(MinesweeperDifficulty difficulty);

[[nodiscard]] QString statusTitle(MinesweeperPhase phase);
[[nodiscard]] QString statusValue(MinesweeperPhase phase);
[[nodiscard]] QString defaultGuidance(MinesweeperPhase phase, MinesweeperInputMode mode);

// What a screen reader says of square `index`.
[[nodiscard]] QString cellValue(const MinesweeperGame &game, qint64 index);
[[nodiscard]] QString cellHint(const MinesweeperGame &game, MinesweeperInputMode mode, qint64 index);
[[nodiscard]] QString cellName(const MinesweeperGame &game, qint64 index);

// "Little patch · 9 × 9".
[[nodiscard]] QString difficultyItem(MinesweeperDifficulty difficulty);
// The new-game dialog's message for a pending size (none: the same size).
[[nodiscard]] QString newGameMessage(std::optional<MinesweeperDifficulty> pending);

namespace minesweeper_texts {
inline const QString flagLimit = QStringLiteral("All flags are placed. Remove one before marking another square.");
inline const QString flaggedReveal = QStringLiteral("Remove this flag before revealing its square.");
inline const QString chordNeedsFlags
    = QStringLiteral("This number needs matching flags before you can clear around it.");
inline const QString chordNothingLeft = QStringLiteral("The neighbouring squares are already accounted for.");
} // namespace minesweeper_texts

} // namespace plenk
