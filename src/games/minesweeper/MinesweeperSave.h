#pragma once

#include "games/minesweeper/MinesweeperGame.h"

#include <QByteArray>

#include <optional>

namespace plenk {

// The stored session: compact JSON {"version": 1, "game": {...}} kept as one data value.
inline constexpr qsizetype minesweeperSaveByteLimit = 100'000;

[[nodiscard]] QByteArray encodeMinesweeperSave(const MinesweeperGame &game);
// The game of a readable save: at most 100,000 bytes, strict JSON types (1.0 is no integer),
// version 1 and a game that passes the validity check. Anything else is unreadable.
[[nodiscard]] std::optional<MinesweeperGame> decodeMinesweeperSave(const QByteArray &bytes);

} // namespace plenk
