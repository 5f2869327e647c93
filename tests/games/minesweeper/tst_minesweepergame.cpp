/*
 * Plays little boards with chosen mines, and both sizes with the game's own mines, to check the
 * rules of revealing, flagging and chording, then the save format. A new board has no mines: the
 * first reveal places them, from a candidate list if it gets one, so a test on known mines must
 * begin with that call. After it, reveal, toggleFlag and chord return whether they changed the
 * game, and phase tells where it stands. The save tests run finished and fresh games through the
 * encoder and decoder, and use deliberately broken copies to show that isValid and the decoder
 * refuse the same states.
 */
#include "games/minesweeper/MinesweeperGame.h"
#include "games/minesweeper/MinesweeperSave.h"

#include <QTest>

#include <algorithm>

using namespace plenk;

namespace {

using Indices = std::vector<qint64>;

// A little board whose mines are exactly `mines` (the safe zone of `first` must avoid them),
// after the first reveal at `first`.
MinesweeperGame playedLittle(const Indices &mines, qint64 first)
{
    MinesweeperGame game = MinesweeperGame::newBoard(MinesweeperDifficulty::little);
    // This has to be the first reveal on the board, because only then do the candidates become
    // mines. A later call with a list would find the mines already in place.
    game.reveal(first, mines);
    return game;
}

// Mines on the bottom row and beside the last corner: a first reveal at 0 opens every safe
// square but the corner 80, which only its mines touch.
const Indices pocket {70, 71, 72, 73, 74, 75, 76, 77, 78, 79};

// Reads the mines back in ascending order, because cells are stored by index and a cell's id
// equals its index. Callers can therefore compare the result with a sorted list.
Indices mineIndices(const MinesweeperGame &game)
{
    Indices result;
    for (const MinesweeperCell &cell : game.cells) {
        if (cell.isMine)
            result.push_back(cell.id);
    }
    return result;
}

} // namespace

// Lets a whole game travel through QVariant, which the data table of invalidGames needs for its
// column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(plenk::MinesweeperGame)

class tst_MinesweeperGame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void neighbours_data();
    void neighbours();
    void shortCandidateListFillsTheLowestFreeSquares();
    void firstRevealIsAlwaysSafe();
    void refusedRevealsChangeNothing();
    void flagsAreLimitedOnlyWhenAdding();
    void chords();
    void lastSafeSquareWins();
    void invalidGames_data();
    void invalidGames();
    void saveRoundTripsAndIsStrict();
};

// Indices run row by row, so on nine columns index 10 is row 1, column 1, counted from zero. The
// expected lists are ascending and the comparison is ordered: chord picks the mine that explodes
// by this order, so a reordering would change play, not just this test. An index outside 0 to 80
// has no neighbours.
void tst_MinesweeperGame::neighbours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("corner") << 0 << QList<qint64> {1, 9, 10};
    QTest::newRow("edge") << 4 << QList<qint64> {3, 5, 12, 13, 14};
    QTest::newRow("inside") << 10 << QList<qint64> {0, 1, 2, 9, 11, 18, 19, 20};
    QTest::newRow("last corner") << 80 << QList<qint64> {70, 71, 79};
    QTest::newRow("off the board") << 81 << QList<qint64> {};
    QTest::newRow("negative") << -1 << QList<qint64> {};
}

void tst_MinesweeperGame::neighbours()
{
    QFETCH(int, index);
    QFETCH(QList<qint64>, expected);
    const auto board = MinesweeperGame::newBoard(MinesweeperDifficulty::little);
    const Indices found = board.neighbours(index);
    QCOMPARE(QList<qint64>(found.begin(), found.end()), expected);
}

