/*
 * Checks the shell's small lookup rules: which module is highlighted, which one a screen shows,
 * which digit opens it from the Go menu, what the focus status says and where the Shelf scrolls.
 * The rules are called directly, with no store or fixture, so each result depends only on the
 * arguments. Most tests compare table rows, while two walk the whole module list or Shelf
 * catalogue, so new entries there are covered without new rows.
 */
#include "app/ShellRules.h"

#include <QSet>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

// Makes the module type known to Qt's meta-type system, which carries the table columns. The macro
// has to stand outside any namespace and ahead of the first column of this type.
Q_DECLARE_METATYPE(plenk::PlenkModule)

class tst_ShellRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void highlightedModule_data();
    void highlightedModule();
    void screenModuleIsTotal();
    void goMenuShortcutDigit_data();
    void goMenuShortcutDigit();
    void focusStatusText_data();
    void focusStatusText();
    void shelfScrollTargetsAreDistinct();
};

void tst_ShellRules::highlightedModule_data()
{
    QTest::addColumn<PlenkModule>("selection");
    QTest::addColumn<PlenkModule>("highlighted");
    QTest::newRow("home") << PlenkModule::home << PlenkModule::home;
    QTest::newRow("focus") << PlenkModule::focus << PlenkModule::focus;
    QTest::newRow("settings") << PlenkModule::settings << PlenkModule::settings;
    QTest::newRow("shelf") << PlenkModule::shelf << PlenkModule::shelf;
    // Modules reached through the Shelf have no highlight of their own, so the Shelf stays lit
    // while one of them is open.
    QTest::newRow("solitaire lights the shelf") << PlenkModule::solitaire << PlenkModule::shelf;
    QTest::newRow("minesweeper lights the shelf") << PlenkModule::minesweeper << PlenkModule::shelf;
    QTest::newRow("utility drawer lights the shelf") << PlenkModule::utilities << PlenkModule::shelf;
    QTest::newRow("coffee mug lights the shelf") << PlenkModule::coffee << PlenkModule::shelf;
    QTest::newRow("today lights home") << PlenkModule::today << PlenkModule::home;
}

void tst_ShellRules::highlightedModule()
{
    QFETCH(PlenkModule, selection);
    QFETCH(PlenkModule, highlighted);
    // The plenk:: prefix is required: inside this slot the plain name finds the slot itself, which
    // takes no arguments, and the call would not compile.
    QCOMPARE(plenk::highlightedModule(selection), highlighted);
}

void tst_ShellRules::screenModuleIsTotal()
{
    for (const PlenkModule module : allPlenkModules) {
        const PlenkModule shown = screenModule(module);
        // A hidden module is still a valid argument and leads to Home; any other module must come
        // back unchanged.
        if (isHidden(module))
            QCOMPARE(shown, PlenkModule::home);
        else
            QCOMPARE(shown, module);
    }
}

void tst_ShellRules::goMenuShortcutDigit_data()
{
    QTest::addColumn<PlenkModule>("module");
    // Zero is a real digit here, used by minesweeper, so "none" needs a value outside 0 to 9.
    QTest::addColumn<int>("digit"); // -1: none
    QTest::newRow("home") << PlenkModule::home << 1;
    QTest::newRow("spaces") << PlenkModule::spaces << 2;
    QTest::newRow("focus") << PlenkModule::focus << 3;
    QTest::newRow("sounds") << PlenkModule::sounds << 4;
    QTest::newRow("system") << PlenkModule::system << 5;
    QTest::newRow("shelf") << PlenkModule::shelf << 6;
    QTest::newRow("settings") << PlenkModule::settings << 7;
    QTest::newRow("solitaire skips 8") << PlenkModule::solitaire << 9;
    QTest::newRow("minesweeper on 0") << PlenkModule::minesweeper << 0;
    QTest::newRow("utilities none") << PlenkModule::utilities << -1;
    QTest::newRow("coffee none") << PlenkModule::coffee << -1;
}

void tst_ShellRules::goMenuShortcutDigit()
{
    QFETCH(PlenkModule, module);
    QFETCH(int, digit);
    QCOMPARE(plenk::goMenuShortcutDigit(module).value_or(-1), digit);
}

void tst_ShellRules::focusStatusText_data()
{
    QTest::addColumn<bool>("decision");
    QTest::addColumn<FocusSession::Phase>("phase");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("text");
    QTest::newRow("idle") << false << FocusSession::Phase::idle << u"25:00"_s << u"A nicer place to be"_s;
    QTest::newRow("running") << false << FocusSession::Phase::running << u"24:59"_s << u"Focus · 24:59"_s;
    QTest::newRow("paused") << false << FocusSession::Phase::paused << u"12:00"_s << u"Paused · 12:00"_s;
    QTest::newRow("completed") << false << FocusSession::Phase::completed << u"00:00"_s << u"Focus complete"_s;
    // A pending decision wins over the phase, and the clock is left out: both decision rows expect
    // the same text, although one is idle at 25:00 and the other running at 10:00.
    QTest::newRow("decision while idle") << true << FocusSession::Phase::idle << u"25:00"_s
                                         << u"Focus · review saved session"_s;
    QTest::newRow("decision while running")
        << true << FocusSession::Phase::running << u"10:00"_s << u"Focus · review saved session"_s;
}

void tst_ShellRules::focusStatusText()
{
    QFETCH(bool, decision);
    QFETCH(FocusSession::Phase, phase);
    QFETCH(QString, clock);
    QFETCH(QString, text);
    QCOMPARE(plenk::focusStatusText(decision, phase, clock), text);
}

void tst_ShellRules::shelfScrollTargetsAreDistinct()
{
    // A set drops duplicates, so two equal targets would leave it one short. With 5 catalogue
    // items, for example, 4 + 5 targets must give 9 entries, and a single clash would give 8.
    QSet<QString> targets;
    for (const ShelfSection section :
        {ShelfSection::personal, ShelfSection::tools, ShelfSection::games, ShelfSection::companions})
        targets.insert(shelfScrollTarget(ShelfPosition::section(section)));
    for (const AppShelfItem &item : AppShelfItem::catalogue())
        targets.insert(shelfScrollTarget(ShelfPosition::item(item.id)));
    QCOMPARE(targets.size(), 4 + AppShelfItem::catalogue().size());
}

QTEST_GUILESS_MAIN(tst_ShellRules)
#include "tst_shellrules.moc"
