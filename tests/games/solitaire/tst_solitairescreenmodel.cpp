/*
 * Checks the rules and wording behind the solitaire screen without any widgets: layout numbers,
 * selection, moves, hints, confirmations, recovery, and the texts for the eye and for the screen
 * reader. Most tests build a Rig, call the model as a view would, then compare the session's game,
 * the model's message and the sounds recorded. The session owns the game and the model holds the
 * selection, the suggestion and the message, so several tests check that one follows when the
 * other changes. Reading the sounds clears them, so the place of each cues() call decides which
 * steps a check covers.
 */
#include "sound/RecordingSoundBackend.h"

#include "games/solitaire/SolitaireSave.h"
#include "games/solitaire/SolitaireSession.h"
#include "games/solitaire/views/SolitaireScreenModel.h"
#include "platform/UserDefaults.h"
#include "sound/SoundService.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace plenk;
using plenk::platform::UserDefaults;

namespace {

using Dest = SolitaireDestination;

// The session's source of decks, so a new game or a restart gives the same layout again. Useful
// facts for the tests below: column 2 ends in hearts-8, column 7 in clubs-2, the first ten draws
// are clubs 3 to 12, and the last card of the stock is the king of spades.
std::vector<PlayingCard> inOrder()
{
    return PlayingCard::standardDeck();
}

// Every card home but the king of spades, which waits alone in column 1; the queen of spades
// sits alone in column 2 when `queenOut` (so its pile stops at the jack).
KlondikeGame nearlyWon(bool queenOut = false)
{
    // A dealt game supplies the remaining fields; the piles are then emptied and refilled by hand.
    KlondikeGame game = KlondikeGame::deal(PlayingCard::standardDeck());
    game.stock.clear();
    for (auto &column : game.tableau)
        column.clear();
    for (const CardSuit suit : allCardSuits) {
        game.foundations[suit].clear();
        for (qint64 rank = 1; rank <= 13; ++rank) {
            // Skips the cards that are put in the columns below, so that no card appears twice.
            // With the king alone out, 51 cards are home; with the queen out too, 50.
            if (suit == CardSuit::spades && (rank == 13 || (queenOut && rank == 12)))
                continue;
            game.foundations[suit].push_back({suit, rank});
        }
    }
    // The king is face up, so it can be selected and sent home at once.
    game.tableau[0] = {{{CardSuit::spades, 13}, true}};
    if (queenOut)
        game.tableau[1] = {{{CardSuit::spades, 12}, true}};
    // A count other than zero lets tests tell this loaded game from a new deal, and shows that a
    // refused move leaves the count alone.
    game.moveCount = 7;
    return game;
}

// The model's counterpart of a whole application: a private store, recorded sound, a session and
// the model on top. The order of the members is also the order in which they depend on one
// another, so they are torn down from the model back to the directory.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::open(dir.filePath(u"defaults.sqlite3"_s));
    QStringList calls;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<SolitaireSession> session;
    std::unique_ptr<SolitaireScreenModel> model;

    explicit Rig(const std::optional<QCborValue> &stored = std::nullopt)
    {
        // The session must find the stored value when it is built, so this comes first. A value it
        // cannot read puts it into recovery.
        if (stored)
            defaults->setValue(SolitaireSession::storageKey, *stored);
        sound = std::make_unique<SoundService>(*defaults, std::make_unique<RecordingSoundBackend>(&calls));
        session = std::make_unique<SolitaireSession>(*defaults, inOrder);
        model = std::make_unique<SolitaireScreenModel>(*session, *sound);
        // Whatever was recorded during construction does not belong to the test.
        calls.clear();
    }
    // Encodes the game as a save and hands it to the other constructor, so the game is loaded
    // through the session's own reading and not placed behind its back.
    explicit Rig(const KlondikeGame &game)
        : Rig(QCborValue(encodeSolitaireSave({PlayingCard::standardDeck(), game, {}})))
    {
    }
    // Returns the sounds since the last call and forgets them. Calling it without using the result
    // is a way to discard the sounds of the preparing steps.
    QStringList cues()
    {
        QStringList played;
        for (const QString &call : std::as_const(calls)) {
            // Keeps the name between "play(" and the last character: "play(success)" gives
            // "success".
            if (call.startsWith(u"play("))
                played.append(call.mid(5).chopped(1));
        }
        calls.clear();
        return played;
    }
    // The ID must name a card that findCard can reach at that moment, since the result is
    // dereferenced directly. A face-down card or one inside the stock does not qualify.
    [[nodiscard]] PlayingCard card(const QString &id) const { return *model->findCard(id); }
};