void tst_MinesweeperGame::shortCandidateListFillsTheLowestFreeSquares()
{
    // Of the four candidates only one 5 counts: the second is a duplicate, and -1 and 400 are off
    // the board. The first reveal at 0 keeps 0, 1, 9 and 10 clear, so the nine missing mines go to
    // 2, 3, 4, 6, 7, 8, 11, 12 and 13.
    const MinesweeperGame game = playedLittle({5, 5, -1, 400}, 0);
    QCOMPARE(mineIndices(game), (Indices {2, 3, 4, 5, 6, 7, 8, 11, 12, 13}));
    QCOMPARE(game.phase, MinesweeperPhase::won); // every safe square joins up with the first
    QVERIFY(game.isValid());
}

void tst_MinesweeperGame::firstRevealIsAlwaysSafe()
{
    // Random first reveals on both sizes: the safe zone never holds a mine, the count is exact,
    // and the game stays valid.
    for (auto difficulty : {MinesweeperDifficulty::little, MinesweeperDifficulty::roomy}) {
        const int squares = cellCount(difficulty);
        for (int round = 0; round < 5000; ++round) {
            MinesweeperGame game = MinesweeperGame::newBoard(difficulty);
            // Cycles through the squares instead of drawing them by chance, so 5000 rounds start
            // on each square at least 61 times on the little board and 19 times on the roomy one,
            // corners and edges included. Without a candidate list, the mines vary from round to
            // round.
            const qint64 first = round % squares;
            QVERIFY(game.reveal(first));
            QVERIFY(!game.cells[size_t(first)].isMine);
            for (qint64 other : game.neighbours(first))
                QVERIFY(!game.cells[size_t(other)].isMine);
            QCOMPARE(qsizetype(mineIndices(game).size()), qsizetype(mineCount(difficulty)));
            QCOMPARE(game.cells[size_t(first)].adjacentMines, 0);
            QVERIFY(game.isValid());
        }
    }
}

void tst_MinesweeperGame::refusedRevealsChangeNothing()
{
    MinesweeperGame ready = MinesweeperGame::newBoard(MinesweeperDifficulty::little);
    QVERIFY(ready.toggleFlag(3));
    const MinesweeperGame flagged = ready;
    QVERIFY(!ready.reveal(3)); // flagged: no mines placed either
    QVERIFY(!ready.reveal(81));
    QVERIFY(!ready.reveal(-1));
    // Compares the whole game, so mines placed by a refused first reveal would show up here even
    // though nothing was opened.
    QCOMPARE(ready, flagged);

    MinesweeperGame game = playedLittle(pocket, 0);
    QCOMPARE(game.phase, MinesweeperPhase::playing);
    const MinesweeperGame before = game;
    QVERIFY(!game.reveal(0)); // already open
    QCOMPARE(game, before);

    // Opening a mine is an accepted move and returns true; only the phase tells that it lost the
    // game.
    QVERIFY(game.reveal(79)); // a mine
    QCOMPARE(game.phase, MinesweeperPhase::lost);
    QCOMPARE(game.explodedCellID, qint64(79));
    // Squares 0 to 69 were opened by the first reveal.
    QCOMPARE(game.revealedSafeCount(), 70); // nothing else opened
    const MinesweeperGame lost = game;
    QVERIFY(!game.reveal(80));
    QVERIFY(!game.toggleFlag(80));
    QCOMPARE(game, lost);
    QVERIFY(game.isValid());
}

void tst_MinesweeperGame::flagsAreLimitedOnlyWhenAdding()
{
    for (auto difficulty : {MinesweeperDifficulty::little, MinesweeperDifficulty::roomy}) {
        MinesweeperGame game = MinesweeperGame::newBoard(difficulty);
        const int limit = mineCount(difficulty);
        for (int i = 0; i < limit; ++i)
            QVERIFY(game.toggleFlag(i));
        QVERIFY(!game.toggleFlag(limit)); // 11th or 41st
        QVERIFY(game.toggleFlag(0)); // removing is never limited
        QVERIFY(game.toggleFlag(limit));
        // One flag came off and one went on, so the count is back at the limit. Flags alone do not
        // start the game, hence the phase below.
        QCOMPARE(game.flaggedCount(), limit);
        QCOMPARE(game.phase, MinesweeperPhase::ready);
    }
}

