/*
 * Checks the App shelf screen through its widgets: section and tile order, scroll targets, input,
 * column counts, hover and focus style, shadows and artwork. Each test builds its own Screen,
 * finds tiles by object name, and then either reads their state or sends them mouse, key, hover or
 * accessibility events. Opened items collect in Screen::opened and sound cues in Screen::calls.
 * Tests that need real geometry or focus show the module and wait for its exposure first, while
 * the style test leaves it hidden so that the ring takes its final value at once.
 */
#include "shelf/views/AppShelfModule.h"

#include "shelf/views/PersonalAppShelfSection.h"
#include "shelf/views/ShelfCartridgeArtwork.h"

#include "shelf/views/FakeAppPicker.h"
#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "shelf/PersonalAppShelf.h"
#include "shelf/ShelfPosition.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/AdaptiveGridLayout.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QEnterEvent>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// The screen over an empty personal shelf, a sound service that logs its cues and a recorder of
// the opened items.
struct Screen {
    // Members are built from top to bottom and destroyed in reverse. Each one must stay below
    // those it is given: sound below calls and defaults, and module below everything it refers to.
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    QStringList calls;
    SoundService sound {*defaults, std::make_unique<RecordingSoundBackend>(&calls)};
    PersonalAppShelf shelf {*defaults};
    QList<FakeAppPicker::Shown> pickers;
    QStringList opened;
    ui::Environment environment;
    // The callback captures this and the picker holds a pointer to pickers, so a Screen has to
    // stay where it was built.
    AppShelfModule module {
        shelf, sound, [this](const QString &id) { opened.append(id); }, std::make_unique<FakeAppPicker>(&pickers)};

    Screen()
    {
        environment.attachTo(&module);
        module.resize(900, 1600);
        // Drops whatever was logged during construction, so a test sees only the cues it causes.
        calls.clear();
    }
    // Aborts the run on an unknown id, so callers can use the result without a null check.
    [[nodiscard]] ShelfTileButton *tile(const QString &id) const
    {
        auto *found = module.findChild<ShelfTileButton *>(u"shelf.item."_s + id);
        if (!found)
            qFatal("no tile %s", qPrintable(id));
        return found;
    }
    // The tiles of a section, in the order its grid lays them out.
    [[nodiscard]] QStringList tileNames(const QString &section) const
    {
        QStringList names;
        auto *widget = module.findChild<QWidget *>(section);
        // Looks through all descendants, since the grid may sit on an inner widget, and skips
        // those with another layout or none. Names come from the grid's own item order, because
        // findChildren follows the object tree instead.
        const auto grids = widget->findChildren<QWidget *>();
        for (QWidget *candidate : grids) {
            auto *grid = qobject_cast<AdaptiveGridLayout *>(candidate->layout());
            if (!grid)
                continue;
            for (int i = 0; i < grid->count(); ++i)
                names.append(grid->itemAt(i)->widget()->objectName());
        }
        return names;
    }
};

// A widget without the property gives an empty string, so a forgotten target shows up as a
// mismatch.
QString target(const QWidget *widget)
{
    return widget->property(shelfScrollTargetProperty).toString();
}

// Sends the events straight to the widget, so the real pointer plays no part and the widget need
// not be visible.
void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class tst_AppShelfModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sectionsAndTilesInCatalogueOrder();
    void scrollTargetsOnSectionsAndTiles();
    void tilesOpenTheirItemByEveryInput();
    void toolColumnsFollowTheWidth();
    void tileStyle_data();
    void tileStyle();
    void keyboardFocusShowsTheRing();
    void gameTilesCastTheirShadowOnTheScreen();
    void gameTilesShowTheirCartridge();
};