// The record of one ordinary action, a selection as well as a move or a draw.
const QStringList press {u"buttonPress"_s};

} // namespace

// Only the tests whose names have a `_data` partner run more than once, once for each row.
class tst_SolitaireScreenModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometry_data();
    void geometry();
    void slotsAndColumnHeight();
    void boardWidthIgnoresUnusableValues();
    void selectDeselectAndRings();
    void clicksOnPilesWithoutAFit();
    void movesDrawsAndTurningTheStock();
    void drops_data();
    void drops();
    void winningMovePlaysSuccessAndFreezesTheBoard();
    void sendHomeNeedsTheNextRank();
    void toolbarRulesAndConfirmations();
    void undoAndItsRefusals();
    void hintsAndTheirFallbacks();
    void progressAndMoveWording();
    void selectionDroppedWhenItsCardIsGone();
    void spokenLabelsAndHints();
    void recoveryBlocksEverythingUntilStartFresh();
};

void tst_SolitaireScreenModel::geometry_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("cardWidth");
    QTest::addColumn<double>("cardHeight");
    // 560 less six gaps of 7 leaves 518, or 74 for each of the seven cards, and the height is 1.4
    // times the width. For 300 and 1000 the raw width falls outside the limits of 40 and 104, so
    // the card width differs from it while the raw value is still reported.
    QTest::newRow("560") << 560.0 << 74.0 << 74.0 << 103.6;
    QTest::newRow("300") << 300.0 << 36.857 << 40.0 << 56.0;
    QTest::newRow("1000") << 1000.0 << 136.857 << 104.0 << 145.6;
    // 322 − 42 = 280, and 280 / 7 = 40: the narrowest board on which the minimum width fits
    // without being forced.
    QTest::newRow("322: raw exactly 40") << 322.0 << 40.0 << 40.0 << 56.0;
}

void tst_SolitaireScreenModel::geometry()
{
    QFETCH(double, width);
    QFETCH(double, raw);
    QFETCH(double, cardWidth);
    QFETCH(double, cardHeight);
    const SolitaireGeometry geometry = SolitaireGeometry::forBoardWidth(width);
    // The expected value is given to three decimals, 36.857 for 258 / 7, so the comparison must
    // allow for the rest.
    QVERIFY(std::abs(geometry.rawWidth - raw) < 0.001);
    QCOMPARE(geometry.cardWidth, cardWidth);
    QVERIFY(std::abs(geometry.cardHeight - cardHeight) < 1e-9);
}

void tst_SolitaireScreenModel::slotsAndColumnHeight()
{
    const SolitaireGeometry geometry = SolitaireGeometry::forBoardWidth(560);
    const std::vector<TableauCard> column {{{CardSuit::hearts, 2}, false}, {{CardSuit::hearts, 3}, false},
        {{CardSuit::spades, 9}, true}, {{CardSuit::hearts, 8}, true}};
    // A covered card shows a strip in proportion to the card width of 74: 0.18 × 74 = 13.32 for a
    // face-down card and 0.34 × 74 = 25.16 for a face-up one. The last card is not covered and
    // takes its full height.
    QVERIFY(std::abs(geometry.slotHeight(column, 0) - 13.32) < 1e-9);
    QVERIFY(std::abs(geometry.slotHeight(column, 2) - 25.16) < 1e-9);
    QVERIFY(std::abs(geometry.slotHeight(column, 3) - 103.6) < 1e-9);
    QVERIFY(std::abs(geometry.columnHeight(column) - 155.4) < 1e-9);
    // An empty column is as tall as one card, which leaves room for its king mark.
    QVERIFY(std::abs(geometry.columnHeight({}) - 103.6) < 1e-9);
    // Seven cards and six gaps fill the board again: 7 × 74 + 42 = 560.
    QCOMPARE(geometry.rowWidth(), 560.0);
}

