/*
 * Runs the live Klondike game: the constructor loads or deals it, the actions change it, and save
 * writes it back to the defaults. Draws and moves work on a copy and go through commit, which
 * files the old state in the history, installs the new one and saves. Each state travels with its
 * JSON text in a parallel member, so the two must change together. m_recoveryMessage is also the
 * lock: while it is set the actions return early and save writes nothing, until startFresh has put
 * the unreadable value aside.
 */
#include "games/solitaire/SolitaireSession.h"

#include "games/common/GameRandom.h"
#include "games/common/PreserveUnreadableSave.h"
#include "games/solitaire/SolitaireSave.h"
#include "platform/UserDefaults.h"

#include <utility>

namespace plenk {

std::vector<PlayingCard> SolitaireSession::shuffledDeck()
{
    std::vector<PlayingCard> deck = PlayingCard::standardDeck();
    const RandomWords words = systemRandomWords();
    // Each slot from the last down to 1 swaps with a position drawn from index + 1 choices, its
    // own included, so a card may stay put. With 52 cards the first draw has 52 choices and the
    // last has 2; slot 0 has nothing left to swap with.
    for (size_t index = deck.size() - 1; index > 0; --index)
        std::swap(deck[index], deck[size_t(unbiasedDraw(index + 1, words))]);
    return deck;
}

SolitaireSession::SolitaireSession(platform::UserDefaults &defaults, DeckSource makeDeck, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_makeDeck(makeDeck ? std::move(makeDeck) : DeckSource(shuffledDeck))
{
    const QCborValue stored = m_defaults.value(storageKey);
    std::optional<SolitaireSave> saved;
    // A stored value that is not bytes leaves `saved` empty and ends on the same path as text that
    // cannot be decoded.
    if (stored.isByteArray())
        saved = decodeSolitaireSave(stored.toByteArray());
    if (saved) {
        m_initialDeck = std::move(saved->initialDeck);
        m_initialDeckJson = encodeCards(m_initialDeck);
        m_game = std::move(saved->game);
        m_gameJson = encodeKlondikeGame(m_game);
        for (KlondikeGame &state : saved->undoHistory) {
            // The text must be made before the next line moves the state away.
            m_undoHistoryJson.push_back(encodeKlondikeGame(state));
            m_undoHistory.push_back(std::move(state));
        }
        return;
    }
    // A playable board is dealt even when the stored value is unreadable, but in that case it
    // stays in memory and is not saved.
    m_initialDeck = freshDeck();
    m_initialDeckJson = encodeCards(m_initialDeck);
    m_game = KlondikeGame::deal(m_initialDeck);
    m_gameJson = encodeKlondikeGame(m_game);
    // Undefined means nothing was stored yet. Any other value is held for startFresh, and the
    // return skips save. The message is set directly because nothing can be connected to the
    // signals during construction.
    if (!stored.isUndefined()) {
        m_unreadableSave = stored;
        m_recoveryMessage = unreadableMessage;
        return;
    }
    save(); // the key exists from the first launch on
}

std::vector<PlayingCard> SolitaireSession::freshDeck() const
{
    std::vector<PlayingCard> deck = m_makeDeck();
    // A source that returns a bad deck is replaced by the unshuffled standard deck. Storing a bad
    // one would make the next load fail, since decodeSolitaireSave demands a valid deck.
    return KlondikeGame::isValidDeck(deck) ? deck : PlayingCard::standardDeck();
}

// `json` must be the text of `game`; it is not checked, and a mismatch would be saved. An equal
// game returns early without a signal, and its present text still fits. Both members are set
// before the signal, so slots see the new state.
void SolitaireSession::setGame(const KlondikeGame &game, QByteArray json)
{
    if (game == m_game)
        return;
    m_game = game;
    m_gameJson = json.isEmpty() ? encodeKlondikeGame(m_game) : std::move(json);
    Q_EMIT gameChanged();
}

void SolitaireSession::setRecoveryMessage(std::optional<QString> message)
{
    if (message == m_recoveryMessage)
        return;
    m_recoveryMessage = std::move(message);
    Q_EMIT recoveryMessageChanged();
}

void SolitaireSession::clearHistory()
{
    if (m_undoHistory.empty())
        return;
    m_undoHistory.clear();
    m_undoHistoryJson.clear();
    Q_EMIT undoHistoryChanged();
}

void SolitaireSession::save()
{
    if (m_recoveryMessage)
        return;
    joinSolitaireSave(m_saveBuffer, m_initialDeckJson, m_gameJson, m_undoHistoryJson);
    m_defaults.setValue(storageKey, QCborValue(m_saveBuffer));
}

// The current game and its text are filed before setGame replaces them. Slots on
// undoHistoryChanged run while m_game is still the old game; gameChanged follows.
void SolitaireSession::commit(const KlondikeGame &game)
{
    m_undoHistory.push_back(m_game);
    m_undoHistoryJson.push_back(m_gameJson);
    // The 101st state pushes out the oldest, from both deques so that their indexes still match. A
    // longer history would be refused on the next load.
    while (qsizetype(m_undoHistory.size()) > solitaireUndoLimit) {
        m_undoHistory.pop_front();
        m_undoHistoryJson.pop_front();
    }
    Q_EMIT undoHistoryChanged(); // a state was added, so the history differs
    setGame(game);
    save();
}

bool SolitaireSession::draw()
{
    if (m_recoveryMessage)
        return false;
    KlondikeGame copy = m_game;
    if (!copy.stock.empty()) {
        // The back of each vector is the top of its pile.
        copy.waste.push_back(copy.stock.back());
        copy.stock.pop_back();
    } else if (copy.waste.empty()) {
        return false;
    } else {
        // Reversing restores the drawing order: a waste of A, B, C with C on top becomes a stock
        // of C, B, A, so A is drawn first again.
        copy.stock.assign(copy.waste.rbegin(), copy.waste.rend());
        copy.waste.clear();
    }
    copy.moveCount = saturatingIncrement(copy.moveCount);
    commit(copy);
    return true;
}

bool SolitaireSession::move(const QString &cardID, const SolitaireDestination &destination)
{
    if (m_recoveryMessage)
        return false;
    KlondikeGame copy = m_game;
    // `apply` works on the copy, so a refused move leaves the game, its history and the stored
    // text as they were.
    if (!copy.apply(cardID, destination))
        return false;
    commit(copy);
    return true;
}

void SolitaireSession::undo()
{
    if (m_recoveryMessage || m_undoHistory.empty())
        return;
    // State and text leave the history together, and handing the text to setGame spares an
    // encoding. The undone game is not kept, so there is no redo; the move count returns to its
    // earlier value with the state.
    KlondikeGame previous = std::move(m_undoHistory.back());
    QByteArray previousJson = std::move(m_undoHistoryJson.back());
    m_undoHistory.pop_back();
    m_undoHistoryJson.pop_back();
    Q_EMIT undoHistoryChanged();
    setGame(previous, std::move(previousJson));
    save();
}

// Deals from m_initialDeck as it stands: restart repeats the same deal, while newGame first
// replaces the deck and its text. The callers check the recovery lock. Clearing the history means
// undo cannot reach back past a deal.
void SolitaireSession::dealAgain()
{
    setGame(KlondikeGame::deal(m_initialDeck));
    clearHistory();
    save();
}

void SolitaireSession::restart()
{
    if (m_recoveryMessage)
        return;
    dealAgain();
}

void SolitaireSession::newGame()
{
    if (m_recoveryMessage)
        return;
    m_initialDeck = freshDeck();
    m_initialDeckJson = encodeCards(m_initialDeck);
    dealAgain();
}

// Tries four wishes in turn and returns the first legal move that fits: one to a foundation, one
// that uncovers a face-down card, one that plays the waste's top card, then one between columns.
std::optional<SolitaireMove> SolitaireSession::hint() const
{
    if (m_recoveryMessage)
        return std::nullopt;
    const std::vector<SolitaireMove> moves = m_game.legalMoves();
    const auto first = [&moves](const auto &wanted) -> std::optional<SolitaireMove> {
        for (const SolitaireMove &move : moves) {
            if (wanted(move))
                return move;
        }
        return std::nullopt;
    };
    const auto tableauPlace = [this](const SolitaireMove &move) -> std::optional<CardLocation> {
        const auto location = m_game.locate(move.cardID);
        if (!location || location->kind != CardLocation::Kind::tableau)
            return std::nullopt;
        return location;
    };
    if (auto found = first([](const SolitaireMove &move) { return move.destination.asFoundation() != nullptr; }))
        return found;
    if (auto found = first([&](const SolitaireMove &move) {
            const auto location = tableauPlace(move);
            // A card at position 3 qualifies when the one at position 2 is face down. Position 0
            // has no card beneath it, and the test keeps the index from going below zero.
            return location && location->position > 0
                && !m_game.tableau[size_t(location->column)][size_t(location->position - 1)].isFaceUp;
        }))
        return found;
    if (auto found = first([this](const SolitaireMove &move) {
            return !m_game.waste.empty() && move.cardID == m_game.waste.back().id();
        }))
        return found;
    return first([&](const SolitaireMove &move) {
        const auto *target = move.destination.asTableau();
        const auto location = tableauPlace(move);
        // Moving a whole column, from position 0, to an empty one gains nothing and is skipped.
        // The hint can therefore be empty while legal moves remain.
        return target && location && (location->position != 0 || !m_game.tableau[size_t(target->column)].empty());
    });
}

bool SolitaireSession::startFresh()
{
    if (!m_recoveryMessage || m_unreadableSave.isUndefined())
        return false;
    // The copy comes first because newGame overwrites the stored value. On failure the value and
    // the lock both stay, so nothing is replaced.
    if (!preserveUnreadableSave(m_unreadableSave, m_defaults, storageKey)) {
        setRecoveryMessage(copyFailedMessage);
        return false;
    }
    m_unreadableSave = QCborValue();
    // The message must go before newGame, which refuses to act while it is set, as does save.
    setRecoveryMessage(std::nullopt);
    newGame();
    return true;
}

} // namespace plenk
