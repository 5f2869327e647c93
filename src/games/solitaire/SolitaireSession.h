#pragma once

#include "games/solitaire/KlondikeGame.h"

#include <QByteArray>
#include <QCborValue>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The one live Klondike game with its undo history, kept under "plenk.solitaire.session.v1" after
// every change. A stored game that cannot be read is left untouched: every action is refused and
// nothing is saved until the player starts fresh, which first keeps a verified copy of the value.
class SolitaireSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SolitaireSession)
public:
    static inline const QString storageKey = QStringLiteral("plenk.solitaire.session.v1");
    static inline const QString unreadableMessage = QStringLiteral(
        "This saved game can’t be opened by this version of Plenk. Your saved data has been left unchanged.");
    static inline const QString copyFailedMessage = QStringLiteral(
        "Your saved data changed, or Plenk couldn’t keep a copy. It has not been replaced. Close and reopen Plenk "
        "before trying again.");

    using DeckSource = std::function<std::vector<PlayingCard>()>;

    // The standard deck shuffled with the system's secure generator (Fisher–Yates).
    [[nodiscard]] static std::vector<PlayingCard> shuffledDeck();

    explicit SolitaireSession(
        platform::UserDefaults &defaults, DeckSource makeDeck = shuffledDeck, QObject *parent = nullptr);

    [[nodiscard]] const KlondikeGame &game() const { return m_game; }
    // Oldest first; at most 100.
    [[nodiscard]] const std::deque<KlondikeGame> &undoHistory() const { return m_undoHistory; }
    [[nodiscard]] const std::vector<PlayingCard> &initialDeck() const { return m_initialDeck; }
    [[nodiscard]] const std::optional<QString> &recoveryMessage() const { return m_recoveryMessage; }

    // Turns the stock, or the waste back over when the stock is empty; a move either way.
    bool draw();
    bool move(const QString &cardID, const SolitaireDestination &destination);
    void undo();
    void restart();
    void newGame();
    [[nodiscard]] std::optional<SolitaireMove> hint() const;
    bool startFresh();

Q_SIGNALS:
    void gameChanged();
    void undoHistoryChanged();
    void recoveryMessageChanged();

private:
    // `json` is the game's text when already known.
    void setGame(const KlondikeGame &game, QByteArray json = {});
    void setRecoveryMessage(std::optional<QString> message);
    void clearHistory();
    void commit(const KlondikeGame &game);
    void dealAgain();
    [[nodiscard]] std::vector<PlayingCard> freshDeck() const;
    void save();

    platform::UserDefaults &m_defaults;
    DeckSource m_makeDeck;
    KlondikeGame m_game;
    std::deque<KlondikeGame> m_undoHistory;
    std::vector<PlayingCard> m_initialDeck;
    std::optional<QString> m_recoveryMessage;
    QCborValue m_unreadableSave;
    // Each state's JSON, made once: a save joins these rather than encoding 100 games again.
    QByteArray m_gameJson;
    std::deque<QByteArray> m_undoHistoryJson;
    QByteArray m_initialDeckJson;
    QByteArray m_saveBuffer; // the last save's text, kept for its capacity
};

} // namespace plenk
