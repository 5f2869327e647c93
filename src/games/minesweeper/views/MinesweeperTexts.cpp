/*
 * Puts a Minesweeper game into the words and numbers the screen shows: flag counts, square sizes,
 * status lines, guidance and the spoken description of each square. The functions keep no state
 * and only read the game they are given, so they can be called in any order and as often as
 * needed. The phase is the main switch. For a single square, the finished phases are settled
 * before its own state, because the end of a game changes what a flag or a mine means.
 */
#include "games/minesweeper/views/MinesweeperTexts.h"

#include <cmath>

namespace plenk {

QString rawValue(MinesweeperInputMode mode)
{
    return mode == MinesweeperInputMode::reveal ? QStringLiteral("reveal") : QStringLiteral("flag");
}

int flagsRemaining(const MinesweeperGame &game)
{
    // A won game reports 0 even when some mines were never flagged.
    if (game.phase == MinesweeperPhase::won)
        return 0;
    return mineCount(game.difficulty) - game.flaggedCount();
}

bool hasProgress(const MinesweeperGame &game)
{
    switch (game.phase) {
    case MinesweeperPhase::playing:
        return true;
    case MinesweeperPhase::ready:
        // Flags placed before the first reveal count as progress, so a ready game with one flag
        // answers true. A finished game answers false.
        return game.flaggedCount() > 0;
    case MinesweeperPhase::won:
    case MinesweeperPhase::lost:
        break;
    }
    return false;
}

int minesweeperSpacing(MinesweeperDifficulty difficulty)
{
    return difficulty == MinesweeperDifficulty::little ? 4 : 3;
}

// Takes the gaps out of the width, shares the rest among the squares and clamps the result. With 9
// squares a side and gaps of 4, a width of 300 gives (300 - 32) / 9 = 29.8, so 29, while 560 gives
// 58.7, which is capped at 38.
int minesweeperCellSide(double boardWidth, MinesweeperDifficulty difficulty)
{
    const int side = sideLength(difficulty);
    const double raw = (boardWidth - (side - 1) * minesweeperSpacing(difficulty)) / side;
    // Written as a negation so that NaN also ends at 20. A plain raw < 20 would let NaN through to
    // the integer cast, which is undefined for it.
    if (!(raw >= 20))
        return 20;
    // Rounding down keeps the squares and gaps within the width. Only the minimum of 20 can make a
    // row wider than the area.
    return static_cast<int>(std::floor(std::min(raw, 38.0)));
}

QString statusTitle(MinesweeperPhase phase)
{
    switch (phase) {
    case MinesweeperPhase::ready:
        return QStringLiteral("Ready when you are.");
    case MinesweeperPhase::playing:
        return QStringLiteral("A little curiosity goes a long way.");
    case MinesweeperPhase::won:
        return QStringLiteral("A lovely little clearing.");
    case MinesweeperPhase::lost:
        // Lost leaves the switch for the last return, so a value is returned on every path without
        // a default label.
        break;
    }
    return QStringLiteral("A little surprise in the patch.");
}

QString statusValue(MinesweeperPhase phase)
{
    switch (phase) {
    case MinesweeperPhase::ready:
        return QStringLiteral("Ready");
    case MinesweeperPhase::playing:
        return QStringLiteral("Playing");
    case MinesweeperPhase::won:
        return QStringLiteral("Complete");
    case MinesweeperPhase::lost:
        break;
    }
    return QStringLiteral("Mine found");
}

QString defaultGuidance(MinesweeperPhase phase, MinesweeperInputMode mode)
{
    switch (phase) {
    case MinesweeperPhase::ready:
        return QStringLiteral("Your first reveal and the squares around it are always clear.");
    case MinesweeperPhase::playing:
        return mode == MinesweeperInputMode::reveal
            ? QStringLiteral("Select a square to reveal it, or a number to clear around matching flags.")
            : QStringLiteral("Select a covered square to add or remove a flag.");
    case MinesweeperPhase::won:
        return QStringLiteral("Every safe square is open. Stay a moment, or begin again.");
    case MinesweeperPhase::lost:
        break;
    }
    return QStringLiteral("That was a mine. A fresh patch is here whenever you’re ready.");
}

QString cellValue(const MinesweeperGame &game, qint64 index)
{
    const MinesweeperCell &cell = game.cells.at(static_cast<size_t>(index));
    const MinesweeperPhase phase = game.phase;
    if (phase == MinesweeperPhase::won && cell.isMine)
        return QStringLiteral("Mine safely marked");
    if (phase == MinesweeperPhase::lost) {
        // The opened mine has to be tested first, or it would be described as an ordinary or
        // flagged mine.
        if (cell.isMine && game.explodedCellID == cell.id)
            return QStringLiteral("Mine, opened here");
        if (cell.isMine && cell.isFlagged)
            return QStringLiteral("Mine, correctly flagged");
        if (cell.isMine)
            return QStringLiteral("Mine");
        // Mines have all returned by now, so a flag here sits on a safe square. Unflagged safe
        // squares go on to the ordinary wording below.
        if (cell.isFlagged)
            return QStringLiteral("Incorrect flag, safe square");
    }
    if (cell.isFlagged)
        return QStringLiteral("Flagged");
    if (!cell.isRevealed)
        return QStringLiteral("Covered");
    if (cell.adjacentMines == 0)
        return QStringLiteral("Empty");
    return QString::number(cell.adjacentMines) + QStringLiteral(" nearby ")
        + (cell.adjacentMines == 1 ? QStringLiteral("mine") : QStringLiteral("mines"));
}

QString cellHint(const MinesweeperGame &game, MinesweeperInputMode mode, qint64 index)
{
    const MinesweeperCell &cell = game.cells.at(static_cast<size_t>(index));
    if (isFinished(game.phase))
        return QStringLiteral("Start a new game whenever you’re ready.");
    if (cell.isRevealed) {
        return cell.adjacentMines >= 1
            ? QStringLiteral("In Reveal mode, select this number to clear neighbours once matching flags are placed.")
            : QStringLiteral("This square is already clear.");
    }
    // Only covered squares reach this point. In Reveal mode a flag blocks the reveal, so the hint
    // names the mode that removes it.
    if (mode == MinesweeperInputMode::flag)
        return cell.isFlagged ? QStringLiteral("Remove this flag.") : QStringLiteral("Mark this square with a flag.");
    return cell.isFlagged ? QStringLiteral("Choose Flag mode to remove this flag before revealing the square.")
                          : QStringLiteral("Reveal this square.");
}

QString cellName(const MinesweeperGame &game, qint64 index)
{
    const int side = sideLength(game.difficulty);
    // Squares are numbered row by row from 0 but spoken from 1: with 9 a side, index 10 is row 2,
    // column 2.
    return QStringLiteral("Row %1, column %2").arg(index / side + 1).arg(index % side + 1);
}

QString difficultyItem(MinesweeperDifficulty difficulty)
{
    const int side = sideLength(difficulty);
    return title(difficulty) + QStringLiteral(" · %1 × %2").arg(side).arg(side);
}

QString newGameMessage(std::optional<MinesweeperDifficulty> pending)
{
    if (!pending)
        return QStringLiteral("This will replace your current patch. Your next one will save as you explore.");
    // Lower case lets the title sit in the middle of the sentence.
    return QStringLiteral("This will replace your current patch with ") + title(*pending).toLower()
        + QStringLiteral(".");
}

} // namespace plenk
