/*
 * Checks the rules of Klondike on plain game values, and then the strictness of their stored form.
 * The tests start from an unshuffled deal or from a position built by hand, ask which moves are
 * legal, apply some, and compare the piles and the move count. Positions are edited directly
 * through the public piles, so a card put into a column usually has to be taken out of the stock
 * as well, or the deck would hold it twice. The storage tests alter the encoded text and check
 * whether it can still be decoded.
 */
#include "games/solitaire/KlondikeGame.h"
#include "games/solitaire/SolitaireSave.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace plenk;

// Qt Test keeps row values in QVariant, which must know these types before addColumn and QFETCH
// can use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::function<void(plenk::KlondikeGame &)>)
Q_DECLARE_METATYPE(std::vector<plenk::PlayingCard>)

namespace {

using Edit = std::function<void(KlondikeGame &)>;

// The deck is in order, hearts, diamonds, clubs, spades, each from 1 to 13, so the place of a card
// can be worked out by hand. The face-up tops are hearts 1, hearts 8, diamonds 1, diamonds 6,
// diamonds 10, diamonds 13 and clubs 2, from column 0 to 6.
KlondikeGame standardDeal()
{
    return KlondikeGame::deal(PlayingCard::standardDeck());
}

TableauCard up(CardSuit suit, qint64 rank)
{
    return {{suit, rank}, true};
}

// A game with every card on its foundation.
KlondikeGame wonGame()
{
    // Starting from a deal gives the seven columns and the four empty piles that a valid game must
    // have; the cards are then laid out anew.
    KlondikeGame game = standardDeal();
    game.stock.clear();
    for (auto &column : game.tableau)
        column.clear();
    for (CardSuit suit : allCardSuits) {
        // Ranks must go in rising from the ace, since a pile that starts higher is not valid.
        for (qint64 rank = 1; rank <= 13; ++rank)
            game.foundations[suit].push_back({suit, rank});
    }
    return game;
}

// Column 0 holds the king of spades, queen of hearts and jack of clubs face up; the rest of the
// deck sits in the stock. Used where a hand-made column makes a rule clear.
KlondikeGame runGame()
{
    KlondikeGame game = standardDeal();
    for (auto &column : game.tableau)
        column.clear();
    game.tableau[0] = {up(CardSuit::spades, 13), up(CardSuit::hearts, 12), up(CardSuit::clubs, 11)};
    game.stock.clear();
    // The three cards in column 0 are left out here, so the game still has 52 different cards.
    for (const PlayingCard &card : PlayingCard::standardDeck()) {
        if (!(card == PlayingCard {CardSuit::spades, 13} || card == PlayingCard {CardSuit::hearts, 12}
                || card == PlayingCard {CardSuit::clubs, 11}))
            game.stock.push_back(card);
    }
    return game;
}

} // namespace

class tst_KlondikeGame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardNames();
    void standardDealLaysOutTheDeck();
    void invalidDecksDealTheStandardDeck_data();
    void invalidDecksDealTheStandardDeck();
    void standardDealHasFourLegalMoves();
    void kingsAloneStartEmptyColumns();
    void movesTurnTheCardBeneath();
    void runsMoveTogetherButNeverToAFoundation();
    void foundationTopsMayComeBack();
    void refusedMovesAndUnknownCards();
    void winNeedsFourFullPiles();
    void isValidRejects_data();
    void isValidRejects();
    void moveCountSaturates();
    void storedFormRoundTripsAndIsStrict_data();
    void storedFormRoundTripsAndIsStrict();
};

void tst_KlondikeGame::cardNames()
{
    const PlayingCard ace {CardSuit::hearts, 1};
    const PlayingCard ten {CardSuit::spades, 10};
    const PlayingCard queen {CardSuit::clubs, 12};
    // The id is the suit and the rank as a number, also for aces and court cards. Moves and
    // lookups name cards by this text, while the labels below are for display.
    QCOMPARE(ace.id(), u"hearts-1"_s);
    QCOMPARE(PlayingCard({CardSuit::spades, 13}).id(), u"spades-13"_s);
    QCOMPARE(ace.rankLabel(), u"A"_s);
    QCOMPARE(ten.rankLabel(), u"10"_s);
    QCOMPARE(queen.rankLabel(), u"Q"_s);
    QCOMPARE(ace.name(), u"Ace of hearts"_s);
    QCOMPARE(ten.name(), u"10 of spades"_s);
    QCOMPARE(queen.name(), u"Queen of clubs"_s);
}