void tst_AppShelfModule::sectionsAndTilesInCatalogueOrder()
{
    Screen screen;
    QCOMPARE(screen.tileNames(u"shelf.section.tools"_s),
        (QStringList {u"shelf.item.focus"_s, u"shelf.item.sounds"_s, u"shelf.item.system"_s, u"shelf.item.settings"_s,
            u"shelf.item.utilities"_s, u"shelf.item.coffee"_s}));
    QCOMPARE(screen.tileNames(u"shelf.section.games"_s),
        (QStringList {u"shelf.item.solitaire"_s, u"shelf.item.minesweeper"_s}));

    // Each tile speaks as its title with its subtitle as the hint; its content is not read twice.
    ShelfTileButton *system = screen.tile(u"system"_s);
    QCOMPARE(system->accessibleName(), u"System"_s);
    QCOMPARE(system->accessibleDescription(), u"A quiet check-in for your computer."_s);
    // Asks through the accessibility interface, as a screen reader would, so the role and children
    // checked here are what it gets to see.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(system);
    QCOMPARE(accessible->role(), QAccessible::Button);
    for (int i = 0; i < accessible->childCount(); ++i)
        QVERIFY(accessible->child(i)->state().invisible);

    // The personal section sits between the heading and the tools.
    auto *personal = screen.module.personalSection();
    auto *tools = screen.module.findChild<QWidget *>(u"shelf.section.tools"_s);
    screen.module.show();
    // Positions are settled only once the window is laid out, hence the wait before comparing
    // them.
    QVERIFY(QTest::qWaitForWindowExposed(&screen.module));
    QVERIFY(personal->geometry().bottom() < tools->geometry().top());
    QVERIFY(personal->isVisible());
}

void tst_AppShelfModule::scrollTargetsOnSectionsAndTiles()
{
    Screen screen;
    QCOMPARE(
        target(screen.module.personalSection()), shelfScrollTarget(ShelfPosition::section(ShelfSection::personal)));
    QCOMPARE(target(screen.module.findChild<QWidget *>(u"shelf.section.tools"_s)),
        shelfScrollTarget(ShelfPosition::section(ShelfSection::tools)));
    QCOMPARE(target(screen.module.findChild<QWidget *>(u"shelf.section.games"_s)),
        shelfScrollTarget(ShelfPosition::section(ShelfSection::games)));
    // Walks the whole catalogue, so a new item without a tile or a scroll target fails here.
    for (const AppShelfItem &item : AppShelfItem::all())
        QCOMPARE(target(screen.tile(item.id)), shelfScrollTarget(ShelfPosition::item(item.id)));
}

void tst_AppShelfModule::tilesOpenTheirItemByEveryInput()
{
    Screen screen;
    screen.module.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.module));
    QTest::mouseClick(screen.tile(u"minesweeper"_s), Qt::LeftButton);
    ShelfTileButton *coffee = screen.tile(u"coffee"_s);
    // Focus first, then Space and Return. Each key opens the item once, which is why coffee
    // appears twice in the expected list.
    coffee->setFocus(Qt::TabFocusReason);
    QTest::keyClick(coffee, Qt::Key_Space);
    QTest::keyClick(coffee, Qt::Key_Return);
    // The delayed press is sent last, so its late arrival cannot change the expected order.
    QAccessible::queryAccessibleInterface(screen.tile(u"focus"_s))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // An assistive press clicks after a short delay, as Qt animates it.
    QTRY_COMPARE(screen.opened, (QStringList {u"minesweeper"_s, u"coffee"_s, u"coffee"_s, u"focus"_s}));
    // The store's navigation plays its own cue; the tile plays none.
    QVERIFY(screen.calls.filter(u"play("_s).isEmpty());
}

