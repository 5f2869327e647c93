/*
 * Exercises a solitaire session against a settings store: what it loads at construction, what each
 * accepted action saves, and what it leaves alone when it refuses. Tests build a store, sometimes
 * seed it under the shared key, construct the session on top, then compare the session's state
 * with the decoded stored bytes. Cases about relaunching or keeping a copy use a database in a
 * temporary directory, and the rest use a store in memory. A seeded value has to be in place
 * before the session is constructed, because the session reads it then and decides whether play is
 * blocked.
 */
#include "games/solitaire/SolitaireSave.h"
#include "games/solitaire/SolitaireSession.h"
#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;
using plenk::platform::UserDefaults;

namespace {

const QString key = SolitaireSession::storageKey;
constexpr qint64 largest = std::numeric_limits<qint64>::max();

// Passed to sessions as their deck source, so a new deal is predictable and can be compared with a
// deal of the standard deck. It also exposes a failed restore, which would show this deck instead
// of the saved one.
std::vector<PlayingCard> inOrder()
{
    return PlayingCard::standardDeck();
}

// Calling this twice with the same directory stands in for a relaunch, since both calls open the
// same database file. Tests let the first store go out of scope before they open the second.
std::unique_ptr<UserDefaults> reopen(const QTemporaryDir &dir)
{
    return UserDefaults::open(dir.filePath(u"defaults.sqlite3"_s));
}

// The fields are the initial deck, the current game and the undo history, in that order. The
// history starts empty.
SolitaireSave standardSave()
{
    return {PlayingCard::standardDeck(), KlondikeGame::deal(PlayingCard::standardDeck()), {}};
}

const QByteArray marker("marker"); // shows any rewrite

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test creates its own store, so none depends on what another one saved.
class tst_SolitaireSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstLaunchSavesAndRelaunchRestoresWithoutWriting();
    void standardDealHintIsTheFirstLegalMove();
    void historyKeepsTheLastHundredStates();
    void drawTurnsTheWasteOverAsAMove();
    void refusedActionsWriteNothing();
    void restartAndNewGame();
    void wonGamesHaveNoHint();
    void unreadableValuesBlockEveryAction_data();
    void unreadableValuesBlockEveryAction();
    void startFreshKeepsACopyFirst();
    void startFreshRefusesAValueChangedMeanwhile();
    void largestMoveCountSurvivesExactly();
};

void tst_SolitaireSession::firstLaunchSavesAndRelaunchRestoresWithoutWriting()
{
    QTemporaryDir dir;
    KlondikeGame game;
    std::vector<PlayingCard> deck;
    {
        // Declared before the session so that it is destroyed after it, because the session writes
        // to the store on each accepted action.
        auto defaults = reopen(dir);
        SolitaireSession session(*defaults);
        const auto stored = decodeSolitaireSave(defaults->dataValue(key).value_or(QByteArray()));
        QVERIFY(stored);
        QCOMPARE(stored->game, session.game());
        QVERIFY(KlondikeGame::isValidDeck(session.initialDeck()));
        // This session has no deck source of its own, so the deck can't be predicted. The test
        // checks instead that it is valid and that the game is exactly its deal.
        QCOMPARE(session.game(), KlondikeGame::deal(session.initialDeck()));
        QVERIFY(session.undoHistory().empty());
        game = session.game();
        deck = session.initialDeck();
    }
    auto defaults = reopen(dir);
    // The extra space leaves the JSON meaning the same but changes its bytes. If loading saved the
    // game again, the encoder's own spacing would replace it and the last comparison would fail.
    defaults->setValue(key, QCborValue(encodeSolitaireSave({deck, game, {}}).replace("{\"version\"", "{ \"version\"")));
    const QCborValue written = defaults->value(key);
    SolitaireSession session(*defaults, inOrder);
    QCOMPARE(session.game(), game);
    QCOMPARE(session.initialDeck(), deck);
    QCOMPARE(defaults->value(key), written);
}

void tst_SolitaireSession::standardDealHintIsTheFirstLegalMove()
{
    auto defaults = UserDefaults::inMemory();
    SolitaireSession session(*defaults, inOrder);
    QCOMPARE(session.game(), KlondikeGame::deal(PlayingCard::standardDeck()));
    const auto hint = session.hint();
    QVERIFY(hint);
    QVERIFY(*hint == session.game().legalMoves().front());
    // Pins the actual card, so a change in the order of legal moves is noticed even though the
    // hint would still match the front of the list.
    QCOMPARE(hint->cardID, u"hearts-1"_s);
}

void tst_SolitaireSession::historyKeepsTheLastHundredStates()
{
    auto defaults = UserDefaults::inMemory();
    SolitaireSession session(*defaults, inOrder);
    QSignalSpy history(&session, &SolitaireSession::undoHistoryChanged);
    QVERIFY(session.draw());
    // The state that ends up oldest. 101 draws push 101 earlier states, the cap of 100 drops the
    // opening deal, and 100 undos therefore stop here and not at the deal.
    const KlondikeGame afterFirst = session.game();
    for (int change = 1; change < 101; ++change)
        QVERIFY(session.draw());
    QCOMPARE(session.undoHistory().size(), size_t(100));
    // The signal is still sent when the history is full and its size stays at 100.
    QCOMPARE(history.count(), 101);
    QCOMPARE(decodeSolitaireSave(*defaults->dataValue(key))->undoHistory.size(), size_t(100));
    for (int step = 0; step < 100; ++step)
        session.undo();
    QCOMPARE(session.game(), afterFirst);
    QVERIFY(session.undoHistory().empty());
    QCOMPARE(decodeSolitaireSave(*defaults->dataValue(key))->game, afterFirst);
}