void tst_KlondikeGame::standardDealLaysOutTheDeck()
{
    const KlondikeGame game = standardDeal();
    QCOMPARE(game.tableau.size(), size_t(7));
    QCOMPARE(game.tableau[0], (std::vector<TableauCard> {up(CardSuit::hearts, 1)}));
    QCOMPARE(game.tableau[1], (std::vector<TableauCard> {{{CardSuit::hearts, 2}, false}, up(CardSuit::hearts, 8)}));
    // Cards are dealt in rows, each starting one column further right: hearts 1 to 7 across all
    // columns, then hearts 8 to 13 from column 1, and so on. Column 6 gets the last card of every
    // row, and its seventh card is the 28th of the deck, clubs 2.
    const std::vector<TableauCard> column6 {{{CardSuit::hearts, 7}, false}, {{CardSuit::hearts, 13}, false},
        {{CardSuit::diamonds, 5}, false}, {{CardSuit::diamonds, 9}, false}, {{CardSuit::diamonds, 12}, false},
        {{CardSuit::clubs, 1}, false}, up(CardSuit::clubs, 2)};
    QCOMPARE(game.tableau[6], column6);
    QCOMPARE(game.stock.size(), size_t(24));
    // The 24 cards left are stored in reverse: clubs 3, the next card of the deck, is at the back
    // and spades 13 at the front.
    QCOMPARE(game.stock.back(), (PlayingCard {CardSuit::clubs, 3}));
    QCOMPARE(game.stock.front(), (PlayingCard {CardSuit::spades, 13}));
    QVERIFY(game.waste.empty());
    QCOMPARE(game.foundations.size(), size_t(4));
    for (const auto &[suit, pile] : game.foundations)
        QVERIFY(pile.empty());
    QCOMPARE(game.moveCount, 0);
    QVERIFY(game.isValid());
    QVERIFY(!game.isWon());
}

void tst_KlondikeGame::invalidDecksDealTheStandardDeck_data()
{
    QTest::addColumn<std::vector<PlayingCard>>("deck");
    auto deck = PlayingCard::standardDeck();
    deck.pop_back();
    QTest::newRow("51 cards") << deck;
    deck = PlayingCard::standardDeck();
    // There are still 52 cards, but hearts 1 comes twice and spades 13 is missing, so counting
    // alone would not catch it.
    deck[51] = deck[0];
    QTest::newRow("repeated card") << deck;
    deck = PlayingCard::standardDeck();
    // The cards stay different from one another here and in the next row; just the rank leaves the
    // range 1 to 13.
    deck[0].rank = 0;
    QTest::newRow("rank 0") << deck;
    deck = PlayingCard::standardDeck();
    deck[0].rank = 14;
    QTest::newRow("rank 14") << deck;
}

void tst_KlondikeGame::invalidDecksDealTheStandardDeck()
{
    QFETCH(std::vector<PlayingCard>, deck);
    QVERIFY(!KlondikeGame::isValidDeck(deck));
    // A bad deck is replaced as a whole, so deal gives a playable game for any of these inputs.
    QCOMPARE(KlondikeGame::deal(deck), standardDeal());
}

void tst_KlondikeGame::standardDealHasFourLegalMoves()
{
    const KlondikeGame game = standardDeal();
    // Both red aces are on top and fit their empty foundations or the black 2 on column 6. No
    // other top fits: diamonds 6, for example, would need a black 7. The order counts too: by
    // column of origin, with the foundation before the tableau.
    const std::vector<SolitaireMove> expected {
        {u"hearts-1"_s, SolitaireDestination::foundation(CardSuit::hearts)},
        {u"hearts-1"_s, SolitaireDestination::tableau(6)},
        {u"diamonds-1"_s, SolitaireDestination::foundation(CardSuit::diamonds)},
        {u"diamonds-1"_s, SolitaireDestination::tableau(6)},
    };
    QVERIFY(game.legalMoves() == expected);
    // The first 6 is the column and the second the position in it, counted from 0.
    QCOMPARE(game.locate(u"clubs-2"), (CardLocation {CardLocation::Kind::tableau, 6, 6}));
}