void tst_AppShelfModule::toolColumnsFollowTheWidth()
{
    Screen screen;
    auto *tools = screen.module.findChild<QWidget *>(u"shelf.section.tools"_s);
    auto *focus = screen.tile(u"focus"_s);
    auto *grid = qobject_cast<AdaptiveGridLayout *>(focus->parentWidget()->layout());
    QVERIFY(grid);
    QCOMPARE(grid->columnsForWidth(471), 1);
    QCOMPARE(grid->columnsForWidth(472), 2); // 2 * 228 + 16
    // 3 * 228 + 2 * 16 = 716, the narrowest width that fits three columns.
    QCOMPARE(grid->columnsForWidth(716), 3);
    auto *games = qobject_cast<AdaptiveGridLayout *>(screen.tile(u"solitaire"_s)->parentWidget()->layout());
    // The games grid ignores the width: both 300 and 2000 give two columns.
    QCOMPARE(games->columnsForWidth(300), 2);
    QCOMPARE(games->columnsForWidth(2000), 2);

    // Laid out: a narrow screen stacks the tools, while the games keep two equal columns.
    screen.module.resize(420, 3000);
    screen.module.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.module));
    // 420 is below the 472 needed for two columns, so the tools share one x and stack downwards.
    QCOMPARE(focus->x(), screen.tile(u"sounds"_s)->x());
    QVERIFY(screen.tile(u"sounds"_s)->y() > focus->y());
    QCOMPARE(screen.tile(u"solitaire"_s)->y(), screen.tile(u"minesweeper"_s)->y());
    QCOMPARE(screen.tile(u"solitaire"_s)->width(), screen.tile(u"minesweeper"_s)->width());
    QVERIFY(tools->width() <= 420);
}

void tst_AppShelfModule::tileStyle_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("hoverOffset");
    QTest::addColumn<int>("pressOffset");
    QTest::addColumn<bool>("ring");
    QTest::addColumn<double>("pressedOpacity");
    // Hovering lifts the card by one pixel and pressing sinks it one below rest.
    QTest::newRow("motion") << false << true << -1 << 1 << true << 0.85;
    // Reduced motion removes only the shifts. The ring and the pressed opacity are still needed as
    // feedback.
    QTest::newRow("reduce motion") << true << true << 0 << 0 << true << 0.85;
    // A disabled tile does not react to hover. Its press columns are placeholders, because the
    // test skips the press when the tile is disabled.
    QTest::newRow("disabled") << false << false << 0 << 0 << false << 1.0;
}

void tst_AppShelfModule::tileStyle()
{
    QFETCH(bool, reduceMotion);
    QFETCH(bool, enabled);
    QFETCH(int, hoverOffset);
    QFETCH(int, pressOffset);
    QFETCH(bool, ring);
    QFETCH(double, pressedOpacity);
    Screen screen;
    screen.environment.setReduceMotion(reduceMotion);
    ShelfTileButton *tile = screen.tile(u"sounds"_s);
    tile->setEnabled(enabled);
    // Taken before the first event, as the reference for both the lifted and the restored
    // position.
    const QRectF rest = tile->bodyRect();

    hover(tile, true);
    QCOMPARE(tile->showsRing(), ring);
    QCOMPARE(tile->ringProgress(), ring ? 1.0 : 0.0); // not shown yet: no animation to wait for
    QCOMPARE(tile->verticalOffset(), hoverOffset);
    QCOMPARE(tile->bodyRect(), rest.translated(0, hoverOffset));

    if (enabled) {
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(20, 20));
        // The tile is still hovered here, and the press offset replaces the hover offset instead
        // of adding to it: 1, not -1 + 1 = 0.
        QCOMPARE(tile->verticalOffset(), pressOffset);
        QCOMPARE(tile->opacity(), pressedOpacity);
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(20, 20));
    }
    // Outside the condition on purpose: after a release, and for a tile that was never pressed,
    // the opacity has to be full.
    QCOMPARE(tile->opacity(), 1.0);
    QVERIFY(tile->graphicsEffect() == nullptr); // nothing left over at rest

    // Leaving must undo everything, including the exact body rectangle.
    hover(tile, false);
    QVERIFY(!tile->showsRing());
    QCOMPARE(tile->verticalOffset(), 0);
    QCOMPARE(tile->bodyRect(), rest);
}

void tst_AppShelfModule::keyboardFocusShowsTheRing()
{
    Screen screen;
    screen.module.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.module));
    ShelfTileButton *tile = screen.tile(u"settings"_s);
    // The reason matters: focus that arrives by Tab shows the ring, while focus from a mouse
    // click, tried below, does not.
    tile->setFocus(Qt::TabFocusReason);
    QVERIFY(tile->showsRing());
    QCOMPARE(tile->verticalOffset(), 0); // focus shows the ring but does not lift the card
    // The window is visible here, so the ring animates and the test has to wait for it.
    QTRY_COMPARE(tile->ringProgress(), 1.0);
    // Focus has to leave first. Setting it again on a tile that still has it would bring no new
    // focus event with the mouse reason.
    tile->clearFocus();
    QVERIFY(!tile->showsRing());
    tile->setFocus(Qt::MouseFocusReason);
    QVERIFY(!tile->showsRing());
}

