#include "games/minesweeper/MinesweeperSave.h"

#include "platform/StrictJson.h"

#include <QCborArray>
#include <QCborMap>

using namespace Qt::StringLiterals;

namespace plenk {

QByteArray encodeMinesweeperSave(const MinesweeperGame &game)
{
    QCborArray cells;
    for (const MinesweeperCell &cell : game.cells) {
        QCborMap object;
        object.insert(u"id"_s, cell.id);
        object.insert(u"isMine"_s, cell.isMine);
        object.insert(u"adjacentMines"_s, cell.adjacentMines);
        object.insert(u"isRevealed"_s, cell.isRevealed);
        object.insert(u"isFlagged"_s, cell.isFlagged);
        cells.append(object);
    }
    QCborMap stored;
    stored.insert(u"difficulty"_s, rawValue(game.difficulty));
    stored.insert(u"cells"_s, cells);
    stored.insert(u"phase"_s, rawValue(game.phase));
    if (game.explodedCellID)
        stored.insert(u"explodedCellID"_s, *game.explodedCellID);
    QCborMap saved;
    saved.insert(u"version"_s, 1);
    saved.insert(u"game"_s, stored);
    return platform::toJson(saved);
}

std::optional<MinesweeperGame> decodeMinesweeperSave(const QByteArray &bytes)
{
    if (bytes.size() > minesweeperSaveByteLimit)
        return std::nullopt;
    const std::optional<QCborValue> parsed = platform::parseJson(bytes);
    if (!parsed || !parsed->isMap())
        return std::nullopt;
    const QCborMap saved = parsed->toMap();
    if (platform::jsonInteger(saved, u"version"_s) != 1)
        return std::nullopt;
    const QCborValue storedValue = saved.value(u"game"_s);
    if (!storedValue.isMap())
        return std::nullopt;
    const QCborMap stored = storedValue.toMap();

    MinesweeperGame game;
    const auto difficultyText = platform::jsonString(stored, u"difficulty"_s);
    const auto phaseText = platform::jsonString(stored, u"phase"_s);
    if (!difficultyText || !phaseText)
        return std::nullopt;
    const auto difficulty = minesweeperDifficultyFromRaw(*difficultyText);
    const auto phase = minesweeperPhaseFromRaw(*phaseText);
    if (!difficulty || !phase)
        return std::nullopt;
    game.difficulty = *difficulty;
    game.phase = *phase;

    const QCborValue exploded = stored.value(u"explodedCellID"_s);
    if (!exploded.isUndefined() && !exploded.isNull()) {
        const auto id = platform::jsonInteger(stored, u"explodedCellID"_s);
        if (!id)
            return std::nullopt;
        game.explodedCellID = *id;
    }

    const QCborValue cellsValue = stored.value(u"cells"_s);
    if (!cellsValue.isArray())
        return std::nullopt;
    const QCborArray cells = cellsValue.toArray();
    if (cells.size() > cellCount(MinesweeperDifficulty::roomy))
        return std::nullopt; // no board is larger; the validity check says the rest
    game.cells.reserve(size_t(cells.size()));
    for (const QCborValue &cellValue : cells) {
        if (!cellValue.isMap())
            return std::nullopt;
        const QCborMap object = cellValue.toMap();
        const auto id = platform::jsonInteger(object, u"id"_s);
        const auto isMine = platform::jsonBool(object, u"isMine"_s);
        const auto adjacent = platform::jsonInteger(object, u"adjacentMines"_s);
        const auto isRevealed = platform::jsonBool(object, u"isRevealed"_s);
        const auto isFlagged = platform::jsonBool(object, u"isFlagged"_s);
        if (!id || !isMine || !adjacent || !isRevealed || !isFlagged)
            return std::nullopt;
        game.cells.push_back({*id, *isMine, *adjacent, *isRevealed, *isFlagged});
    }
    if (!game.isValid())
        return std::nullopt;
    return game;
}

} // namespace plenk