void tst_KlondikeGame::kingsAloneStartEmptyColumns()
{
    KlondikeGame game = runGame();
    QVERIFY(game.canMove(u"spades-13", SolitaireDestination::tableau(1)));
    // The queen leads a run that may move, but an empty column takes nothing below a king.
    QVERIFY(!game.canMove(u"hearts-12", SolitaireDestination::tableau(1)));
    // The whole column moves into an empty one, and nothing is turned.
    QVERIFY(game.apply(u"spades-13", SolitaireDestination::tableau(1)));
    QVERIFY(game.tableau[0].empty());
    QCOMPARE(game.tableau[1].size(), size_t(3));
    // Three cards travelled, yet it counts as one move.
    QCOMPARE(game.moveCount, 1);
}

void tst_KlondikeGame::movesTurnTheCardBeneath()
{
    KlondikeGame game = standardDeal();
    QVERIFY(game.apply(u"diamonds-1", SolitaireDestination::tableau(6)));
    // Column 2's top was diamonds 1 on hearts 9 (face down), which is now turned.
    QCOMPARE(game.tableau[2].back(), up(CardSuit::hearts, 9));
    QCOMPARE(game.tableau[6].back(), up(CardSuit::diamonds, 1));
    QCOMPARE(game.moveCount, 1);
    // A column may not end in a face-down card, so the turn has to happen within the same apply
    // call.
    QVERIFY(game.isValid());
}

void tst_KlondikeGame::runsMoveTogetherButNeverToAFoundation()
{
    KlondikeGame game = runGame();
    // The result holds the named card and those lying on it, in column order, so the queen brings
    // the jack along.
    QCOMPARE(game.movableCards(*game.locate(u"hearts-12")),
        (std::vector<PlayingCard> {{CardSuit::hearts, 12}, {CardSuit::clubs, 11}}));
    QVERIFY(!game.canMove(u"hearts-12", SolitaireDestination::foundation(CardSuit::hearts)));
    game.tableau[1] = {up(CardSuit::clubs, 13)};
    // The king was put on column 1 by hand, so its copy in the stock has to go.
    std::erase(game.stock, PlayingCard {CardSuit::clubs, 13});
    QVERIFY(game.apply(u"hearts-12", SolitaireDestination::tableau(1)));
    QCOMPARE(game.tableau[1].size(), size_t(3));
    // The king left behind was face up already and stays that way.
    QCOMPARE(game.tableau[0], (std::vector<TableauCard> {up(CardSuit::spades, 13)}));
    // A broken run does not move.
    game.tableau[0].push_back(up(CardSuit::clubs, 12));
    std::erase(game.stock, PlayingCard {CardSuit::clubs, 12});
    // King and queen are both black, so the king has no movable run, even though their ranks fall
    // by one.
    QVERIFY(!game.movableCards(*game.locate(u"spades-13")));
}

void tst_KlondikeGame::foundationTopsMayComeBack()
{
    KlondikeGame game = runGame();
    game.foundations[CardSuit::diamonds] = {{CardSuit::diamonds, 1}};
    std::erase(game.stock, PlayingCard {CardSuit::diamonds, 1});
    game.tableau[2] = {up(CardSuit::spades, 2)};
    std::erase(game.stock, PlayingCard {CardSuit::spades, 2});
    // The ace is already on this pile, and putting it back where it lies is no move. For the same
    // reason legalDestinations lists nothing but the black 2.
    QVERIFY(!game.canMove(u"diamonds-1", SolitaireDestination::foundation(CardSuit::diamonds)));
    QVERIFY(game.legalDestinations(u"diamonds-1") == std::vector {SolitaireDestination::tableau(2)});
    QVERIFY(game.apply(u"diamonds-1", SolitaireDestination::tableau(2)));
    // The pile is empty but its suit keeps its entry; a game lacking one of the four entries would
    // not be valid.
    QVERIFY(game.foundations[CardSuit::diamonds].empty());
    QVERIFY(game.isValid());
}