void tst_SolitaireScreenModel::boardWidthIgnoresUnusableValues()
{
    Rig rig;
    QCOMPARE(rig.model->boardWidth(), 560.0);
    QCOMPARE(rig.model->geometry().cardWidth, 74.0);
    // Zero, negative, infinite and NaN widths are ignored, and the last usable width stays in
    // force. Otherwise they would reach the card sizes.
    for (const double width : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")})
        rig.model->setBoardWidth(width);
    QCOMPARE(rig.model->boardWidth(), 560.0);
    rig.model->setBoardWidth(300);
    QCOMPARE(rig.model->geometry().cardWidth, 40.0);
}

void tst_SolitaireScreenModel::selectDeselectAndRings()
{
    Rig rig;
    QCOMPARE(rig.model->message(), u"Choose a card, then a highlighted spot. Dragging works too."_s);
    const PlayingCard ace = rig.card(u"hearts-1"_s);
    rig.model->selectCard(ace);
    QCOMPARE(rig.model->selectedCardID(), u"hearts-1"_s);
    QCOMPARE(rig.model->message(), u"Ace of hearts selected. Choose a highlighted pile."_s);
    QCOMPARE(rig.cues(), press);
    // The ace of hearts has two legal places, its own foundation and column 7, where it goes on
    // the 2 of clubs. A ring shows on both, and none on the spades pile or on column 2, whose top
    // is a red 8.
    QVERIFY(rig.model->ringIsShown(Dest::foundation(CardSuit::hearts)));
    QVERIFY(rig.model->ringIsShown(Dest::tableau(6)));
    QVERIFY(!rig.model->ringIsShown(Dest::foundation(CardSuit::spades)));
    QVERIFY(!rig.model->ringIsShown(Dest::tableau(1)));
    QCOMPARE(rig.model->ringWidth(Dest::tableau(6)), 2.0);

    // Selecting the same card again is how a click deselects; it is silent and takes the rings
    // away.
    rig.model->selectCard(ace);
    QVERIFY(!rig.model->selectedCardID());
    QCOMPARE(rig.model->message(), u"Choose a card, then a highlighted spot."_s);
    QVERIFY(rig.cues().isEmpty());
    QVERIFY(!rig.model->ringIsShown(Dest::foundation(CardSuit::hearts)));

    // No column ends in a black 9 and the hearts pile is empty, so the message offers the stock
    // instead of a highlighted pile.
    rig.model->selectCard(rig.card(u"hearts-8"_s));
    QCOMPARE(
        rig.model->message(), u"8 of hearts selected. No open spot yet; try another card or draw from the stock."_s);
    QCOMPARE(rig.cues(), press);
    // The 8 may not go onto column 3 (the ace of diamonds): clicking there selects that card.
    rig.model->tableauCardTapped(2, rig.card(u"diamonds-1"_s));
    QCOMPARE(rig.model->selectedCardID(), u"diamonds-1"_s);
    QCOMPARE(rig.session->game().moveCount, 0);
    // The ace may go onto column 7: a click on its top card moves it.
    rig.model->tableauCardTapped(6, rig.card(u"clubs-2"_s));
    QCOMPARE(rig.session->game().tableau[6].back().card.id(), u"diamonds-1"_s);
    QVERIFY(!rig.model->selectedCardID());
    QCOMPARE(rig.model->message(), u"A little room made. Choose your next card."_s);

    rig.model->selectCard(rig.card(u"hearts-1"_s));
    rig.model->clearSelection();
    QVERIFY(!rig.model->selectedCardID());
    QCOMPARE(rig.model->message(), u"Choose a card, then a highlighted spot."_s);
    // Two selections and a move; clearing plays nothing.
    QCOMPARE(rig.cues(), (QStringList {u"buttonPress"_s, u"buttonPress"_s, u"buttonPress"_s}));
}

void tst_SolitaireScreenModel::clicksOnPilesWithoutAFit()
{
    Rig rig;
    // The second argument is the pile's top card, and nullopt stands for an empty pile.
    rig.model->foundationTapped(CardSuit::clubs, std::nullopt);
    QCOMPARE(rig.model->message(), u"Start the clubs pile with its ace, then build up to the king."_s);
    rig.model->selectCard(rig.card(u"hearts-8"_s));
    rig.cues();
    rig.model->foundationTapped(CardSuit::hearts, std::nullopt);
    QCOMPARE(rig.model->message(), u"Start the hearts pile with its ace, then build up to the king."_s);
    // A click that cannot move the card explains the rule and keeps the selection, so the player
    // can try another pile at once.
    QCOMPARE(rig.model->selectedCardID(), u"hearts-8"_s);
    rig.model->emptyColumnTapped(0);
    QCOMPARE(rig.model->message(), u"An empty column is a place for a king, on its own or with its sequence."_s);
    QCOMPARE(rig.model->selectedCardID(), u"hearts-8"_s);
    QVERIFY(rig.cues().isEmpty());
    QCOMPARE(rig.session->game().moveCount, 0);

    // A foundation's top card can be taken back: the click selects it.
    rig.model->clearSelection();
    // Sends the ace home directly, without a selection, to give the pile a top card.
    rig.model->sendHome(rig.card(u"hearts-1"_s));
    rig.cues();
    rig.model->foundationTapped(CardSuit::hearts, rig.card(u"hearts-1"_s));
    QCOMPARE(rig.model->selectedCardID(), u"hearts-1"_s);
    QCOMPARE(rig.cues(), press);
}

void tst_SolitaireScreenModel::movesDrawsAndTurningTheStock()
{
    Rig rig;
    rig.model->selectCard(rig.card(u"hearts-1"_s));
    rig.model->foundationTapped(CardSuit::hearts, std::nullopt);
    QCOMPARE(rig.session->game().foundations.at(CardSuit::hearts).size(), size_t(1));
    QCOMPARE(rig.cues(), (QStringList {u"buttonPress"_s, u"buttonPress"_s}));

    // The king of diamonds fills the emptied first column.
    rig.model->selectCard(rig.card(u"diamonds-13"_s));
    // Only possible because the ace of hearts has left column 1 by now.
    rig.model->emptyColumnTapped(0);
    QCOMPARE(rig.session->game().tableau[0].front().card.id(), u"diamonds-13"_s);
    QCOMPARE(rig.model->message(), u"A little room made. Choose your next card."_s);

    rig.model->selectCard(rig.card(u"hearts-8"_s));
    rig.cues();
    rig.model->drawFromStock();
    QCOMPARE(rig.model->message(), u"3 of clubs is ready in the waste."_s);
    // A draw ends the selection. The 8 of hearts was still in its column, so it is the draw itself
    // that clears it and not the card's absence.
    QVERIFY(!rig.model->selectedCardID());
    QCOMPARE(rig.cues(), press);
    // One of the 24 stock cards has been drawn, so this takes the other 23.
    while (!rig.session->game().stock.empty())
        rig.model->drawFromStock();
    rig.cues();
    // With the stock empty and cards in the waste, the same call turns the waste over. None of the
    // waste cards had been played, so all 24 come back.
    rig.model->drawFromStock();
    QCOMPARE(rig.model->message(), u"The stock is ready to look through again."_s);
    QCOMPARE(rig.session->game().stock.size(), size_t(24));
    QCOMPARE(rig.cues(), press);
}

void tst_SolitaireScreenModel::drops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Dest>("destination");
    QTest::addColumn<bool>("moves");
    QTest::newRow("one id") << u"hearts-1"_s << Dest::foundation(CardSuit::hearts) << true;
    // One newline at the end is accepted, while a second ID after it, as in the next row, is not.
    QTest::newRow("one id and its newline") << u"hearts-1\n"_s << Dest::tableau(6) << true;
    QTest::newRow("two lines") << u"hearts-1\ndiamonds-1"_s << Dest::foundation(CardSuit::hearts) << false;
    QTest::newRow("illegal") << u"hearts-8"_s << Dest::foundation(CardSuit::hearts) << false;
    // The ID has the right form, but no card has rank 14.
    QTest::newRow("unknown") << u"hearts-14"_s << Dest::tableau(6) << false;
    QTest::newRow("empty") << QString() << Dest::tableau(6) << false;
    // The text is not trimmed: a leading space makes it a different, unknown ID.
    QTest::newRow("padded") << u" hearts-1"_s << Dest::foundation(CardSuit::hearts) << false;
}