void tst_MinesweeperGame::chords()
{
    // Square 11 (row 1, column 2) opens with the number 2: its mines are 19 and 21, and 20
    // between them stays covered.
    const Indices mines {19, 21, 70, 71, 72, 73, 74, 75, 76, 77};
    // The flood runs along the blank row 0 and so reaches 11. Square 20 stays covered because its
    // open neighbours all touch 19 or 21, and a flood does not spread from a number.
    MinesweeperGame game = playedLittle(mines, 0);
    QVERIFY(game.cells[11].isRevealed);
    QCOMPARE(game.cells[11].adjacentMines, 2);
    QVERIFY(!game.cells[20].isRevealed);

    MinesweeperGame unsatisfied = game;
    QVERIFY(!unsatisfied.chord(11)); // no flags
    QVERIFY(unsatisfied.toggleFlag(19));
    QVERIFY(!unsatisfied.chord(11)); // one flag too few
    QVERIFY(!unsatisfied.chord(0)); // a blank square

    // A wrongly placed flag: the first unflagged mine in neighbour order explodes and nothing
    // else opens.
    MinesweeperGame wrong = game;
    QVERIFY(wrong.toggleFlag(19));
    QVERIFY(wrong.toggleFlag(20));
    // A chord only counts the flags around the number: 19 and 20 make two, which matches, although
    // 20 is safe. That leaves 21 as the one covered neighbour without a flag, and it is a mine.
    QVERIFY(wrong.chord(11));
    QCOMPARE(wrong.phase, MinesweeperPhase::lost);
    QCOMPARE(wrong.explodedCellID, qint64(21));
    QCOMPARE(wrong.revealedSafeCount(), game.revealedSafeCount());
    QVERIFY(wrong.isValid());

    // The right flags open the square between them.
    MinesweeperGame right = game;
    QVERIFY(right.toggleFlag(19));
    QVERIFY(right.toggleFlag(21));
    QVERIFY(right.chord(11));
    QVERIFY(right.cells[20].isRevealed);
    // Squares 78, 79 and 80 are still covered behind the bottom mines, so opening 20 does not win.
    QCOMPARE(right.phase, MinesweeperPhase::playing);
    QVERIFY(!right.chord(11)); // nothing left to open

    MinesweeperGame ready = MinesweeperGame::newBoard(MinesweeperDifficulty::little);
    // Before the first reveal there is no open number to chord on.
    QVERIFY(!ready.chord(0));
}

void tst_MinesweeperGame::lastSafeSquareWins()
{
    MinesweeperGame game = playedLittle(pocket, 0);
    QVERIFY(game.toggleFlag(70));
    QVERIFY(game.reveal(80));
    QCOMPARE(game.phase, MinesweeperPhase::won);
    // 81 squares less 10 mines. One flagged mine is enough here: winning depends on open safe
    // squares, not on flags.
    QCOMPARE(game.revealedSafeCount(), 71);
    QVERIFY(!game.explodedCellID);
    QVERIFY(game.isValid());

    // Flagging every other mine and then opening one still loses.
    MinesweeperGame losing = playedLittle(pocket, 0);
    // Nine flags, within the limit of ten, leave 70 as the only unflagged mine.
    for (qint64 i = 71; i < 80; ++i)
        QVERIFY(losing.toggleFlag(i));
    QVERIFY(losing.reveal(70));
    QCOMPARE(losing.phase, MinesweeperPhase::lost);
}

