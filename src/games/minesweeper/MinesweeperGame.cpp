#include "games/minesweeper/MinesweeperGame.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace plenk {

QString rawValue(MinesweeperDifficulty difficulty)
{
    return difficulty == MinesweeperDifficulty::little ? u"little"_s : u"roomy"_s;
}

std::optional<MinesweeperDifficulty> minesweeperDifficultyFromRaw(QStringView raw)
{
    if (raw == u"little")
        return MinesweeperDifficulty::little;
    if (raw == u"roomy")
        return MinesweeperDifficulty::roomy;
    return std::nullopt;
}

int sideLength(MinesweeperDifficulty difficulty)
{
    return difficulty == MinesweeperDifficulty::little ? 9 : 16;
}

int cellCount(MinesweeperDifficulty difficulty)
{
    return sideLength(difficulty) * sideLength(difficulty);
}

int mineCount(MinesweeperDifficulty difficulty)
{
    return difficulty == MinesweeperDifficulty::little ? 10 : 40;
}

int safeCellCount(MinesweeperDifficulty difficulty)
{
    return cellCount(difficulty) - mineCount(difficulty);
}

QString title(MinesweeperDifficulty difficulty)
{
    return difficulty == MinesweeperDifficulty::little ? u"Little patch"_s : u"Room to roam"_s;
}

QString rawValue(MinesweeperPhase phase)
{
    switch (phase) {
    case MinesweeperPhase::ready:
        return u"ready"_s;
    case MinesweeperPhase::playing:
        return u"playing"_s;
    case MinesweeperPhase::won:
        return u"won"_s;
    case MinesweeperPhase::lost:
        return u"lost"_s;
    }
    return {};
}

std::optional<MinesweeperPhase> minesweeperPhaseFromRaw(QStringView raw)
{
    for (auto phase : {MinesweeperPhase::ready, MinesweeperPhase::playing, MinesweeperPhase::won,
                       MinesweeperPhase::lost}) {
        if (raw == rawValue(phase))
            return phase;
    }
    return std::nullopt;
}

MinesweeperGame MinesweeperGame::newBoard(MinesweeperDifficulty difficulty)
{
    MinesweeperGame game;
    game.difficulty = difficulty;
    game.cells.resize(size_t(cellCount(difficulty)));
    for (size_t i = 0; i < game.cells.size(); ++i)
        game.cells[i].id = qint64(i);
    return game;
}

std::vector<qint64> MinesweeperGame::neighbours(qint64 index) const
{
    std::vector<qint64> result;
    if (!onBoard(index))
        return result;
    const qint64 side = sideLength(difficulty);
    const qint64 row = index / side;
    const qint64 column = index % side;
    for (qint64 r = std::max<qint64>(row - 1, 0); r <= std::min(row + 1, side - 1); ++r) {
        for (qint64 c = std::max<qint64>(column - 1, 0); c <= std::min(column + 1, side - 1); ++c) {
            const qint64 other = r * side + c;
            if (other != index && onBoard(other))
                result.push_back(other);
        }
    }
    return result;
}

int MinesweeperGame::flaggedCount() const
{
    return int(std::ranges::count_if(cells, &MinesweeperCell::isFlagged));
}

int MinesweeperGame::revealedSafeCount() const
{
    return int(std::ranges::count_if(cells, [](const MinesweeperCell &cell) { return cell.isRevealed && !cell.isMine; }));
}

int MinesweeperGame::mineNeighbours(qint64 index) const
{
    int count = 0;
    for (qint64 other : neighbours(index))
        count += cells[size_t(other)].isMine ? 1 : 0;
    return count;
}

void MinesweeperGame::placeMines(qint64 safeIndex, const std::optional<std::vector<qint64>> &candidates,
                                 const RandomWords &random)
{
    const qint64 count = qint64(cells.size());
    std::vector<bool> safe(cells.size(), false);
    safe[size_t(safeIndex)] = true;
    for (qint64 other : neighbours(safeIndex))
        safe[size_t(other)] = true;

    std::vector<qint64> order;
    if (candidates) {
        order = *candidates;
    } else {
        order.resize(size_t(count));
        std::iota(order.begin(), order.end(), qint64(0));
        // Fisher-Yates from the front.
        for (qint64 j = 0; j + 1 < count; ++j) {
            const auto r = qint64(unbiasedDraw(quint64(count - j), random));
            std::swap(order[size_t(j)], order[size_t(j + r)]);
        }
    }

    const int wanted = mineCount(difficulty);
    std::vector<bool> mine(cells.size(), false);
    int placed = 0;
    auto consider = [&](qint64 candidate) {
        if (candidate < 0 || candidate >= count || safe[size_t(candidate)] || mine[size_t(candidate)])
            return;
        mine[size_t(candidate)] = true;
        ++placed;
    };
    for (qint64 candidate : order) {
        if (placed == wanted)
            break;
        consider(candidate);
    }
    // A short or faulty list: the lowest free squares fill up.
    for (qint64 index = 0; index < count && placed < wanted; ++index)
        consider(index);

    for (size_t i = 0; i < cells.size(); ++i)
        cells[i].isMine = mine[i];
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i].adjacentMines = mineNeighbours(qint64(i));
}

