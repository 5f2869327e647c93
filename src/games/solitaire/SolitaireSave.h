#pragma once

#include "games/solitaire/KlondikeGame.h"

#include <QByteArray>

#include <deque>
#include <optional>
#include <vector>

namespace plenk {

// The stored session: compact JSON {"version": 1, "initialDeck": [...], "game": {...},
// "undoHistory": [...]} kept as one data value of at most 1,000,000 bytes.
inline constexpr qsizetype solitaireSaveByteLimit = 1'000'000;
inline constexpr qsizetype solitaireUndoLimit = 100;

struct SolitaireSave {
    std::vector<PlayingCard> initialDeck;
    KlondikeGame game;
    std::vector<KlondikeGame> undoHistory;

    friend bool operator==(const SolitaireSave &, const SolitaireSave &) = default;
};

// One game as compact JSON. The session keeps each state's text so a save only joins pieces.
[[nodiscard]] QByteArray encodeKlondikeGame(const KlondikeGame &game);
[[nodiscard]] QByteArray encodeCards(const std::vector<PlayingCard> &cards);
// Joins pieces made by the two functions above into the stored record, in place of what `into`
// held (its capacity is kept, so a session saving again and again reuses one buffer).
void joinSolitaireSave(QByteArray &into, const QByteArray &initialDeckJson, const QByteArray &gameJson,
    const std::deque<QByteArray> &undoHistoryJson);
[[nodiscard]] QByteArray encodeSolitaireSave(const SolitaireSave &save);

// A readable save: at most 1,000,000 bytes, strict JSON types, version 1, a valid deck, a valid
// game and at most 100 valid undo states. Anything else is unreadable.
[[nodiscard]] std::optional<SolitaireSave> decodeSolitaireSave(const QByteArray &bytes);

} // namespace plenk