void tst_KlondikeGame::refusedMovesAndUnknownCards()
{
    KlondikeGame game = standardDeal();
    const KlondikeGame before = game;
    // Clubs 2 lies on column 6 itself. The next two lines try the numbers just outside the columns
    // 0 to 6.
    QVERIFY(!game.canMove(u"clubs-2", SolitaireDestination::tableau(6)));
    QVERIFY(!game.canMove(u"hearts-1", SolitaireDestination::tableau(7)));
    QVERIFY(!game.canMove(u"hearts-1", SolitaireDestination::tableau(-1)));
    QVERIFY(!game.apply(u"hearts-8", SolitaireDestination::tableau(0)));
    // A refused apply leaves the whole game as it was, with no card turned and no move counted.
    QCOMPARE(game, before);
    QVERIFY(game.legalDestinations(u"clubs-3").empty()); // stock
    QVERIFY(game.legalDestinations(u"clubs-1").empty()); // face down
    QVERIFY(game.legalDestinations(u"stars-1").empty());
    // Only the waste's top is found there.
    game.waste = {game.stock.back()};
    game.stock.pop_back();
    game.waste.push_back(game.stock.back());
    game.stock.pop_back();
    QCOMPARE(game.locate(u"clubs-4")->kind, CardLocation::Kind::waste);
    QVERIFY(!game.locate(u"clubs-3"));
    QVERIFY(game.legalDestinations(u"clubs-3").empty());
}

void tst_KlondikeGame::winNeedsFourFullPiles()
{
    QVERIFY(wonGame().isWon());
    // An empty stock and empty columns are fine, as long as the cards are on the foundations.
    QVERIFY(wonGame().isValid());
    KlondikeGame empty;
    QVERIFY(!empty.isWon());
}

void tst_KlondikeGame::isValidRejects_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("six columns") << Edit([](KlondikeGame &g) {
        // The seven cards go to the stock before their column is dropped, so the deck stays
        // complete and the number of columns is what is wrong.
        for (const TableauCard &card : g.tableau[6])
            g.stock.push_back(card.card);
        g.tableau.pop_back();
    });
    QTest::newRow("negative move count") << Edit([](KlondikeGame &g) { g.moveCount = -1; });
    // The clubs pile was empty, so no card is lost; the missing entry alone makes the game
    // invalid.
    QTest::newRow("foundations lack a suit") << Edit([](KlondikeGame &g) { g.foundations.erase(CardSuit::clubs); });
    QTest::newRow("51 cards") << Edit([](KlondikeGame &g) { g.stock.pop_back(); });
    QTest::newRow("53 cards") << Edit([](KlondikeGame &g) { g.stock.push_back({CardSuit::clubs, 3}); });
    // The count stays at 52: clubs 3 is overwritten by a second spades 13.
    QTest::newRow("duplicated card") << Edit([](KlondikeGame &g) { g.stock.back() = g.stock.front(); });
    QTest::newRow("pile starts with a 2") << Edit([](KlondikeGame &g) {
        std::erase(g.stock, PlayingCard {CardSuit::spades, 2});
        g.foundations[CardSuit::spades] = {{CardSuit::spades, 2}};
    });
    QTest::newRow("face-down top") << Edit([](KlondikeGame &g) { g.tableau[1].back().isFaceUp = false; });
    QTest::newRow("face down above face up") << Edit([](KlondikeGame &g) {
        // The column becomes hearts 8 face up, hearts 2 face down, clubs 7 face up. Its top is
        // face up as required, so the fault lies in the covered card above an open one.
        g.tableau[1] = {g.tableau[1][1], {g.tableau[1][0].card, false}, up(CardSuit::clubs, 7)};
        std::erase(g.stock, PlayingCard {CardSuit::clubs, 7});
    });
    QTest::newRow("two reds in a run") << Edit([](KlondikeGame &g) {
        g.tableau[1].push_back(up(CardSuit::diamonds, 7)); // on hearts 8
        std::erase(g.stock, PlayingCard {CardSuit::diamonds, 7});
    });
    QTest::newRow("rank not falling by one") << Edit([](KlondikeGame &g) {
        // Black on red is right, but 6 on 8 skips a rank.
        g.tableau[1].push_back(up(CardSuit::clubs, 6)); // on hearts 8
        std::erase(g.stock, PlayingCard {CardSuit::clubs, 6});
    });
}