void tst_SolitaireScreenModel::drops()
{
    QFETCH(QString, text);
    QFETCH(Dest, destination);
    QFETCH(bool, moves);
    Rig rig;
    // A selection made beforehand shows what a drop does to it: a successful one clears it, a
    // refused one does not.
    rig.model->selectCard(rig.card(u"hearts-8"_s));
    rig.cues();
    const KlondikeGame before = rig.session->game();
    QCOMPARE(rig.model->dropText(text, destination), moves);
    // The whole game is compared, so a refused drop may not change even the move count.
    QCOMPARE(rig.session->game() != before, moves);
    QCOMPARE(rig.cues(), moves ? press : QStringList());
    QCOMPARE(rig.model->selectedCardID().has_value(), !moves); // a refused drop leaves the selection
}

void tst_SolitaireScreenModel::winningMovePlaysSuccessAndFreezesTheBoard()
{
    Rig rig(nearlyWon());
    // Confirms that the hand-made game was accepted. Otherwise the tests would run against a
    // session in recovery.
    QVERIFY(!rig.session->recoveryMessage());
    QCOMPARE(rig.model->progressText(), u"51 / 52 home"_s);
    rig.model->tableauCardTapped(0, rig.card(u"spades-13"_s));
    // The pile's top is the queen and the selected king follows it, so the click moves the king
    // and does not select the queen.
    rig.model->foundationTapped(CardSuit::spades, rig.card(u"spades-12"_s));
    QVERIFY(rig.model->isWon());
    // The winning move plays the success sound in place of the usual one, not in addition to it.
    QCOMPARE(rig.cues(), (QStringList {u"buttonPress"_s, u"success"_s}));
    QCOMPARE(rig.model->statusText(), u"Every card, home again. A lovely little finish."_s);
    QCOMPARE(rig.model->statusValue(), u"Game complete. Every card is home."_s);
    QCOMPARE(rig.model->progressText(), u"52 / 52 home"_s);
    QCOMPARE(rig.model->progressLabel(), u"52 of 52 cards home"_s);
    QVERIFY(!rig.model->canHint());

    // Clicks on cards change nothing now.
    rig.model->foundationTapped(CardSuit::spades, rig.card(u"spades-13"_s));
    QVERIFY(!rig.model->selectedCardID());
    QVERIFY(rig.cues().isEmpty());
}