void tst_AppShelfModule::gameTilesCastTheirShadowOnTheScreen()
{
    Screen screen;
    screen.module.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.module));
    ShelfTileButton *solitaire = screen.tile(u"solitaire"_s);
    ShelfTileButton *minesweeper = screen.tile(u"minesweeper"_s);
    const QList<QRectF> bodies = screen.module.shadowedBodies();
    // Moves a tile's body from its own coordinates into the screen's, which shadowedBodies uses: a
    // body at (0, 0) in a tile at (24, 900) becomes (24, 900).
    const auto bodyOf
        = [&](ShelfTileButton *tile) { return tile->bodyRect().translated(tile->mapTo(&screen.module, QPoint(0, 0))); };
    QVERIFY(bodies.contains(bodyOf(solitaire)));
    QVERIFY(bodies.contains(bodyOf(minesweeper)));
    QVERIFY(!bodies.contains(bodyOf(screen.tile(u"focus"_s)))); // tool tiles cast none
    // The empty personal shelf's card casts its shadow on the screen too.
    auto *empty = screen.module.findChild<QWidget *>(u"shelf.empty"_s);
    QVERIFY(bodies.contains(QRectF(empty->rect()).translated(empty->mapTo(&screen.module, QPoint(0, 0)))));
    // If the section listed the body as well, the same shadow could be painted twice and come out
    // darker.
    QVERIFY(screen.module.personalSection()->shadowedBodies().isEmpty()); // drawn once, by the screen

    // The shadow strengthens in a dark Space.
    QVERIFY(qAbs(shelfCardShadowColor(PlenkPalette::morningCafe()).alphaF() - 0.09) < 0.003);
    // The tolerance leaves room for alpha kept in steps of 1/255: 0.22 may come back as 56/255,
    // about 0.2196.
    QVERIFY(qAbs(shelfCardShadowColor(PlenkPalette::midnightDesk()).alphaF() - 0.22) < 0.003);
    // rgb() leaves out the alpha, so this compares the colour alone.
    QCOMPARE(shelfCardShadowColor(PlenkPalette::midnightDesk()).rgb(), PlenkPalette::midnightDesk().shadowColor.rgb());
}

void tst_AppShelfModule::gameTilesShowTheirCartridge()
{
    Screen screen;
    auto *solitaire = screen.module.findChild<ShelfCartridgeArtwork *>(u"shelf.cartridge.solitaire"_s);
    auto *minesweeper = screen.module.findChild<ShelfCartridgeArtwork *>(u"shelf.cartridge.minesweeper"_s);
    QVERIFY(solitaire && minesweeper);
    QCOMPARE(solitaire->game(), ShelfCartridgeArtwork::Game::solitaire);
    QCOMPARE(minesweeper->game(), ShelfCartridgeArtwork::Game::minesweeper);
    // The artwork was looked up from the whole module, so its place inside the right tile needs a
    // check of its own.
    QVERIFY(screen.tile(u"solitaire"_s)->isAncestorOf(solitaire));
    // Centred in the tile's width.
    screen.module.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.module));
    ShelfTileButton *tile = screen.tile(u"solitaire"_s);
    // Maps the middle of the artwork into the tile. One pixel of slack covers the halving of odd
    // widths, where 101 / 2 gives 50.
    const int centre = solitaire->mapTo(tile, QPoint(solitaire->width() / 2, 0)).x();
    QVERIFY(qAbs(centre - tile->width() / 2) <= 1);
}

// Widgets need a full application object, unlike tests that run without a GUI.
QTEST_MAIN(tst_AppShelfModule)
#include "tst_appshelfmodule.moc"