void tst_KlondikeGame::isValidRejects()
{
    QFETCH(Edit, edit);
    // This deal is valid before the edit, so a refusal comes from the edit.
    KlondikeGame game = standardDeal();
    edit(game);
    QVERIFY(!game.isValid());
}

void tst_KlondikeGame::moveCountSaturates()
{
    KlondikeGame game = standardDeal();
    // One more would overflow the signed 64-bit count. The move must still succeed, with the count
    // staying at its largest value.
    game.moveCount = std::numeric_limits<qint64>::max();
    QVERIFY(game.apply(u"hearts-1", SolitaireDestination::foundation(CardSuit::hearts)));
    QCOMPARE(game.moveCount, std::numeric_limits<qint64>::max());
}

void tst_KlondikeGame::storedFormRoundTripsAndIsStrict_data()
{
    // A row replaces the text "from" by "to" in a good save; an empty "from" leaves the save
    // untouched.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("readable");
    QTest::newRow("as written") << QByteArray() << QByteArray() << true;
    QTest::newRow("largest move count") << QByteArray("\"moveCount\":0")
                                        << QByteArray("\"moveCount\":9223372036854775807") << true;
    // This is 2^63, one more than a signed 64-bit number can hold. It must be refused, not rounded
    // or wrapped.
    QTest::newRow("move count past 64 bits")
        << QByteArray("\"moveCount\":0") << QByteArray("\"moveCount\":9223372036854775808") << false;
    QTest::newRow("move count as a fraction")
        << QByteArray("\"moveCount\":0") << QByteArray("\"moveCount\":0.0") << false;
    // Foundations are stored as one flat list in which suit names and piles take turns. The next
    // row adds a lone name, which leaves nine entries and no way to pair them.
    QTest::newRow("unknown suit") << QByteArray("\"clubs\",[]") << QByteArray("\"stars\",[]") << false;
    QTest::newRow("odd foundations") << QByteArray("\"foundations\":[") << QByteArray("\"foundations\":[\"clubs\",")
                                     << false;
    // The extra clubs pile goes in at the front, so the original empty one comes later and wins.
    QTest::newRow("repeated suit keeps the later pile")
        << QByteArray("\"foundations\":[")
        << QByteArray("\"foundations\":[\"clubs\",[{\"suit\":\"clubs\",\"rank\":1}],") << true;
    QTest::newRow("rank as text") << QByteArray("\"rank\":1}") << QByteArray("\"rank\":\"1\"}") << false;
    QTest::newRow("version 2") << QByteArray("\"version\":1") << QByteArray("\"version\":2") << false;
    // The history must be present even when there is nothing to undo.
    QTest::newRow("missing history") << QByteArray(",\"undoHistory\":[]") << QByteArray() << false;
}

void tst_KlondikeGame::storedFormRoundTripsAndIsStrict()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, readable);
    const SolitaireSave save {PlayingCard::standardDeck(), standardDeal(), {}};
    QByteArray bytes = encodeSolitaireSave(save);
    if (!from.isEmpty()) {
        // Guards against a row whose text no longer occurs in the save, where indexOf would return
        // -1.
        QVERIFY(bytes.contains(from));
        // Replaces the first match alone; text such as the rank of an ace occurs several times.
        bytes.replace(bytes.indexOf(from), from.size(), to);
    }
    const auto decoded = decodeSolitaireSave(bytes);
    QCOMPARE(decoded.has_value(), readable);
    if (decoded && from.isEmpty())
        QVERIFY(*decoded == save);
    // A double would round this number up to 2^63, so the exact value shows that it was read as an
    // integer.
    if (decoded && to.contains("9223372036854775807"))
        QCOMPARE(decoded->game.moveCount, std::numeric_limits<qint64>::max());
}

// The tests handle plain values, so no application object is needed.
QTEST_APPLESS_MAIN(tst_KlondikeGame)
#include "tst_klondikegame.moc"
