/*
 * Turns clicks, drops and toolbar actions on a Klondike board into session calls, and works out
 * the text, rings and card sizes the board shows. The game itself stays in the session; the model
 * holds just the selection, the hinted destination, the message, the board width and the open
 * panels. A successful action runs in a fixed order: the session changes first, then the selection
 * and message, then changed() goes out, then the cue plays. Text and ring queries read the game
 * afresh on each call, so they need no updating after a move.
 */
#include "games/solitaire/views/SolitaireScreenModel.h"

#include "games/solitaire/SolitaireSession.h"
#include "sound/SoundService.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plenk {

// Six gaps separate seven columns, so 560 gives (560 - 42) / 7 = 74 wide and 103.6 high. A board
// of 1000 stops at 104 by 145.6, and one of 200 stays at 40 by 56, which makes the row 322 wide,
// more than the board.
SolitaireGeometry SolitaireGeometry::forBoardWidth(double boardWidth)
{
    SolitaireGeometry geometry;
    geometry.rawWidth = (boardWidth - 6 * columnSpacing) / 7;
    geometry.cardWidth = std::clamp(geometry.rawWidth, 40.0, 104.0);
    // The two branches meet at a raw width of 40, where 1.4 * 40 is also 56, so the height does
    // not jump there.
    geometry.cardHeight = geometry.rawWidth >= 40 ? std::min(1.4 * geometry.rawWidth, 104.0 * 1.4) : 56.0;
    return geometry;
}

double SolitaireGeometry::slotHeight(const std::vector<TableauCard> &column, size_t index) const
{
    // Adding to the index rather than subtracting from the size keeps an empty column from
    // wrapping the unsigned value round.
    if (index + 1 >= column.size())
        return cardHeight;
    // Strips scale with the card's width, not its height: at 100 wide, a face-up card shows 34 and
    // a face-down one 18.
    return (column.at(index).isFaceUp ? 0.34 : 0.18) * cardWidth;
}

// With cards 100 by 140, two face-down cards, one covered face-up card and the last card come to
// 18 + 18 + 34 + 140 = 210.
double SolitaireGeometry::columnHeight(const std::vector<TableauCard> &column) const
{
    if (column.empty())
        return cardHeight;
    double height = 0;
    for (size_t index = 0; index < column.size(); ++index)
        height += slotHeight(column, index);
    return height;
}

// Needs a suit whose raw value is not empty, since the first character is read and replaced
// without a check.
QString capitalisedSuit(CardSuit suit)
{
    QString name = rawValue(suit);
    name[0] = name.at(0).toUpper();
    return name;
}