void tst_SolitaireSession::drawTurnsTheWasteOverAsAMove()
{
    auto defaults = UserDefaults::inMemory();
    SolitaireSession session(*defaults, inOrder);
    // The deal leaves 24 cards in the stock, so 24 draws empty it and the 25th has to turn the
    // waste over.
    for (int turn = 0; turn < 24; ++turn)
        QVERIFY(session.draw());
    const KlondikeGame full = session.game();
    QCOMPARE(full.waste.size(), size_t(24));
    QVERIFY(full.stock.empty());
    QVERIFY(session.draw());
    QVERIFY(session.game().waste.empty());
    // The back of each vector is the top of the pile, so turning the waste over reverses it and
    // the cards come out in the same order as before.
    QCOMPARE(session.game().stock, std::vector<PlayingCard>(full.waste.rbegin(), full.waste.rend()));
    QCOMPARE(session.game().stock.back(), (PlayingCard {CardSuit::clubs, 3})); // turned first again
    QCOMPARE(session.game().moveCount, 25);
    session.undo();
    QCOMPARE(session.game(), full);
}

void tst_SolitaireSession::refusedActionsWriteNothing()
{
    auto defaults = UserDefaults::inMemory();
    SolitaireSession session(*defaults, inOrder);
    QSignalSpy changed(&session, &SolitaireSession::gameChanged);
    QSignalSpy history(&session, &SolitaireSession::undoHistoryChanged);
    // Replaces the save made at construction, after the session has loaded. Any save by a refused
    // action would overwrite these bytes.
    defaults->setValue(key, QCborValue(marker));
    session.undo(); // empty history
    QVERIFY(!session.move(u"hearts-8"_s, SolitaireDestination::tableau(0)));
    QVERIFY(!session.move(u"clubs-3"_s, SolitaireDestination::tableau(0))); // in the stock
    QCOMPARE(changed.count(), 0);
    QCOMPARE(history.count(), 0);
    QCOMPARE(*defaults->dataValue(key), marker);
}

void tst_SolitaireSession::restartAndNewGame()
{
    auto defaults = UserDefaults::inMemory();
    std::vector<PlayingCard> next = PlayingCard::standardDeck();
    std::reverse(next.begin(), next.end());
    int calls = 0;
    // The first call gives the standard deck and later calls give the reversed one. Because next
    // is captured by reference, shortening it further down also changes what the following new
    // game receives.
    SolitaireSession session(*defaults, [&] { return ++calls == 1 ? inOrder() : next; });
    QVERIFY(session.move(u"hearts-1"_s, SolitaireDestination::foundation(CardSuit::hearts)));
    QVERIFY(session.draw());
    session.restart();
    // Restarting deals the same initial deck again and doesn't ask the deck source, which would
    // have returned the reversed deck by now.
    QCOMPARE(session.game(), KlondikeGame::deal(PlayingCard::standardDeck()));
    QVERIFY(session.undoHistory().empty());
    QCOMPARE(decodeSolitaireSave(*defaults->dataValue(key))->game, session.game());

    session.newGame();
    QCOMPARE(session.initialDeck(), next);
    QCOMPARE(session.game(), KlondikeGame::deal(next));
    QCOMPARE(decodeSolitaireSave(*defaults->dataValue(key))->initialDeck, next);

    next.pop_back(); // an invalid deck deals the standard one
    session.newGame();
    QCOMPARE(session.initialDeck(), PlayingCard::standardDeck());
}

void tst_SolitaireSession::wonGamesHaveNoHint()
{
    KlondikeGame won = KlondikeGame::deal(PlayingCard::standardDeck());
    won.stock.clear();
    for (auto &column : won.tableau)
        column.clear();
    for (CardSuit suit : allCardSuits) {
        won.foundations[suit].clear();
        for (qint64 rank = 1; rank <= 13; ++rank)
            won.foundations[suit].push_back({suit, rank});
    }
    auto defaults = UserDefaults::inMemory();
    defaults->setValue(key, QCborValue(encodeSolitaireSave({PlayingCard::standardDeck(), won, {}})));
    SolitaireSession session(*defaults);
    QVERIFY(session.game().isWon());
    // Each of the four kings on the foundations may still go to any of the seven empty columns,
    // giving 28 legal moves. The missing hint therefore comes from the game being won, not from a
    // lack of moves.
    QCOMPARE(session.game().legalMoves().size(), size_t(4 * 7));
    QVERIFY(!session.hint());
    QVERIFY(!session.draw()); // stock and waste both empty
    QVERIFY(session.undoHistory().empty());
}