void tst_SolitaireScreenModel::sendHomeNeedsTheNextRank()
{
    Rig rig(nearlyWon(true));
    // The spades pile ends at the jack, so the queen must go first. The king is refused without a
    // sound or a counted move.
    QVERIFY(!rig.model->canSendHome(rig.card(u"spades-13"_s)));
    QVERIFY(rig.model->canSendHome(rig.card(u"spades-12"_s)));
    rig.model->sendHome(rig.card(u"spades-13"_s));
    QCOMPARE(rig.session->game().moveCount, 7);
    QVERIFY(rig.cues().isEmpty());
    rig.model->sendHome(rig.card(u"spades-12"_s));
    // Sending the queen home makes the king the next rank at once.
    QVERIFY(rig.model->canSendHome(rig.card(u"spades-13"_s)));
    QCOMPARE(rig.cues(), press);
}

void tst_SolitaireScreenModel::toolbarRulesAndConfirmations()
{
    Rig rig;
    // Nothing played yet: a new game deals at once.
    QVERIFY(!rig.model->canRestart());
    rig.model->requestNewGame();
    QVERIFY(!rig.model->showsNewGameConfirmation());
    QCOMPARE(rig.model->message(), u"A fresh shuffle. Settle in whenever you’re ready."_s);
    QCOMPARE(rig.cues(), press);

    rig.model->drawFromStock();
    rig.cues();
    QVERIFY(rig.model->canRestart());
    // Kept so that the whole game can be compared after the cancel.
    const KlondikeGame played = rig.session->game();
    rig.model->requestNewGame();
    QVERIFY(rig.model->showsNewGameConfirmation());
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});
    rig.model->cancelNewGame();
    QVERIFY(!rig.model->showsNewGameConfirmation());
    QCOMPARE(rig.session->game(), played);
    QVERIFY(rig.cues().isEmpty());
    rig.model->requestNewGame();
    // The confirmed new game closes the question itself; the caller does not have to cancel it as
    // well.
    rig.model->startNewGame();
    QCOMPARE(rig.session->game().moveCount, 0);
    QVERIFY(!rig.model->showsNewGameConfirmation());
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"buttonPress"_s}));

    rig.model->drawFromStock();
    rig.model->selectCard(rig.card(u"hearts-1"_s));
    rig.cues();
    rig.model->requestRestart();
    QVERIFY(rig.model->showsRestartConfirmation());
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});
    rig.model->restartDeal();
    QVERIFY(!rig.model->showsRestartConfirmation());
    // The restart gives back the very position that was dealt, with the drawn card in the stock
    // again.
    QCOMPARE(rig.session->game(), KlondikeGame::deal(PlayingCard::standardDeck()));
    QVERIFY(!rig.model->selectedCardID());
    QCOMPARE(rig.model->message(), u"Back to the beginning of this deal. A different path, perhaps."_s);
    QCOMPARE(rig.cues(), press);

    // Setting the same value twice changes nothing, so the three calls give one opening and one
    // closing sound.
    rig.model->setShowsRules(true);
    rig.model->setShowsRules(true);
    rig.model->setShowsRules(false);
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"panelClose"_s}));

    // A won game is replaced without asking.
    Rig won(nearlyWon());
    // The last card goes home here, which makes the game a won one.
    won.model->sendHome(won.card(u"spades-13"_s));
    won.cues();
    won.model->requestNewGame();
    QVERIFY(!won.model->showsNewGameConfirmation());
    QVERIFY(!won.model->isWon());
    QCOMPARE(won.cues(), press);
}

