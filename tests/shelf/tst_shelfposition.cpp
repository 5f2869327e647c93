/*
 * Checks that a return context leads back to a tile only when the catalogue has a row with both
 * its id and its module, and otherwise to a section. It also pins the catalogue's ids, their order
 * and their split into tools and games, and the equality and hashing of positions. The tests share
 * no state and open no window.
 */
#include "shelf/ShelfPosition.h"

#include <QTest>

using namespace Qt::StringLiterals;
using plenk::AppShelfItem;
using plenk::PlenkModule;
using plenk::ShelfPosition;
using plenk::ShelfReturnContext;
using plenk::ShelfSection;

class tst_ShelfPosition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forReturnContext_data();
    void forReturnContext();
    void emptyCatalogueGivesThePersonalSection();
    void shownRows();
    void positionsCompareByKindAndValue();
};

void tst_ShelfPosition::forReturnContext_data()
{
    QTest::addColumn<ShelfReturnContext>("context");
    QTest::addColumn<ShelfPosition>("expected");
    QTest::newRow("game tile") << ShelfReturnContext {u"solitaire"_s, ShelfSection::games, PlenkModule::solitaire}
                               << ShelfPosition::item(u"solitaire"_s);
    QTest::newRow("tool tile") << ShelfReturnContext {u"coffee"_s, ShelfSection::tools, PlenkModule::coffee}
                               << ShelfPosition::item(u"coffee"_s);
    // No row has this id, but the tools section has rows, so it is the fallback.
    QTest::newRow("row not shown") << ShelfReturnContext {u"files"_s, ShelfSection::tools, PlenkModule::files}
                                   << ShelfPosition::section(ShelfSection::tools);
    // The id alone would find the solitaire tile. The differing module rules it out.
    QTest::newRow("right id, other module") << ShelfReturnContext {u"solitaire"_s, ShelfSection::games,
        PlenkModule::minesweeper} << ShelfPosition::section(ShelfSection::games);
    // The fallback has a second step: a section without rows is not shown, so the position becomes
    // the personal section.
    QTest::newRow("companions have no shown row") << ShelfReturnContext {u"buddy"_s, ShelfSection::companions,
        PlenkModule::home} << ShelfPosition::section(ShelfSection::personal);
    QTest::newRow("id compared exactly") << ShelfReturnContext {u"Coffee"_s, ShelfSection::tools, PlenkModule::coffee}
                                         << ShelfPosition::section(ShelfSection::tools);
}

void tst_ShelfPosition::forReturnContext()
{
    QFETCH(ShelfReturnContext, context);
    QFETCH(ShelfPosition, expected);
    QCOMPARE(ShelfPosition::forReturnContext(AppShelfItem::all(), context), expected);
}

void tst_ShelfPosition::emptyCatalogueGivesThePersonalSection()
{
    const ShelfReturnContext context {u"solitaire"_s, ShelfSection::games, PlenkModule::solitaire};
    // Without rows the games section is missing as well, so even a context that normally matches
    // ends here.
    QCOMPARE(ShelfPosition::forReturnContext({}, context), ShelfPosition::section(ShelfSection::personal));
}

void tst_ShelfPosition::shownRows()
{
    QStringList ids;
    for (const AppShelfItem &row : AppShelfItem::all()) {
        ids.append(row.id);
        // Must precede the dereference below, as a failed QVERIFY leaves the test.
        QVERIFY(row.module);
        QVERIFY(!plenk::isHidden(*row.module));
    }
    // Pins the exact order, so adding or moving a catalogue row means changing this list.
    QCOMPARE(ids,
        (QStringList {u"focus"_s, u"sounds"_s, u"system"_s, u"settings"_s, u"utilities"_s, u"coffee"_s, u"solitaire"_s,
            u"minesweeper"_s}));
    // Tools and games split the shown rows between them, each in catalogue order.
    QCOMPARE(AppShelfItem::tools() + AppShelfItem::games(), AppShelfItem::all());
    for (const AppShelfItem &row : AppShelfItem::games())
        QCOMPARE(row.section(), ShelfSection::games);
    for (const AppShelfItem &row : AppShelfItem::tools())
        QCOMPARE(row.section(), ShelfSection::tools);
    // A row without a module counts as a companion.
    QCOMPARE((AppShelfItem {u"x"_s, {}, {}, {}, std::nullopt}).section(), ShelfSection::companions);
}

void tst_ShelfPosition::positionsCompareByKindAndValue()
{
    // The same word as an item id and as a section must stay two different positions.
    QVERIFY(ShelfPosition::item(u"games"_s) != ShelfPosition::section(ShelfSection::games));
    QVERIFY(ShelfPosition::item(u"coffee"_s) == ShelfPosition::item(u"coffee"_s));
    QVERIFY(ShelfPosition::item(u"coffee"_s) != ShelfPosition::item(u"Coffee"_s));
    // Equal positions need equal hashes to work as keys in QHash or QSet.
    QCOMPARE(qHash(ShelfPosition::item(u"coffee"_s)), qHash(ShelfPosition::item(u"coffee"_s)));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ShelfPosition)
#include "tst_shelfposition.moc"