void tst_SolitaireSession::unreadableValuesBlockEveryAction_data()
{
    QTest::addColumn<QCborValue>("stored");
    SolitaireSave save = standardSave();
    QTest::newRow("version 2") << QCborValue(encodeSolitaireSave(save).replace("\"version\":1", "\"version\":2"));
    SolitaireSave longHistory = save;
    // One state more than the 100 a session keeps.
    longHistory.undoHistory.assign(101, save.game);
    QTest::newRow("101 undo states") << QCborValue(encodeSolitaireSave(longHistory));
    SolitaireSave short51 = save;
    short51.game.stock.pop_back();
    QTest::newRow("51-card game") << QCborValue(encodeSolitaireSave(short51));
    QByteArray padded = encodeSolitaireSave(save);
    // Spaces after the opening brace keep the JSON valid, so size is the sole reason for refusal.
    // Adding limit + 1 - size bytes brings the total to exactly one over the limit.
    padded.insert(1, QByteArray(solitaireSaveByteLimit + 1 - padded.size(), ' '));
    QTest::newRow("1,000,001 bytes") << QCborValue(padded);
    // The text is a valid save, but it is stored as a string and not as bytes.
    QTest::newRow("string") << QCborValue(QString::fromUtf8(encodeSolitaireSave(save)));
}

void tst_SolitaireSession::unreadableValuesBlockEveryAction()
{
    QFETCH(QCborValue, stored);
    auto defaults = UserDefaults::inMemory();
    defaults->setValue(key, stored);
    SolitaireSession session(*defaults, inOrder);
    QCOMPARE(session.recoveryMessage(), SolitaireSession::unreadableMessage);
    QCOMPARE(session.game(), KlondikeGame::deal(PlayingCard::standardDeck()));
    QVERIFY(!session.draw());
    QVERIFY(!session.move(u"hearts-1"_s, SolitaireDestination::foundation(CardSuit::hearts)));
    // These three return nothing, so the unchanged game and stored value checked below show that
    // they were refused.
    session.undo();
    session.restart();
    session.newGame();
    QVERIFY(!session.hint());
    QVERIFY(session.undoHistory().empty());
    QCOMPARE(session.game(), KlondikeGame::deal(PlayingCard::standardDeck()));
    QCOMPARE(defaults->value(key), stored);
}

void tst_SolitaireSession::startFreshKeepsACopyFirst()
{
    QTemporaryDir dir; // the copy must be durable, so a store on disk
    auto defaults = reopen(dir);
    const QCborValue old(u"written by hand"_s);
    defaults->setValue(key, old);
    SolitaireSession session(*defaults, inOrder);
    QSignalSpy recovered(&session, &SolitaireSession::recoveryMessageChanged);
    QVERIFY(session.startFresh());
    QCOMPARE(recovered.count(), 1);
    QVERIFY(!session.recoveryMessage());
    QCOMPARE(decodeSolitaireSave(*defaults->dataValue(key))->game, session.game());
    QVERIFY(session.draw());
    // The first call cleared the recovery message, so a second one is refused.
    QVERIFY(!session.startFresh()); // nothing left to recover
}

void tst_SolitaireSession::startFreshRefusesAValueChangedMeanwhile()
{
    auto defaults = UserDefaults::inMemory();
    defaults->setValue(key, QCborValue(u"old"_s));
    SolitaireSession session(*defaults);
    // The store no longer holds the value the session found at construction. Starting fresh must
    // refuse and leave this newer value in place.
    defaults->setValue(key, QCborValue(u"someone else's"_s));
    QVERIFY(!session.startFresh());
    QCOMPARE(session.recoveryMessage(), SolitaireSession::copyFailedMessage);
    QVERIFY(!session.draw());
    QCOMPARE(defaults->value(key), QCborValue(u"someone else's"_s));
}

void tst_SolitaireSession::largestMoveCountSurvivesExactly()
{
    QTemporaryDir dir;
    SolitaireSave save = standardSave();
    save.game.moveCount = largest;
    {
        auto defaults = reopen(dir);
        defaults->setValue(key, QCborValue(encodeSolitaireSave(save)));
        SolitaireSession session(*defaults);
        QVERIFY(!session.recoveryMessage());
        QCOMPARE(session.game().moveCount, largest);
        QVERIFY(session.draw());
        // The count stays at the largest value, since adding one would overflow a signed integer.
        QCOMPARE(session.game().moveCount, largest);
    }
    auto defaults = reopen(dir);
    // A double can't hold this number and would round it to one ending in 808, so the exact digits
    // show that it is written as an integer.
    QVERIFY(defaults->dataValue(key)->contains("\"moveCount\":9223372036854775807"));
    SolitaireSession session(*defaults);
    QCOMPARE(session.game().moveCount, largest);
    QCOMPARE(session.undoHistory().back().moveCount, largest);
    QVERIFY(session.move(u"hearts-1"_s, SolitaireDestination::foundation(CardSuit::hearts)));
    QCOMPARE(session.game().moveCount, largest);
}

QTEST_GUILESS_MAIN(tst_SolitaireSession)
#include "tst_solitairesession.moc"