void tst_SolitaireScreenModel::undoAndItsRefusals()
{
    Rig rig;
    QVERIFY(!rig.model->canUndo());
    // With nothing to undo, the call is ignored: no sound, and the first message stays.
    rig.model->undoMove();
    QVERIFY(rig.cues().isEmpty());
    QCOMPARE(rig.model->message(), SolitaireScreenModel::initialMessage);

    rig.model->sendHome(rig.card(u"hearts-1"_s));
    // The selection is made to show that undoing drops it, although the ace of diamonds itself has
    // not moved.
    rig.model->selectCard(rig.card(u"diamonds-1"_s));
    rig.cues();
    QVERIFY(rig.model->canUndo());
    rig.model->undoMove();
    QCOMPARE(rig.session->game(), KlondikeGame::deal(PlayingCard::standardDeck()));
    QVERIFY(!rig.model->selectedCardID());
    QCOMPARE(rig.model->message(), u"One step back. Take another look."_s);
    QCOMPARE(rig.cues(), press);
}

void tst_SolitaireScreenModel::hintsAndTheirFallbacks()
{
    Rig rig;
    rig.model->showHint();
    QCOMPARE(rig.model->message(), u"Try Ace of hearts on the hearts foundation."_s);
    QCOMPARE(rig.model->selectedCardID(), u"hearts-1"_s);
    QVERIFY(rig.model->suggestedDestination() == Dest::foundation(CardSuit::hearts));
    // The suggested place has the wider ring, 3 against 2. Column 7 is legal for the ace as well
    // and keeps the ordinary ring.
    QCOMPARE(rig.model->ringWidth(Dest::foundation(CardSuit::hearts)), 3.0);
    QCOMPARE(rig.model->ringWidth(Dest::tableau(6)), 2.0);
    QVERIFY(rig.model->ringIsShown(Dest::tableau(6)));
    QCOMPARE(rig.cues(), press);
    // A new selection drops the suggestion.
    rig.model->selectCard(rig.card(u"diamonds-1"_s));
    QVERIFY(!rig.model->suggestedDestination());

    // Columns count from 0 in the code and from 1 in the text.
    QCOMPARE(SolitaireScreenModel::destinationName(Dest::tableau(3)), u"column 4"_s);
    QCOMPARE(SolitaireScreenModel::destinationName(Dest::foundation(CardSuit::clubs)), u"the clubs foundation"_s);

    // A won game has no hint: with stock and waste empty the last fallback shows.
    Rig won(nearlyWon());
    won.model->sendHome(won.card(u"spades-13"_s));
    won.cues();
    won.model->showHint();
    QCOMPARE(
        won.model->message(), u"No suggestion right now. Take another look, undo a step, or try a fresh shuffle."_s);
    // The hint button answers with a sound even when there is nothing to suggest.
    QCOMPARE(won.cues(), press);

    // A blocked session gives no hint either; the stock still has cards.
    Rig blocked(QCborValue(u"not a game"_s));
    blocked.model->showHint();
    QCOMPARE(blocked.model->message(), u"Try drawing a card from the stock."_s);
    QVERIFY(!blocked.model->selectedCardID());
    QCOMPARE(blocked.cues(), press);
}

