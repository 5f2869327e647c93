/*
 * Turns a Klondike session into compact JSON text and back. Encoding builds Qt CBOR maps and
 * arrays, has platform::toJson write them out piece by piece, and then pastes the finished texts
 * together as plain bytes. Decoding parses the whole record and is all or nothing: a reader that
 * meets a wrong type or size returns nullopt, and its caller passes that up. The key names are
 * spelled out on both sides, so a change to a writer needs the same change in its reader.
 */
#include "games/solitaire/SolitaireSave.h"

#include "platform/StrictJson.h"

#include <QCborArray>
#include <QCborMap>

using namespace Qt::StringLiterals;

namespace plenk {

namespace {

QCborMap cardObject(const PlayingCard &card)
{
    QCborMap object;
    object.insert(u"suit"_s, rawValue(card.suit));
    object.insert(u"rank"_s, card.rank);
    return object;
}

QCborArray cardArray(const std::vector<PlayingCard> &cards)
{
    QCborArray array;
    for (const PlayingCard &card : cards)
        array.append(cardObject(card));
    return array;
}

QCborMap gameObject(const KlondikeGame &game)
{
    QCborArray tableau;
    for (const auto &column : game.tableau) {
        QCborArray cards;
        for (const TableauCard &card : column) {
            QCborMap object;
            object.insert(u"card"_s, cardObject(card.card));
            object.insert(u"isFaceUp"_s, card.isFaceUp);
            cards.append(object);
        }
        tableau.append(cards);
    }
    QCborArray foundations;
    // The map is flattened into suit, pile, suit, pile: two suits give four elements. readGame
    // walks the array in steps of two and relies on this order.
    for (const auto &[suit, pile] : game.foundations) {
        foundations.append(rawValue(suit));
        foundations.append(cardArray(pile));
    }
    QCborMap object;
    object.insert(u"stock"_s, cardArray(game.stock));
    object.insert(u"waste"_s, cardArray(game.waste));
    object.insert(u"tableau"_s, tableau);
    object.insert(u"foundations"_s, foundations);
    object.insert(u"moveCount"_s, game.moveCount);
    return object;
}

// Checks types and the suit name, but sets no range for the rank. decodeSolitaireSave puts the
// finished deck and games through isValidDeck and isValid before it hands them out.
std::optional<PlayingCard> readCard(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap object = value.toMap();
    const auto suitText = platform::jsonString(object, u"suit"_s);
    const auto rank = platform::jsonInteger(object, u"rank"_s);
    if (!suitText || !rank)
        return std::nullopt;
    const auto suit = cardSuitFromRaw(*suitText);
    if (!suit)
        return std::nullopt;
    return PlayingCard {*suit, *rank};
}

// No game holds more than a deck, so longer arrays are refused before any card is read.
constexpr qsizetype cardArrayLimit = 52;

std::optional<std::vector<PlayingCard>> readCards(const QCborValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QCborArray array = value.toArray();
    // 52 cards pass and 53 are refused. Testing before reserve also bounds the memory asked for,
    // however long the stored array is.
    if (array.size() > cardArrayLimit)
        return std::nullopt;
    std::vector<PlayingCard> cards;
    cards.reserve(size_t(array.size()));
    for (const QCborValue &item : array) {
        auto card = readCard(item);
        if (!card)
            return std::nullopt;
        cards.push_back(*card);
    }
    return cards;
}

std::optional<KlondikeGame> readGame(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap object = value.toMap();
    KlondikeGame game;
    // A missing key yields an undefined value, which is not an array, so it is refused just like a
    // value of the wrong type.
    auto stock = readCards(object.value(u"stock"_s));
    auto waste = readCards(object.value(u"waste"_s));
    const auto moveCount = platform::jsonInteger(object, u"moveCount"_s);
    const QCborValue tableauValue = object.value(u"tableau"_s);
    const QCborValue foundationsValue = object.value(u"foundations"_s);
    if (!stock || !waste || !moveCount || !tableauValue.isArray() || !foundationsValue.isArray())
        return std::nullopt;
    game.stock = std::move(*stock);
    game.waste = std::move(*waste);
    game.moveCount = *moveCount;

    const QCborArray tableau = tableauValue.toArray();
    // 52 is merely an upper bound here. Whether the number of columns suits a game is not judged
    // in this function.
    if (tableau.size() > cardArrayLimit)
        return std::nullopt;
    for (const QCborValue &columnValue : tableau) {
        if (!columnValue.isArray() || columnValue.toArray().size() > cardArrayLimit)
            return std::nullopt;
        std::vector<TableauCard> column;
        for (const QCborValue &item : columnValue.toArray()) {
            if (!item.isMap())
                return std::nullopt;
            const QCborMap cardObject = item.toMap();
            const auto card = readCard(cardObject.value(u"card"_s));
            const auto isFaceUp = platform::jsonBool(cardObject, u"isFaceUp"_s);
            if (!card || !isFaceUp)
                return std::nullopt;
            column.push_back({*card, *isFaceUp});
        }
        game.tableau.push_back(std::move(column));
    }

    const QCborArray foundations = foundationsValue.toArray();
    // An odd count means a suit without its pile. With 8 elements the loop reads pairs at 0, 2, 4
    // and 6, and index + 1 stays inside the array; 7 elements are refused here.
    if (foundations.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype index = 0; index < foundations.size(); index += 2) {
        const QCborValue suitValue = foundations.at(index);
        if (!suitValue.isString())
            return std::nullopt;
        const auto suit = cardSuitFromRaw(suitValue.toString());
        auto pile = readCards(foundations.at(index + 1));
        // This tests whether the pile could be read, not whether it has cards: an empty array is a
        // good, empty pile.
        if (!suit || !pile)
            return std::nullopt;
        game.foundations[*suit] = std::move(*pile); // a repeated suit keeps the later pile
    }
    return game;
}

} // namespace

QByteArray encodeKlondikeGame(const KlondikeGame &game)
{
    return platform::toJson(gameObject(game));
}

QByteArray encodeCards(const std::vector<PlayingCard> &cards)
{
    return platform::toJson(cardArray(cards));
}

// The pieces go in as they are, neither escaped nor checked, so each must already be a complete
// JSON value. None of them may be `into` itself, which is emptied before they are copied.
void joinSolitaireSave(QByteArray &into, const QByteArray &initialDeckJson, const QByteArray &gameJson,
    const std::deque<QByteArray> &undoHistoryJson)
{
    // The fixed text takes 27 + 8 + 16 + 2 = 53 bytes, which 64 covers. Each state adds its own
    // size and one byte for a comma, so the appends below fit the reserved space.
    qsizetype size = initialDeckJson.size() + gameJson.size() + 64;
    for (const QByteArray &state : undoHistoryJson)
        size += state.size() + 1;
    // clear() would give the storage back; truncating drops the text but not the buffer.
    into.truncate(0);
    into.reserve(size);
    into += "{\"version\":1,\"initialDeck\":";
    into += initialDeckJson;
    into += ",\"game\":";
    into += gameJson;
    into += ",\"undoHistory\":[";
    for (size_t index = 0; index < undoHistoryJson.size(); ++index) {
        // The comma goes before each state but the first: three states get two commas, and an
        // empty history becomes [].
        if (index > 0)
            into += ',';
        into += undoHistoryJson[index];
    }
    into += "]}";
}

// Encodes every state anew but shares joinSolitaireSave with the session, so both produce the same
// layout. No limit is applied here: a history of more than 100 states is written in full, and
// decodeSolitaireSave then refuses it.
QByteArray encodeSolitaireSave(const SolitaireSave &save)
{
    std::deque<QByteArray> history;
    for (const KlondikeGame &state : save.undoHistory)
        history.push_back(encodeKlondikeGame(state));
    QByteArray bytes;
    joinSolitaireSave(bytes, encodeCards(save.initialDeck), encodeKlondikeGame(save.game), history);
    return bytes;
}

std::optional<SolitaireSave> decodeSolitaireSave(const QByteArray &bytes)
{
    // Tested before parsing, so an oversized value costs no parse. Exactly 1,000,000 bytes still
    // pass.
    if (bytes.size() > solitaireSaveByteLimit)
        return std::nullopt;
    const std::optional<QCborValue> parsed = platform::parseJson(bytes);
    if (!parsed || !parsed->isMap())
        return std::nullopt;
    const QCborMap saved = parsed->toMap();
    // jsonInteger gives an optional, and an empty one is unequal to 1. A missing or non-integer
    // version is therefore refused along with any other number.
    if (platform::jsonInteger(saved, u"version"_s) != 1)
        return std::nullopt;
    SolitaireSave save;
    auto deck = readCards(saved.value(u"initialDeck"_s));
    auto game = readGame(saved.value(u"game"_s));
    const QCborValue historyValue = saved.value(u"undoHistory"_s);
    // The order matters: `!deck` and `!game` must come before the checks that dereference them.
    if (!deck || !KlondikeGame::isValidDeck(*deck) || !game || !game->isValid() || !historyValue.isArray())
        return std::nullopt;
    const QCborArray history = historyValue.toArray();
    // Too long a history is refused outright, not cut down: 100 states pass, 101 make the whole
    // save unreadable.
    if (history.size() > solitaireUndoLimit)
        return std::nullopt;
    save.initialDeck = std::move(*deck);
    save.game = std::move(*game);
    for (const QCborValue &stateValue : history) {
        auto state = readGame(stateValue);
        // One bad undo state rejects the save even when the current game is fine, so an undo in
        // the session never reaches an invalid stored state.
        if (!state || !state->isValid())
            return std::nullopt;
        save.undoHistory.push_back(std::move(*state));
    }
    return save;
}

} // namespace plenk