void tst_MinesweeperGame::invalidGames_data()
{
    QTest::addColumn<MinesweeperGame>("game");
    const MinesweeperGame played = playedLittle(pocket, 0);

    // Takes the game by value, so each row changes its own copy and the played board stays intact
    // for the next one.
    auto with = [](MinesweeperGame game, auto change) {
        change(game);
        return game;
    };
    QTest::newRow("80 squares") << with(played, [](auto &g) { g.cells.pop_back(); });
    QTest::newRow("wrong id") << with(played, [](auto &g) { g.cells[3].id = 4; });
    QTest::newRow("count -1") << with(played, [](auto &g) { g.cells[70].adjacentMines = -1; });
    QTest::newRow("count 9") << with(played, [](auto &g) { g.cells[70].adjacentMines = 9; });
    QTest::newRow("revealed and flagged") << with(played, [](auto &g) { g.cells[0].isFlagged = true; });
    QTest::newRow("11 flags") << with(MinesweeperGame::newBoard(MinesweeperDifficulty::little), [](auto &g) {
        for (int i = 0; i < 11; ++i)
            g.cells[size_t(i)].isFlagged = true;
    });
    QTest::newRow("ready with a revealed square") << with(
        MinesweeperGame::newBoard(MinesweeperDifficulty::little), [](auto &g) { g.cells[0].isRevealed = true; });
    QTest::newRow("ready with an exploded square")
        << with(MinesweeperGame::newBoard(MinesweeperDifficulty::little), [](auto &g) { g.explodedCellID = 0; });
    QTest::newRow("playing with a revealed mine") << with(played, [](auto &g) { g.cells[79].isRevealed = true; });
    // Square 80 is the safe one still covered.
    QTest::newRow("won with a safe square covered") << with(played, [](auto &g) { g.phase = MinesweeperPhase::won; });
    QTest::newRow("lost without an exploded square") << with(played, [](auto &g) {
        g.cells[79].isRevealed = true;
        g.phase = MinesweeperPhase::lost;
    });
    // Square 78 is a mine too, but a covered one; the exploded id has to name the mine that was
    // opened.
    QTest::newRow("lost, exploded square not the revealed mine") << with(played, [](auto &g) {
        g.cells[79].isRevealed = true;
        g.phase = MinesweeperPhase::lost;
        g.explodedCellID = 78;
    });
}

void tst_MinesweeperGame::invalidGames()
{
    QFETCH(MinesweeperGame, game);
    QVERIFY(!game.isValid());
    // The encoder writes an invalid game as it stands, so the refusal comes from decoding.
    QVERIFY(!decodeMinesweeperSave(encodeMinesweeperSave(game)));
}

void tst_MinesweeperGame::saveRoundTripsAndIsStrict()
{
    MinesweeperGame lost = playedLittle(pocket, 0);
    lost.toggleFlag(72);
    lost.reveal(71);
    // One game from each end of play: a ready board, a won one and a lost one. With 80 as the only
    // candidate the fill puts the other mines at 2 to 8, 11 and 12, and the first reveal opens all
    // the rest.
    for (const MinesweeperGame &game :
        {MinesweeperGame::newBoard(MinesweeperDifficulty::roomy), playedLittle({80}, 0), lost}) {
        QCOMPARE(decodeMinesweeperSave(encodeMinesweeperSave(game)), game);
    }

    const QByteArray bytes = encodeMinesweeperSave(lost);
    QVERIFY(bytes.contains("\"explodedCellID\":71"));
    // Each replacement works on a copy, because QByteArray::replace edits in place. If the
    // searched text were absent, the bytes would still decode and the check would fail, so a
    // changed key or spacing cannot pass unnoticed.
    QVERIFY(!decodeMinesweeperSave(QByteArray(bytes).replace("\"version\":1", "\"version\":1.0")));
    QVERIFY(!decodeMinesweeperSave(QByteArray(bytes).replace("\"version\":1", "\"version\":2")));
    QVERIFY(!decodeMinesweeperSave(QByteArray(bytes).replace("\"explodedCellID\":71", "\"explodedCellID\":\"71\"")));
    // A null exploded square reads as none (here: a valid playing board).
    const QByteArray playing = encodeMinesweeperSave(playedLittle({80}, 0));
    QVERIFY(decodeMinesweeperSave(QByteArray(playing).replace("\"phase\"", "\"explodedCellID\":null,\"phase\"")));
    QVERIFY(!decodeMinesweeperSave(QByteArray(100'001, ' ')));
}

// These tests need no widgets or display, so a plain core application is enough.
QTEST_GUILESS_MAIN(tst_MinesweeperGame)
#include "tst_minesweepergame.moc"