// The session and the sound service are held by reference and must outlive the model. The move
// count starts at the session's current value, so a game already under way is not taken for a new
// move.
SolitaireScreenModel::SolitaireScreenModel(SolitaireSession &session, SoundService &sound, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_sound(sound)
    , m_seenMoveCount(session.game().moveCount)
{
    connect(&m_session, &SolitaireSession::gameChanged, this, &SolitaireScreenModel::checkSelectionAfterMove);
}

const KlondikeGame &SolitaireScreenModel::game() const
{
    return m_session.game();
}

void SolitaireScreenModel::setBoardWidth(double width)
{
    // The finite test is needed for NaN, which would pass both comparisons after it. An equal
    // width returns early, so measuring again without a change notifies nobody.
    if (!std::isfinite(width) || width <= 0 || width == m_boardWidth)
        return;
    m_boardWidth = width;
    Q_EMIT changed();
}

// Emits nothing; callers send changed() once, after the selection and flags are settled too.
void SolitaireScreenModel::setMessage(const QString &message)
{
    m_message = message;
}

// The suggestion belongs to the selected card, so the two are dropped together. Like setMessage,
// this leaves the signal to the caller.
void SolitaireScreenModel::clearSelectionState()
{
    m_selectedCardID.reset();
    m_suggestedDestination.reset();
}

void SolitaireScreenModel::play(InteractionSound cue)
{
    m_sound.playInteractionSound(cue);
}

// Runs on the session's gameChanged and drops a selection whose card can no longer be found. A
// signal that leaves the move count as it was is ignored, and a card that findCard still reaches
// stays selected.
void SolitaireScreenModel::checkSelectionAfterMove()
{
    const qint64 count = game().moveCount;
    if (count == m_seenMoveCount)
        return;
    m_seenMoveCount = count;
    if (m_selectedCardID && !findCard(*m_selectedCardID)) {
        clearSelectionState();
        Q_EMIT changed();
    }
}

void SolitaireScreenModel::selectCard(const PlayingCard &card)
{
    if (isWon())
        return;
    const QString id = card.id();
    // A second tap on the selected card puts it down again, without a cue.
    if (m_selectedCardID == id) {
        clearSelectionState();
        setMessage(chooseMessage);
        Q_EMIT changed();
        return;
    }
    m_selectedCardID = id;
    // An earlier hint may have been for another card, so its destination must not keep the wider
    // ring.
    m_suggestedDestination.reset();
    // A card with nowhere to go is still selected; the message alone tells the difference.
    setMessage(card.name()
        + (game().legalDestinations(id).empty()
                ? u" selected. No open spot yet; try another card or draw from the stock."_s
                : u" selected. Choose a highlighted pile."_s));
    Q_EMIT changed();
    play(InteractionSound::buttonPress);
}

// The common path for taps, drops and sending a card home. A refused move returns false with the
// selection and message untouched, so callers can choose their own response. The cardID argument
// may refer to the text inside m_selectedCardID, so it must not be read once clearSelectionState
// has emptied that.
bool SolitaireScreenModel::performMove(const QString &cardID, const SolitaireDestination &destination)
{
    if (!m_session.move(cardID, destination))
        return false;
    clearSelectionState();
    setMessage(movedMessage);
    Q_EMIT changed();
    // Asked after the move, so the card that completes the game gets the success cue.
    play(isWon() ? InteractionSound::success : InteractionSound::buttonPress);
    return true;
}

void SolitaireScreenModel::drawFromStock()
{
    // Must be read before the draw, which changes the stock; it tells a drawn card from a stock
    // that was turned over.
    const bool hadStock = !game().stock.empty();
    if (!m_session.draw())
        return;
    clearSelectionState();
    if (hadStock)
        setMessage((game().waste.empty() ? u"A card"_s : game().waste.back().name()) + u" is ready in the waste."_s);
    else
        setMessage(u"The stock is ready to look through again."_s);
    Q_EMIT changed();
    play(InteractionSound::buttonPress);
}

// A legal move of the selected card comes first. Otherwise the tap selects the pile's top card,
// and on an empty pile it explains how to begin.
void SolitaireScreenModel::foundationTapped(CardSuit suit, const std::optional<PlayingCard> &top)
{
    const SolitaireDestination home = SolitaireDestination::foundation(suit);
    if (m_selectedCardID && game().canMove(*m_selectedCardID, home)) {
        performMove(*m_selectedCardID, home);
        return;
    }
    if (top) {
        selectCard(*top);
        return;
    }
    setMessage(u"Start the "_s + rawValue(suit) + u" pile with its ace, then build up to the king."_s);
    Q_EMIT changed();
}

void SolitaireScreenModel::emptyColumnTapped(qint64 column)
{
    // The move is tried directly, with no canMove first. If it is refused, the selection stays and
    // the king rule is shown.
    if (m_selectedCardID && performMove(*m_selectedCardID, SolitaireDestination::tableau(column)))
        return;
    setMessage(u"An empty column is a place for a king, on its own or with its sequence."_s);
    Q_EMIT changed();
}

void SolitaireScreenModel::tableauCardTapped(qint64 column, const PlayingCard &card)
{
    const SolitaireDestination target = SolitaireDestination::tableau(column);
    // Excluding the selected card itself lets a second tap on it reach selectCard, which deselects
    // it. A tap on a card that cannot receive the selection selects that card instead.
    if (m_selectedCardID && *m_selectedCardID != card.id() && game().canMove(*m_selectedCardID, target)) {
        performMove(*m_selectedCardID, target);
        return;
    }
    selectCard(card);
}

bool SolitaireScreenModel::canSendHome(const PlayingCard &card) const
{
    return game().canMove(card.id(), SolitaireDestination::foundation(card.suit));
}

// Works without a prior selection, and a refused move changes nothing in the model.
void SolitaireScreenModel::sendHome(const PlayingCard &card)
{
    performMove(card.id(), SolitaireDestination::foundation(card.suit));
}

// Text "x" and "x" with a final newline both give the one id x. Two filled lines, empty text and a
// lone newline are all refused before the session is asked.
bool SolitaireScreenModel::dropText(const QString &text, const SolitaireDestination &destination)
{
    QStringList lines = text.split(u'\n');
    if (lines.size() == 2 && lines.last().isEmpty())
        lines.removeLast(); // one line ended by its newline
    if (lines.size() != 1 || lines.first().isEmpty())
        return false;
    return performMove(lines.first(), destination);
}

void SolitaireScreenModel::requestNewGame()
{
    // With no moves made, or the game won, there is no progress to lose, so the confirmation is
    // skipped.
    if (game().moveCount < 1 || isWon()) {
        startNewGame();
        return;
    }
    m_showsNewGameConfirmation = true;
    Q_EMIT changed();
    play(InteractionSound::panelOpen);
}

// Serves both the direct path from requestNewGame and a confirmed request, so it closes the
// confirmation itself.
void SolitaireScreenModel::startNewGame()
{
    m_showsNewGameConfirmation = false;
    m_session.newGame();
    clearSelectionState();
    setMessage(u"A fresh shuffle. Settle in whenever you’re ready."_s);
    Q_EMIT changed();
    play(InteractionSound::buttonPress);
}

void SolitaireScreenModel::cancelNewGame()
{
    // Closing a confirmation that is not open sends no signal.
    if (!m_showsNewGameConfirmation)
        return;
    m_showsNewGameConfirmation = false;
    Q_EMIT changed();
}

void SolitaireScreenModel::requestRestart()
{
    m_showsRestartConfirmation = true;
    Q_EMIT changed();
    play(InteractionSound::panelOpen);
}

// Clears the selection as well, since it was made on the board as it stood before the restart.
void SolitaireScreenModel::restartDeal()
{
    m_showsRestartConfirmation = false;
    m_session.restart();
    clearSelectionState();
    setMessage(u"Back to the beginning of this deal. A different path, perhaps."_s);
    Q_EMIT changed();
    play(InteractionSound::buttonPress);
}

void SolitaireScreenModel::cancelRestart()
{
    if (!m_showsRestartConfirmation)
        return;
    m_showsRestartConfirmation = false;
    Q_EMIT changed();
}

void SolitaireScreenModel::undoMove()
{
    // A blocked undo leaves the selection, message and sound alone.
    if (!canUndo())
        return;
    m_session.undo();
    clearSelectionState();
    setMessage(u"One step back. Take another look."_s);
    Q_EMIT changed();
    play(InteractionSound::buttonPress);
}

// Selects the hinted card as if it had been tapped and remembers the destination, which ringWidth
// then widens. A hint whose card findCard cannot reach is treated as no hint.
void SolitaireScreenModel::showHint()
{
    const std::optional<SolitaireMove> hint = m_session.hint();
    const std::optional<PlayingCard> card = hint ? findCard(hint->cardID) : std::nullopt;
    if (hint && card) {
        m_selectedCardID = card->id();
        m_suggestedDestination = hint->destination;
        setMessage(u"Try "_s + card->name() + u" on "_s + destinationName(hint->destination) + u"."_s);
    } else {
        clearSelectionState();
        // The advice follows what is left to do: draw while the stock has cards, turn it over
        // while the waste has some, and otherwise undo or start again.
        if (!game().stock.empty())
            setMessage(u"Try drawing a card from the stock."_s);
        else if (!game().waste.empty())
            setMessage(u"Turn the stock over to look through the cards again."_s);
        else
            setMessage(u"No suggestion right now. Take another look, undo a step, or try a fresh shuffle."_s);
    }
    Q_EMIT changed();
    play(InteractionSound::buttonPress);
}

void SolitaireScreenModel::clearSelection()
{
    clearSelectionState();
    setMessage(chooseMessage);
    Q_EMIT changed();
}

void SolitaireScreenModel::startFreshFromRecovery()
{
    // The selection is kept when the session refuses, because nothing is cleared before this test.
    if (!m_session.startFresh())
        return; // the session's own message says why
    clearSelectionState();
    setMessage(u"A fresh game, with your earlier save kept safely."_s);
    Q_EMIT changed();
    play(InteractionSound::buttonPress);
}

void SolitaireScreenModel::setShowsRules(bool shows)
{
    if (shows == m_showsRules)
        return;
    m_showsRules = shows;
    Q_EMIT changed();
    play(shows ? InteractionSound::panelOpen : InteractionSound::panelClose);
}

// Searches the cards in play: the last waste card, face-up column cards and foundation tops.
// Face-down cards and covered waste or foundation cards give no result, so a selection is dropped
// once its card is buried there.
std::optional<PlayingCard> SolitaireScreenModel::findCard(QStringView cardID) const
{
    const KlondikeGame &current = game();
    if (!current.waste.empty() && current.waste.back().id() == cardID)
        return current.waste.back();
    for (const std::vector<TableauCard> &column : current.tableau) {
        for (const TableauCard &card : column) {
            if (card.isFaceUp && card.card.id() == cardID)
                return card.card;
        }
    }
    for (const CardSuit suit : allCardSuits) {
        const std::optional<PlayingCard> top = foundationTop(suit);
        if (top && top->id() == cardID)
            return top;
    }
    return std::nullopt;
}

QString SolitaireScreenModel::destinationName(const SolitaireDestination &destination)
{
    if (const auto *home = destination.asFoundation())
        return u"the "_s + rawValue(home->suit) + u" foundation"_s;
    // Anything that is not a foundation is read as a column, so a further kind of destination
    // would need its own branch. Columns count from zero in the game and from one in text: index 3
    // reads "column 4".
    return u"column "_s + QString::number(destination.asTableau()->column + 1);
}

std::optional<PlayingCard> SolitaireScreenModel::foundationTop(CardSuit suit) const
{
    // A suit missing from the map and a suit with an empty pile both mean no top card.
    const auto pile = game().foundations.find(suit);
    if (pile == game().foundations.end() || pile->second.empty())
        return std::nullopt;
    return pile->second.back();
}

int SolitaireScreenModel::cardsHome() const
{
    size_t count = 0;
    for (const auto &[suit, pile] : game().foundations)
        count += pile.size();
    // The cap keeps the progress texts from going past 52.
    return int(std::min<size_t>(count, 52));
}

bool SolitaireScreenModel::isWon() const
{
    return game().isWon();
}

// Undo is also off while the session has a recovery message, even if there is history.
bool SolitaireScreenModel::canUndo() const
{
    return !m_session.recoveryMessage() && !m_session.undoHistory().empty();
}

QString SolitaireScreenModel::statusText() const
{
    // The win text covers the stored message without replacing it, so the message shows again if
    // the game stops being won.
    return isWon() ? wonStatus : m_message;
}

QString SolitaireScreenModel::statusValue() const
{
    return isWon() ? wonStatusValue : m_message;
}

QString SolitaireScreenModel::progressText() const
{
    return QString::number(cardsHome()) + u" / 52 home"_s;
}

QString SolitaireScreenModel::progressLabel() const
{
    return QString::number(cardsHome()) + u" of 52 cards home"_s;
}

QString SolitaireScreenModel::movesText() const
{
    const qint64 count = game().moveCount;
    return QString::number(count) + (count == 1 ? u" move"_s : u" moves"_s);
}

bool SolitaireScreenModel::selectedCardFits(const SolitaireDestination &destination) const
{
    return m_selectedCardID && game().canMove(*m_selectedCardID, destination);
}

bool SolitaireScreenModel::ringIsShown(const SolitaireDestination &destination) const
{
    return selectedCardFits(destination);
}

double SolitaireScreenModel::ringWidth(const SolitaireDestination &destination) const
{
    // With no suggestion the comparison is false and the width is 2. Whether a ring appears at all
    // is decided by ringIsShown.
    return m_suggestedDestination == destination ? 3 : 2;
}

QString SolitaireScreenModel::stockLabel() const
{
    // Three states: cards to draw, an empty stock with waste to turn over, and both empty.
    if (!game().stock.empty())
        return u"Draw a card"_s;
    return game().waste.empty() ? u"Stock, empty"_s : u"Turn the stock over"_s;
}

QString SolitaireScreenModel::stockValue() const
{
    return QString::number(game().stock.size()) + u" cards left in the stock"_s;
}

QString SolitaireScreenModel::stockHint() const
{
    return game().stock.empty() ? u"Return the waste cards to the stock, ready to draw again."_s
                                : u"Turn one card face up into the waste."_s;
}

QString SolitaireScreenModel::stockFaceLabel() const
{
    return game().waste.empty() ? u"Empty"_s : u"Turn over"_s;
}

QString SolitaireScreenModel::wasteLabel() const
{
    return game().waste.empty() ? u"Waste, empty"_s : u"Waste, "_s + game().waste.back().name();
}

QString SolitaireScreenModel::cardValue(const PlayingCard &card) const
{
    // The empty text for an unselected card makes describe give the hint alone, with no stray full
    // stop.
    return m_selectedCardID == card.id() ? u"Selected"_s : QString();
}

QString SolitaireScreenModel::wasteHint()
{
    return u"Select this card, then choose a highlighted pile. You can also drag it."_s;
}

QString SolitaireScreenModel::foundationLabel(CardSuit suit) const
{
    const std::optional<PlayingCard> top = foundationTop(suit);
    return capitalisedSuit(suit) + u" foundation, "_s + (top ? top->name() : u"empty"_s);
}

QString SolitaireScreenModel::foundationHint(CardSuit suit) const
{
    return selectedCardFits(SolitaireDestination::foundation(suit)) ? u"Move the selected card here."_s
                                                                    : u"Build this suit from ace to king."_s;
}

QString SolitaireScreenModel::emptyColumnLabel(qint64 column)
{
    return u"Column "_s + QString::number(column + 1) + u", empty"_s;
}

QString SolitaireScreenModel::emptyColumnHint(qint64 column) const
{
    return selectedCardFits(SolitaireDestination::tableau(column)) ? u"Move the selected card here."_s
                                                                   : u"Select a king to fill this column."_s;
}

QString SolitaireScreenModel::tableauCardLabel(qint64 column, const PlayingCard &card)
{
    return card.name() + u", column "_s + QString::number(column + 1);
}

QString SolitaireScreenModel::tableauCardHint(qint64 column, const PlayingCard &card) const
{
    if (selectedCardFits(SolitaireDestination::tableau(column)))
        return u"Move the selected card here."_s;
    // The column must exist, as at() throws for an index out of range. This is reached only when
    // the selected card does not fit here.
    const auto &cards = game().tableau.at(size_t(column));
    // The last card moves alone, while one higher up brings the cards below it, so the wording
    // differs.
    const bool last = !cards.empty() && cards.back().card == card;
    return last ? u"Select this card to move it."_s : u"Select this card and the sequence below it."_s;
}

QString SolitaireScreenModel::describe(const QString &value, const QString &hint)
{
    return value.isEmpty() ? hint : value + u". "_s + hint;
}

} // namespace plenk
