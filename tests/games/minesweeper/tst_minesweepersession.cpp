/*
 * Runs the Minesweeper session against a defaults store and checks what it reads, refuses and
 * writes under one storage key. A test usually builds a store, sometimes plants a value in it,
 * starts a session on it, and then compares the session's game with the stored value. Tests about
 * restarts close both objects and open the same database file again. Others overwrite the key
 * behind the session's back, so that a later write, or the lack of one, can be seen.
 */
#include "games/minesweeper/MinesweeperSave.h"
#include "games/minesweeper/MinesweeperSession.h"
#include "platform/UserDefaults.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;
using plenk::platform::UserDefaults;

namespace {

const QString key = MinesweeperSession::storageKey;

// Stands in for the random mine order: the ten mines go to squares 70 to 79, whatever the
// argument. On the little board of 81 squares, nine to a row, mines 70, 71 and 79 shut square 80
// off in its corner. Revealing 0 therefore opens the other 70 mine-free squares, and revealing 80
// wins.
std::vector<qint64> pocketOrder(int)
{
    return {70, 71, 72, 73, 74, 75, 76, 77, 78, 79};
}

// The defaults as another process would find them after a restart.
std::unique_ptr<UserDefaults> reopen(const QTemporaryDir &dir)
{
    // The file lives in the caller's temporary folder, so the folder must be declared first and
    // outlive the returned store.
    return UserDefaults::open(dir.filePath(u"defaults.sqlite3"_s));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. The tests make their own stores, so none depends on what another left behind.
class tst_MinesweeperSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstLaunchWritesALittleBoard();
    void storedGamesComeBackUnchangedWithoutAWrite();
    void unreadableValuesBlockPlayAndStayStored_data();
    void unreadableValuesBlockPlayAndStayStored();
    void startFreshKeepsACopyFirst();
    void startFreshRefusesAValueChangedMeanwhile();
    void refusedActionsWriteNothing();
    void newGameWritesEvenWhenUnchanged();
};

void tst_MinesweeperSession::firstLaunchWritesALittleBoard()
{
    // Nothing is stored yet, so the constructor alone must have written the board read back below.
    auto defaults = UserDefaults::inMemory();
    MinesweeperSession session(*defaults);
    const auto stored = decodeMinesweeperSave(defaults->dataValue(key).value_or(QByteArray()));
    QVERIFY(stored);
    QCOMPARE(*stored, MinesweeperGame::newBoard(MinesweeperDifficulty::little));
    // A field without a value is left out of the saved text, not written as null.
    QVERIFY(!defaults->dataValue(key)->contains("explodedCellID"));
    QVERIFY(!session.recoveryMessage());
}

void tst_MinesweeperSession::storedGamesComeBackUnchangedWithoutAWrite()
{
    QTemporaryDir dir;
    MinesweeperGame won;
    MinesweeperGame lost;
    {
        // The inner blocks act as separate runs of the program: session and store are gone before
        // the file is opened again. The session is declared after the store it refers to, so it is
        // destroyed first.
        auto defaults = reopen(dir);
        MinesweeperSession session(*defaults, pocketOrder);
        QVERIFY(session.reveal(0));
        QVERIFY(session.reveal(80));
        QCOMPARE(session.game().phase, MinesweeperPhase::won);
        won = session.game();
    }
    {
        auto defaults = reopen(dir);
        MinesweeperSession session(*defaults);
        QCOMPARE(session.game(), won);
        // No mine order is passed to this session, so the layout isn't known here; the later check
        // compares with whatever the session held.
        session.newGame();
        QVERIFY(session.reveal(0));
        lost = session.game();
    }
    // A readable value is taken as it is: a copy of it written as text elsewhere stays put.
    auto defaults = reopen(dir);
    // Taken before the session starts, so that different bytes written by the constructor would
    // show.
    const QByteArray bytes = *defaults->dataValue(key);
    MinesweeperSession session(*defaults);
    QCOMPARE(session.game(), lost);
    QCOMPARE(*defaults->dataValue(key), bytes);
}

void tst_MinesweeperSession::unreadableValuesBlockPlayAndStayStored_data()
{
    QTest::addColumn<QCborValue>("stored");
    MinesweeperGame lost = MinesweeperGame::newBoard(MinesweeperDifficulty::little);
    // The first reveal places the mines from the order given, and the second hits the one on 79,
    // which gives a lost game whose save names square 79.
    lost.reveal(0, pocketOrder(81));
    lost.reveal(79);
    QByteArray lostBytes = encodeMinesweeperSave(lost);
    lostBytes.replace(",\"explodedCellID\":79", "");
    // If the encoder's spelling changed, the replacement above would do nothing and the row would
    // test an ordinary readable save. This stops that from passing unnoticed.
    QVERIFY(lostBytes != encodeMinesweeperSave(lost));

    MinesweeperGame short80 = MinesweeperGame::newBoard(MinesweeperDifficulty::little);
    short80.cells.pop_back();

    QTest::newRow("text") << QCborValue(u"{}"_s);
    QTest::newRow("dictionary") << QCborValue(QCborMap {{u"version"_s, 1}});
    QTest::newRow("100,001 bytes") << QCborValue(QByteArray(100'001, ' '));
    // Everything but the version number stays as the encoder wrote it, so the number alone must
    // cause the refusal.
    QTest::newRow("version 2") << QCborValue(
        encodeMinesweeperSave(MinesweeperGame::newBoard(MinesweeperDifficulty::little))
            .replace("\"version\":1", "\"version\":2"));
    QTest::newRow("80 squares") << QCborValue(encodeMinesweeperSave(short80));
    QTest::newRow("lost without an exploded square") << QCborValue(lostBytes);
}

void tst_MinesweeperSession::unreadableValuesBlockPlayAndStayStored()
{
    QFETCH(QCborValue, stored);
    auto defaults = UserDefaults::inMemory();
    defaults->setValue(key, stored);
    MinesweeperSession session(*defaults);

    QCOMPARE(session.recoveryMessage(), MinesweeperSession::unreadableMessage);
    QCOMPARE(session.game(), MinesweeperGame::newBoard(MinesweeperDifficulty::little));
    QVERIFY(!session.reveal(0));
    QVERIFY(!session.toggleFlag(0));
    QVERIFY(!session.chord(0));
    // newGame returns nothing, so the refusal shows in the difficulty, which would otherwise have
    // become roomy.
    session.newGame(MinesweeperDifficulty::roomy);
    QCOMPARE(session.game().difficulty, MinesweeperDifficulty::little);
    QCOMPARE(defaults->value(key), stored);
}

void tst_MinesweeperSession::startFreshKeepsACopyFirst()
{
    QTemporaryDir dir;
    const QCborValue old(u"written by hand"_s);
    {
        auto defaults = reopen(dir);
        defaults->setValue(key, old);
        MinesweeperSession session(*defaults);
        QSignalSpy recovered(&session, &MinesweeperSession::recoveryMessageChanged);
        QVERIFY(session.startFresh());
        QCOMPARE(recovered.count(), 1);
        QVERIFY(!session.recoveryMessage());
        // Moves are accepted again once the message is gone. This reveal also marks the stored
        // game, so after reopening it can be told from an untouched new board.
        QVERIFY(session.reveal(40));
        QVERIFY(!session.startFresh()); // nothing left to recover
    }
    // The new game is stored and exactly one copy holds the old value.
    auto defaults = reopen(dir);
    MinesweeperSession session(*defaults);
    QVERIFY(!session.recoveryMessage());
    QCOMPARE(session.game().phase, MinesweeperPhase::playing);

    // The copy's key is random; find it in the database itself.
    const QString path = dir.filePath(u"defaults.sqlite3"_s);
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {path, u"SELECT key FROM defaults"_s});
    if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
        QSKIP("sqlite3 is not available to list the keys");
    const QStringList keys = QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList copies = keys.filter(key + u".preserved.");
    QCOMPARE(copies.size(), 1);
    // 11 is the length of ".preserved." and 36 that of the random part after it.
    QCOMPARE(copies.first().size(), key.size() + 11 + 36);
    QCOMPARE(defaults->value(copies.first()), old);
}

void tst_MinesweeperSession::startFreshRefusesAValueChangedMeanwhile()
{
    auto defaults = UserDefaults::inMemory();
    defaults->setValue(key, QCborValue(u"old"_s));
    MinesweeperSession session(*defaults);
    // The session has already read "old". startFresh must notice that the store no longer holds
    // that value, and neither copy nor overwrite the newer one.
    defaults->setValue(key, QCborValue(u"someone else's"_s));
    QVERIFY(!session.startFresh());
    QCOMPARE(session.recoveryMessage(), MinesweeperSession::copyFailedMessage);
    QCOMPARE(defaults->value(key), QCborValue(u"someone else's"_s));

    // A value that has vanished counts as changed too, and the refusal must not create the key
    // again.
    defaults->remove(key);
    QVERIFY(!session.startFresh());
    QVERIFY(!defaults->contains(key));
}

void tst_MinesweeperSession::refusedActionsWriteNothing()
{
    auto defaults = UserDefaults::inMemory();
    MinesweeperSession session(*defaults, pocketOrder);
    QVERIFY(session.reveal(0));
    defaults->setValue(key, QCborValue(QByteArray("marker"))); // shows any rewrite
    // Created after the opening reveal, so that the signal from that move is not counted.
    QSignalSpy changed(&session, &MinesweeperSession::gameChanged);
    QVERIFY(!session.toggleFlag(0)); // an open square
    QVERIFY(!session.chord(80)); // a covered square
    QCOMPARE(changed.count(), 0);
    QCOMPARE(*defaults->dataValue(key), QByteArray("marker"));
}

void tst_MinesweeperSession::newGameWritesEvenWhenUnchanged()
{
    auto defaults = UserDefaults::inMemory();
    MinesweeperSession session(*defaults);
    QSignalSpy changed(&session, &MinesweeperSession::gameChanged);
    defaults->setValue(key, QCborValue(QByteArray("marker")));
    session.newGame();
    // The new little board equals the current one, so no signal is sent, yet the marker is still
    // replaced. Saving does not depend on the game having changed.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(decodeMinesweeperSave(*defaults->dataValue(key)), session.game());

    session.newGame(MinesweeperDifficulty::roomy);
    QCOMPARE(changed.count(), 1);
    const auto stored = decodeMinesweeperSave(*defaults->dataValue(key));
    QCOMPARE(stored->difficulty, MinesweeperDifficulty::roomy);
    QCOMPARE(stored->phase, MinesweeperPhase::ready);
}

// The session needs no window, so a core application is enough; this also works without a display.
QTEST_GUILESS_MAIN(tst_MinesweeperSession)
#include "tst_minesweepersession.moc"