void tst_SolitaireScreenModel::progressAndMoveWording()
{
    Rig rig;
    QCOMPARE(rig.model->progressText(), u"0 / 52 home"_s);
    QCOMPARE(rig.model->progressLabel(), u"0 of 52 cards home"_s);
    QCOMPARE(rig.model->movesText(), u"0 moves"_s);
    rig.model->sendHome(rig.card(u"hearts-1"_s));
    // The singular is used for exactly one move; 0 and 2 take the plural.
    QCOMPARE(rig.model->movesText(), u"1 move"_s);
    QCOMPARE(rig.model->progressText(), u"1 / 52 home"_s);
    rig.model->drawFromStock();
    QCOMPARE(rig.model->movesText(), u"2 moves"_s);

    KlondikeGame far = nearlyWon();
    // The largest 64-bit count must survive the save and the wording without being cut or turned
    // negative.
    far.moveCount = std::numeric_limits<qint64>::max();
    Rig large(far);
    QCOMPARE(large.model->movesText(), u"9223372036854775807 moves"_s);
}

void tst_SolitaireScreenModel::selectionDroppedWhenItsCardIsGone()
{
    Rig rig;
    rig.model->drawFromStock();
    rig.model->selectCard(rig.card(u"clubs-3"_s));
    // The hint replaces the selected 3 of clubs with the ace of hearts it suggests.
    rig.model->showHint();
    QVERIFY(rig.model->selectedCardID());

    // The hinted ace goes home by another road: the selection stays while its card is found...
    QVERIFY(rig.session->move(u"diamonds-1"_s, Dest::foundation(CardSuit::diamonds)));
    QCOMPARE(rig.model->selectedCardID(), u"hearts-1"_s);
    // ...and goes, suggestion and all, once it is not; the guidance line stays.
    rig.model->selectCard(rig.card(u"clubs-3"_s));
    // The new card covers the 3 of clubs in the waste. The card is still in the game but can no
    // longer be reached, and that is enough to end the selection.
    QVERIFY(rig.session->draw());
    QVERIFY(!rig.model->selectedCardID());
    QVERIFY(!rig.model->suggestedDestination());
    QCOMPARE(
        rig.model->message(), u"3 of clubs selected. No open spot yet; try another card or draw from the stock."_s);

    // findCard reaches the waste top, face-up tableau cards and foundation tops only.
    QVERIFY(!rig.model->findCard(u"clubs-3"));
    QVERIFY(!rig.model->findCard(u"hearts-2")); // face down
    QVERIFY(!rig.model->findCard(u"spades-13")); // in the stock
    QVERIFY(rig.model->findCard(u"diamonds-1"));
    // The second card drawn, now on top of the waste.
    QVERIFY(rig.model->findCard(u"clubs-4"));
}

