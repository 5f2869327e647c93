/*
 * Tests two helpers for games: drawing a number below a bound without bias, and setting an
 * unreadable save aside. The draws take their 64-bit words from a function, so a scripted list can
 * force a redraw. The save tests use a real defaults store in a temporary directory.
 */
#include "games/common/GameRandom.h"
#include "games/common/PreserveUnreadableSave.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <limits>

using namespace Qt::StringLiterals;
using plenk::platform::UserDefaults;

namespace {

const QString key = u"plenk.minesweeper.session.v1"_s;

} // namespace

class tst_GamesCommon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drawsInTheRejectionZoneAreRedrawn();
    void drawCoversEveryValue();
    void preserveCopiesAnUnchangedValue_data();
    void preserveCopiesAnUnchangedValue();
    void preserveRefusesAChangedOrMissingValue();
};

void tst_GamesCommon::drawsInTheRejectionZoneAreRedrawn()
{
    // 2^64 mod 3 = 1: the single top word would favour 0, so it is drawn again.
    constexpr quint64 top = std::numeric_limits<quint64>::max();
    // Both top words are refused and 7 is accepted, giving 7 % 3 = 1 after three draws.
    std::deque<quint64> words {top, top, 7};
    int drawn = 0;
    // Captured by reference, so refilling words and resetting drawn below also affects this
    // source.
    const plenk::RandomWords source = [&] {
        ++drawn;
        const quint64 word = words.front();
        words.pop_front();
        return word;
    };
    QCOMPARE(plenk::unbiasedDraw(3, source), quint64(1));
    QCOMPARE(drawn, 3);

    // The last accepted word is taken at once.
    words = {top - 1};
    drawn = 0;
    QCOMPARE(plenk::unbiasedDraw(3, source), (top - 1) % 3);
    QCOMPARE(drawn, 1);

    // A power of two has no rejection zone.
    words = {top};
    // 2^64 divides evenly by 8, so even the top word is accepted, and its remainder is 7.
    QCOMPARE(plenk::unbiasedDraw(8, source), quint64(7));
    // The list is empty by now, so a bound of 1 has to answer without asking for a word.
    QCOMPARE(plenk::unbiasedDraw(1, source), quint64(0)); // draws nothing
}

void tst_GamesCommon::drawCoversEveryValue()
{
    const plenk::RandomWords system = plenk::systemRandomWords();
    QList<int> seen(7, 0);
    for (int i = 0; i < 7000; ++i)
        ++seen[int(plenk::unbiasedDraw(7, system))];
    for (int count : seen)
        QVERIFY(count > 700); // each near 1000; a value never drawn would show a broken draw
}

void tst_GamesCommon::preserveCopiesAnUnchangedValue_data()
{
    QTest::addColumn<QCborValue>("value");
    QTest::newRow("data") << QCborValue(QByteArray("{\"version\":2}"));
    QTest::newRow("text written by hand") << QCborValue(u"hello"_s);
    QTest::newRow("dictionary") << QCborValue(QCborMap {{u"a"_s, 1}});
}

void tst_GamesCommon::preserveCopiesAnUnchangedValue()
{
    QFETCH(QCborValue, value);
    QTemporaryDir dir;
    // Declared after the directory, so the store is closed before its files are removed.
    auto defaults = UserDefaults::open(dir.filePath(u"defaults.sqlite3"_s));
    defaults->setValue(key, value);

    QVERIFY(plenk::preserveUnreadableSave(value, *defaults, key));
    // Repeating the call with the same value must succeed again, even though the first call has
    // already dealt with it.
    QVERIFY(plenk::preserveUnreadableSave(value, *defaults, key));
    QCOMPARE(defaults->value(key), value); // the session's key is never touched
}

void tst_GamesCommon::preserveRefusesAChangedOrMissingValue()
{
    QTemporaryDir dir;
    auto defaults = UserDefaults::open(dir.filePath(u"defaults.sqlite3"_s));
    const QCborValue read(QByteArray("old"));
    defaults->setValue(key, QCborValue(QByteArray("changed")));
    // The stored value is no longer the one that was read, so the call refuses and leaves the
    // newer value alone.
    QVERIFY(!plenk::preserveUnreadableSave(read, *defaults, key));
    QCOMPARE(defaults->value(key), QCborValue(QByteArray("changed")));

    defaults->remove(key);
    QVERIFY(!plenk::preserveUnreadableSave(read, *defaults, key));
    QVERIFY(!defaults->contains(key));
}

QTEST_GUILESS_MAIN(tst_GamesCommon)
#include "tst_gamescommon.moc"
