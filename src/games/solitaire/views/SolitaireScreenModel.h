#pragma once

#include "games/solitaire/KlondikeGame.h"
#include "sound/InteractionSound.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace plenk {

class SolitaireSession;
class SoundService;

// Card sizes for a board `boardWidth` points wide inside its padding: seven columns 7 points
// apart, cards 40 to 104 wide at 100 : 140.
struct SolitaireGeometry {
    static constexpr double columnSpacing = 7;
    static constexpr double initialBoardWidth = 560;

    double rawWidth = 0;
    double cardWidth = 0;
    double cardHeight = 0;

    [[nodiscard]] static SolitaireGeometry forBoardWidth(double boardWidth);
    // The height a column's card at `index` takes: the whole card for the top card, a strip for
    // the others (wider for face-up cards, whose rank must show).
    [[nodiscard]] double slotHeight(const std::vector<TableauCard> &column, size_t index) const;
    // The whole column; an empty one is one card tall.
    [[nodiscard]] double columnHeight(const std::vector<TableauCard> &column) const;
    // The width of the seven columns and their spacing.
    [[nodiscard]] double rowWidth() const { return 7 * cardWidth + 6 * columnSpacing; }
};

// The Solitaire screen's own state and every decision the screen makes: what a click, a drop or
// a toolbar action does to the session, the guidance line, the cue, the confirmations, and the
// words assistive tools hear. The widgets only show it. A fresh model starts with each screen.
class SolitaireScreenModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString initialMessage
        = QStringLiteral("Choose a card, then a highlighted spot. Dragging works too.");
    static inline const QString chooseMessage = QStringLiteral("Choose a card, then a highlighted spot.");
    static inline const QString movedMessage = QStringLiteral("A little room made. Choose your next card.");
    static inline const QString wonStatus = QStringLiteral("Every card, home again. A lovely little finish.");
    static inline const QString wonStatusValue = QStringLiteral("Game complete. Every card is home.");

    SolitaireScreenModel(SolitaireSession &session, SoundService &sound, QObject *parent = nullptr);

    [[nodiscard]] SolitaireSession &session() const { return m_session; }
    [[nodiscard]] const KlondikeGame &game() const;
    [[nodiscard]] const std::optional<QString> &selectedCardID() const { return m_selectedCardID; }
    [[nodiscard]] const std::optional<SolitaireDestination> &suggestedDestination() const
    {
        return m_suggestedDestination;
    }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool showsNewGameConfirmation() const { return m_showsNewGameConfirmation; }
    [[nodiscard]] bool showsRestartConfirmation() const { return m_showsRestartConfirmation; }
    [[nodiscard]] bool showsRules() const { return m_showsRules; }
    [[nodiscard]] double boardWidth() const { return m_boardWidth; }
    [[nodiscard]] SolitaireGeometry geometry() const { return SolitaireGeometry::forBoardWidth(m_boardWidth); }
    // A measured width; anything not finite and positive is ignored.
    void setBoardWidth(double width);

    // Board operations.
    void selectCard(const PlayingCard &card);
    bool performMove(const QString &cardID, const SolitaireDestination &destination);
    void drawFromStock();
    void foundationTapped(CardSuit suit, const std::optional<PlayingCard> &top);
    void emptyColumnTapped(qint64 column);
    void tableauCardTapped(qint64 column, const PlayingCard &card);
    void sendHome(const PlayingCard &card);
    [[nodiscard]] bool canSendHome(const PlayingCard &card) const;
    // A drop of `text` onto `destination`: exactly one card id on one line, moved when legal.
    bool dropText(const QString &text, const SolitaireDestination &destination);

    // Toolbar and frame operations.
    void requestNewGame();
    void startNewGame();
    void cancelNewGame();
    void requestRestart();
    void restartDeal();
    void cancelRestart();
    void undoMove();
    void showHint();
    void clearSelection();
    void startFreshFromRecovery();
    void setShowsRules(bool shows);

    // Lookups.
    [[nodiscard]] std::optional<PlayingCard> findCard(QStringView cardID) const;
    [[nodiscard]] static QString destinationName(const SolitaireDestination &destination);
    [[nodiscard]] std::optional<PlayingCard> foundationTop(CardSuit suit) const;

    // What the frame shows.
    [[nodiscard]] int cardsHome() const;
    [[nodiscard]] bool isWon() const;
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canHint() const { return !isWon(); }
    [[nodiscard]] bool canRestart() const { return game().moveCount != 0; }
    [[nodiscard]] bool canDraw() const { return !game().stock.empty() || !game().waste.empty(); }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString statusValue() const;
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] QString progressLabel() const;
    [[nodiscard]] QString movesText() const;

    // The destination ring: green while the selected card may go there, 3 wide on the hint.
    [[nodiscard]] bool ringIsShown(const SolitaireDestination &destination) const;
    [[nodiscard]] double ringWidth(const SolitaireDestination &destination) const;
    [[nodiscard]] bool selectedCardFits(const SolitaireDestination &destination) const;

    // What assistive tools say of each pile and card.
    [[nodiscard]] QString stockLabel() const;
    [[nodiscard]] QString stockValue() const;
    [[nodiscard]] QString stockHint() const;
    [[nodiscard]] QString stockFaceLabel() const; // the placeholder's word once the stock is empty
    [[nodiscard]] QString wasteLabel() const;
    [[nodiscard]] QString cardValue(const PlayingCard &card) const;
    [[nodiscard]] static QString wasteHint();
    [[nodiscard]] QString foundationLabel(CardSuit suit) const;
    [[nodiscard]] QString foundationHint(CardSuit suit) const;
    [[nodiscard]] static QString emptyColumnLabel(qint64 column);
    [[nodiscard]] QString emptyColumnHint(qint64 column) const;
    [[nodiscard]] static QString tableauCardLabel(qint64 column, const PlayingCard &card);
    [[nodiscard]] QString tableauCardHint(qint64 column, const PlayingCard &card) const;
    // "<value>. <hint>", or the hint alone when there is no value.
    [[nodiscard]] static QString describe(const QString &value, const QString &hint);

Q_SIGNALS:
    // The selection, suggestion, message, a flag or the board width changed.
    void changed();

private:
    void setMessage(const QString &message);
    void clearSelectionState();
    void play(InteractionSound cue);
    void checkSelectionAfterMove();

    SolitaireSession &m_session;
    SoundService &m_sound;
    std::optional<QString> m_selectedCardID;
    std::optional<SolitaireDestination> m_suggestedDestination;
    QString m_message = initialMessage;
    double m_boardWidth = SolitaireGeometry::initialBoardWidth;
    bool m_showsNewGameConfirmation = false;
    bool m_showsRestartConfirmation = false;
    bool m_showsRules = false;
    qint64 m_seenMoveCount;
};

[[nodiscard]] QString capitalisedSuit(CardSuit suit);

} // namespace plenk