void tst_SolitaireScreenModel::spokenLabelsAndHints()
{
    Rig rig;
    QCOMPARE(rig.model->stockLabel(), u"Draw a card"_s);
    QCOMPARE(rig.model->stockValue(), u"24 cards left in the stock"_s);
    QCOMPARE(rig.model->stockHint(), u"Turn one card face up into the waste."_s);
    QCOMPARE(rig.model->wasteLabel(), u"Waste, empty"_s);
    QCOMPARE(rig.model->foundationLabel(CardSuit::hearts), u"Hearts foundation, empty"_s);
    QCOMPARE(rig.model->foundationHint(CardSuit::hearts), u"Build this suit from ace to king."_s);
    QCOMPARE(
        SolitaireScreenModel::tableauCardLabel(3, PlayingCard {CardSuit::spades, 12}), u"Queen of spades, column 4"_s);
    const PlayingCard ace = rig.card(u"hearts-1"_s);
    // The hint for a card depends on the selection: without one it tells how to select, and with a
    // fitting card selected it tells that a press moves it here.
    QCOMPARE(rig.model->tableauCardHint(0, ace), u"Select this card to move it."_s);
    QCOMPARE(rig.model->cardValue(ace), QString());

    rig.model->selectCard(ace);
    QCOMPARE(rig.model->cardValue(ace), u"Selected"_s);
    QCOMPARE(rig.model->foundationHint(CardSuit::hearts), u"Move the selected card here."_s);
    QCOMPARE(rig.model->tableauCardHint(6, rig.card(u"clubs-2"_s)), u"Move the selected card here."_s);
    // The state comes first and the hint after it, joined by a full stop and a space.
    QCOMPARE(SolitaireScreenModel::describe(u"Selected"_s, u"Select this card to move it."_s),
        u"Selected. Select this card to move it."_s);

    rig.model->sendHome(ace);
    QCOMPARE(rig.model->foundationLabel(CardSuit::hearts), u"Hearts foundation, Ace of hearts"_s);
    QCOMPARE(SolitaireScreenModel::emptyColumnLabel(0), u"Column 1, empty"_s);
    // Column 1 has just been emptied by the ace. Its hint changes once a king is selected, since
    // only then can a move fill it.
    QCOMPARE(rig.model->emptyColumnHint(0), u"Select a king to fill this column."_s);
    rig.model->selectCard(rig.card(u"diamonds-13"_s));
    QCOMPARE(rig.model->emptyColumnHint(0), u"Move the selected card here."_s);
    rig.model->emptyColumnTapped(0);
    // The tenth card drawn is the queen of clubs, which goes onto the king: the king now has a
    // sequence below it.
    for (int draw = 0; draw < 10; ++draw)
        rig.model->drawFromStock();
    // A black queen on a red king, taken from the top of the waste. Had the draws stopped earlier
    // or gone further, another card would cover it and the move would fail.
    QVERIFY(rig.model->performMove(u"clubs-12"_s, Dest::tableau(0)));
    QCOMPARE(
        rig.model->tableauCardHint(0, rig.card(u"diamonds-13"_s)), u"Select this card and the sequence below it."_s);
    QCOMPARE(rig.model->tableauCardHint(0, rig.card(u"clubs-12"_s)), u"Select this card to move it."_s);

    while (!rig.session->game().stock.empty())
        rig.model->drawFromStock();
    // An empty stock has two forms: with cards in the waste it offers to turn them over, and with
    // the waste empty too, as in the won game below, it is just empty.
    QCOMPARE(rig.model->stockLabel(), u"Turn the stock over"_s);
    QCOMPARE(rig.model->stockValue(), u"0 cards left in the stock"_s);
    QCOMPARE(rig.model->stockHint(), u"Return the waste cards to the stock, ready to draw again."_s);
    QCOMPARE(rig.model->stockFaceLabel(), u"Turn over"_s);
    QCOMPARE(rig.model->wasteLabel(), u"Waste, King of spades"_s);

    Rig won(nearlyWon());
    won.model->sendHome(won.card(u"spades-13"_s));
    QCOMPARE(won.model->stockLabel(), u"Stock, empty"_s);
    QCOMPARE(won.model->stockValue(), u"0 cards left in the stock"_s);
    QCOMPARE(won.model->stockFaceLabel(), u"Empty"_s);
    QVERIFY(!won.model->canDraw());
    // There is nothing to draw or turn over, so the call is ignored in silence.
    won.model->drawFromStock();
    QVERIFY(won.cues().size() == 1); // only the winning move's success
}

void tst_SolitaireScreenModel::recoveryBlocksEverythingUntilStartFresh()
{
    Rig rig(QCborValue(u"not a game"_s));
    QVERIFY(rig.session->recoveryMessage());
    QVERIFY(!rig.model->canUndo());
    // During recovery, moves, draws and undo are all refused without a message or a sound.
    QVERIFY(!rig.model->performMove(u"hearts-1"_s, Dest::foundation(CardSuit::hearts)));
    rig.model->drawFromStock();
    rig.model->undoMove();
    QCOMPARE(rig.model->message(), SolitaireScreenModel::initialMessage);
    QVERIFY(rig.cues().isEmpty());
    // The stored value has not been overwritten; it stays as it was until the player chooses to
    // start fresh.
    QCOMPARE(rig.defaults->value(SolitaireSession::storageKey), QCborValue(u"not a game"_s));

    // Leaves recovery, and from here the session accepts play again.
    rig.model->startFreshFromRecovery();
    QVERIFY(!rig.session->recoveryMessage());
    QCOMPARE(rig.model->message(), u"A fresh game, with your earlier save kept safely."_s);
    QCOMPARE(rig.cues(), press);
}

// The model needs no window, so a plain QCoreApplication is enough and the test can run without a
// display.
QTEST_GUILESS_MAIN(tst_SolitaireScreenModel)
#include "tst_solitairescreenmodel.moc"