void MinesweeperGame::floodOpen(const std::vector<qint64> &starts)
{
    std::vector<bool> visited(cells.size(), false);
    std::vector<qint64> work = starts;
    for (qint64 start : starts)
        visited[size_t(start)] = true;
    for (size_t next = 0; next < work.size(); ++next) {
        MinesweeperCell &cell = cells[size_t(work[next])];
        if (cell.isMine || cell.isFlagged || cell.isRevealed)
            continue;
        cell.isRevealed = true;
        if (cell.adjacentMines != 0)
            continue;
        for (qint64 other : neighbours(cell.id)) {
            if (!visited[size_t(other)]) {
                visited[size_t(other)] = true;
                work.push_back(other);
            }
        }
    }
}

void MinesweeperGame::settleWin()
{
    if (revealedSafeCount() == safeCellCount(difficulty))
        phase = MinesweeperPhase::won;
}

bool MinesweeperGame::reveal(qint64 index, const std::optional<std::vector<qint64>> &candidates,
                             const RandomWords &random)
{
    if (isFinished(phase) || !onBoard(index))
        return false;
    MinesweeperCell &target = cells[size_t(index)];
    if (target.isRevealed || target.isFlagged)
        return false;
    if (phase == MinesweeperPhase::ready) {
        placeMines(index, candidates, random);
        phase = MinesweeperPhase::playing;
    }
    if (target.isMine) {
        target.isRevealed = true;
        explodedCellID = index;
        phase = MinesweeperPhase::lost;
        return true;
    }
    floodOpen({index});
    settleWin();
    return true;
}

bool MinesweeperGame::toggleFlag(qint64 index)
{
    if (isFinished(phase) || !onBoard(index))
        return false;
    MinesweeperCell &cell = cells[size_t(index)];
    if (cell.isRevealed)
        return false;
    if (!cell.isFlagged && flaggedCount() >= mineCount(difficulty))
        return false;
    cell.isFlagged = !cell.isFlagged;
    return true;
}

bool MinesweeperGame::chord(qint64 index)
{
    if (phase != MinesweeperPhase::playing || !onBoard(index))
        return false;
    const MinesweeperCell &cell = cells[size_t(index)];
    if (!cell.isRevealed || cell.adjacentMines == 0)
        return false;
    const std::vector<qint64> around = neighbours(index);
    const auto flags = std::ranges::count_if(around, [this](qint64 i) { return cells[size_t(i)].isFlagged; });
    if (flags != cell.adjacentMines)
        return false;
    std::vector<qint64> targets;
    for (qint64 i : around) {
        if (!cells[size_t(i)].isFlagged && !cells[size_t(i)].isRevealed)
            targets.push_back(i);
    }
    if (targets.empty())
        return false;
    for (qint64 t : targets) {
        if (cells[size_t(t)].isMine) {
            cells[size_t(t)].isRevealed = true;
            explodedCellID = t;
            phase = MinesweeperPhase::lost;
            return true;
        }
    }
    floodOpen(targets);
    settleWin();
    return true;
}

bool MinesweeperGame::isValid() const
{
    if (qint64(cells.size()) != cellCount(difficulty))
        return false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const MinesweeperCell &cell = cells[i];
        if (cell.id != qint64(i))
            return false;
        if (cell.adjacentMines < 0 || cell.adjacentMines > 8 || (cell.isRevealed && cell.isFlagged))
            return false;
    }
    if (flaggedCount() > mineCount(difficulty))
        return false;
    if (phase == MinesweeperPhase::ready) {
        return !explodedCellID && std::ranges::none_of(cells, [](const MinesweeperCell &cell) {
            return cell.isRevealed || cell.isMine || cell.adjacentMines != 0;
        });
    }
    if (std::ranges::count_if(cells, &MinesweeperCell::isMine) != mineCount(difficulty))
        return false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].adjacentMines != mineNeighbours(qint64(i)))
            return false;
    }
    if (std::ranges::none_of(cells, [](const MinesweeperCell &cell) {
            return cell.isRevealed && !cell.isMine && cell.adjacentMines == 0;
        }))
        return false;
    const auto revealedMines = std::ranges::count_if(cells, [](const MinesweeperCell &cell) {
        return cell.isRevealed && cell.isMine;
    });
    const int openSafe = revealedSafeCount();
    const int safeCells = safeCellCount(difficulty);
    switch (phase) {
    case MinesweeperPhase::playing:
        return !explodedCellID && revealedMines == 0 && openSafe < safeCells;
    case MinesweeperPhase::won:
        return !explodedCellID && revealedMines == 0 && openSafe == safeCells;
    case MinesweeperPhase::lost:
        return explodedCellID && *explodedCellID >= 0 && *explodedCellID < qint64(cells.size())
               && revealedMines == 1 && cells[size_t(*explodedCellID)].isMine
               && cells[size_t(*explodedCellID)].isRevealed && openSafe < safeCells;
    case MinesweeperPhase::ready:
        break;
    }
    return false;
}

} // namespace plenk
