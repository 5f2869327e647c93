/*
 * Checks how the store moves between modules: which one it restores at launch, which selections it
 * accepts, and what it remembers so the shelf can return to the tile that was used. Each test
 * builds its own StoreFixture, often seeded with a last module, then drives the store and reads
 * back its selection, the stored setting and the sound cues. A tile opened from the shelf first
 * becomes a return context; going back to the shelf turns that into a return position, and leaving
 * the shelf clears it.
 */
#include "sound/WelcomeDraft.h"
#include "StoreFixture.h"

#include "app/DeferredServices.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using plenk::PlenkModule;
using plenk::ShelfPosition;
using plenk::ShelfReturnContext;
using plenk::ShelfSection;

namespace {

// Used both to seed the settings and to read them back, so it has to match the key the store
// itself uses; otherwise seeded tests would start at home.
const QString lastModuleKey = QStringLiteral("plenk.navigation.lastModule");

// Settings for a store that was last closed on the given module, named by its raw value.
QHash<QString, QCborValue> startingOn(const QString &module)
{
    return {{lastModuleKey, module}};
}

} // namespace

class tst_StoreNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restoresLastModule_data();
    void restoresLastModule();
    void select_data();
    void select();
    void selectAsksTheLeaveHookAndExistingDrafts();
    void shelfReturnPosition_data();
    void shelfReturnPosition();
    void openShelfItemRecordsTheTile();
    void openShelfItemIgnoresOtherScreensAndUnknownTiles();
    void openModuleWhileTheWelcomeIsDue();
};

// Only an exact string naming a module that can be shown is restored. Hidden modules, a different
// letter case, unknown names and other CBOR types, even bytes spelling a valid name, fall back to
// home.
void tst_StoreNavigation::restoresLastModule_data()
{
    QTest::addColumn<QCborValue>("stored");
    QTest::addColumn<PlenkModule>("expected");
    QTest::newRow("missing") << QCborValue() << PlenkModule::home;
    QTest::newRow("sounds") << QCborValue(u"sounds"_s) << PlenkModule::sounds;
    QTest::newRow("coffee") << QCborValue(u"coffee"_s) << PlenkModule::coffee;
    QTest::newRow("minesweeper") << QCborValue(u"minesweeper"_s) << PlenkModule::minesweeper;
    QTest::newRow("files is hidden") << QCborValue(u"files"_s) << PlenkModule::home;
    QTest::newRow("desks is hidden") << QCborValue(u"desks"_s) << PlenkModule::home;
    QTest::newRow("pocket is hidden") << QCborValue(u"pocket"_s) << PlenkModule::home;
    QTest::newRow("inbox is hidden") << QCborValue(u"inbox"_s) << PlenkModule::home;
    QTest::newRow("today is hidden") << QCborValue(u"today"_s) << PlenkModule::home;
    QTest::newRow("other letter case") << QCborValue(u"Coffee"_s) << PlenkModule::home;
    QTest::newRow("unknown") << QCborValue(u"garden"_s) << PlenkModule::home;
    QTest::newRow("not a string") << QCborValue(3) << PlenkModule::home;
    QTest::newRow("bytes") << QCborValue(QByteArray("coffee")) << PlenkModule::home;
}

void tst_StoreNavigation::restoresLastModule()
{
    QFETCH(QCborValue, stored);
    QFETCH(PlenkModule, expected);
    QHash<QString, QCborValue> settings;
    // An undefined value means the key is absent, so it is left out of the settings instead of
    // being stored as undefined.
    if (!stored.isUndefined())
        settings.insert(lastModuleKey, stored);
    StoreFixture fixture(settings);

    QCOMPARE(fixture.store->selection(), expected);
    // The restore neither rewrites the key nor plays a cue nor records a shelf context.
    QCOMPARE(fixture.defaults->value(lastModuleKey), stored);
    QCOMPARE(fixture.cues(), QStringList());
    QVERIFY(!fixture.store->shelfReturnContext());
}

void tst_StoreNavigation::select_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<PlenkModule>("target");
    QTest::addColumn<PlenkModule>("expected");
    QTest::addColumn<QStringList>("cues");
    // Going home plays the closing cue and going to another module the opening one. Choosing the
    // module already shown, or one that is refused, plays nothing.
    QTest::newRow("to home") << u"focus"_s << PlenkModule::home << PlenkModule::home << QStringList {u"panelClose"_s};
    QTest::newRow("to spaces") << u"home"_s << PlenkModule::spaces << PlenkModule::spaces
                               << QStringList {u"panelOpen"_s};
    QTest::newRow("to coffee") << u"shelf"_s << PlenkModule::coffee << PlenkModule::coffee
                               << QStringList {u"panelOpen"_s};
    QTest::newRow("already shown") << u"focus"_s << PlenkModule::focus << PlenkModule::focus << QStringList();
    QTest::newRow("today is refused") << u"focus"_s << PlenkModule::today << PlenkModule::focus << QStringList();
    QTest::newRow("files is refused") << u"home"_s << PlenkModule::files << PlenkModule::home << QStringList();
}

void tst_StoreNavigation::select()
{
    QFETCH(QString, from);
    QFETCH(PlenkModule, target);
    QFETCH(PlenkModule, expected);
    QFETCH(QStringList, cues);
    StoreFixture fixture(startingOn(from));
    // Created after the fixture, so the restore at launch is not counted.
    QSignalSpy changes(fixture.store.get(), &plenk::PlenkStore::selectionChanged);

    fixture.store->select(target);

    QCOMPARE(fixture.store->selection(), expected);
    QCOMPARE(fixture.cues(), cues);
    // In this table an empty cue list also means that the selection stayed put, so it decides the
    // signal count as well.
    QCOMPARE(changes.size(), cues.isEmpty() ? 0 : 1);
    // Only a real change is stored, and then as the raw value.
    QCOMPARE(fixture.defaults->stringValue(lastModuleKey), std::optional(rawValue(expected)));
}

// Leaving a module has to pass two gates: the hook of the active editor, then the saving of
// unsaved drafts. A refusal at either keeps the selection.
void tst_StoreNavigation::selectAsksTheLeaveHookAndExistingDrafts()
{
    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    bool allowLeaving = false;
    int hookCalls = 0;
    // Captures by reference, so changing allowLeaving later alters the answer of the hook already
    // installed.
    store.setProtectActiveDraft([&] {
        ++hookCalls;
        return allowLeaving;
    });

    store.select(PlenkModule::focus);
    QCOMPARE(store.selection(), PlenkModule::home);
    QCOMPARE(hookCalls, 1);
    QVERIFY(!fixture.defaults->contains(lastModuleKey));
    QCOMPARE(fixture.cues(), QStringList());
    // Navigation never builds the deferred services just to ask their drafts.
    QCOMPARE(fixture.deferredBuilds, 0);

    // An unsaved draft that cannot be written keeps the module.
    allowLeaving = true;
    // Calling deferred() here builds the services, so from now on there are drafts that a change
    // of module has to save first.
    store.deferred().drafts().setPocketDrafts({draft_fixtures::textDraft()});
    fixture.draftStorage->writeFailure = plenk::DraftError::storageFailure;
    store.select(PlenkModule::focus);
    QCOMPARE(store.selection(), PlenkModule::home);
    // The failed attempt counts as a write too, which is why the successful one below brings the
    // total to 2.
    QCOMPARE(fixture.draftStorage->writes, 1);

    fixture.draftStorage->writeFailure.reset();
    store.select(PlenkModule::focus);
    QCOMPARE(store.selection(), PlenkModule::focus);
    QCOMPARE(fixture.draftStorage->writes, 2);
    // Still the single build made by the deferred() call above; the later selections reuse it.
    QCOMPARE(fixture.deferredBuilds, 1);
}

// Most rows need an opened tile before the shelf has a position to return to. Coffee is the
// exception: coming back from it finds its tile even when it was chosen from the menu or restored
// at launch, whereas focus without a tile gives none.
void tst_StoreNavigation::shelfReturnPosition_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("steps"); // "tile:<id>" opens a shelf tile, "go:<module>" selects
    QTest::addColumn<std::optional<ShelfPosition>>("expected");
    using Position = std::optional<ShelfPosition>;
    QTest::newRow("game tile and back") << u"shelf"_s << QStringList {u"tile:solitaire"_s, u"go:shelf"_s}
                                        << Position(ShelfPosition::item(u"solitaire"_s));
    QTest::newRow("tool tile and back") << u"shelf"_s << QStringList {u"tile:focus"_s, u"go:shelf"_s}
                                        << Position(ShelfPosition::item(u"focus"_s));
    QTest::newRow("coffee from the go menu")
        << u"home"_s << QStringList {u"go:coffee"_s, u"go:shelf"_s} << Position(ShelfPosition::item(u"coffee"_s));
    QTest::newRow("coffee restored at launch")
        << u"coffee"_s << QStringList {u"go:shelf"_s} << Position(ShelfPosition::item(u"coffee"_s));
    // The detour through home drops the coffee tile, so the shelf opens without a position.
    QTest::newRow("tile, home, shelf") << u"shelf"_s << QStringList {u"tile:coffee"_s, u"go:home"_s, u"go:shelf"_s}
                                       << Position();
    QTest::newRow("focus without a tile") << u"focus"_s << QStringList {u"go:shelf"_s} << Position();
    // The position exists after the second step; the third, leaving the shelf, clears it.
    QTest::newRow("cleared by leaving the shelf")
        << u"shelf"_s << QStringList {u"tile:minesweeper"_s, u"go:shelf"_s, u"go:home"_s} << Position();
    // Selecting the shelf while already on it is not leaving it, so the position survives.
    QTest::newRow("kept on the shelf") << u"shelf"_s << QStringList {u"tile:utilities"_s, u"go:shelf"_s, u"go:shelf"_s}
                                       << Position(ShelfPosition::item(u"utilities"_s));
}

void tst_StoreNavigation::shelfReturnPosition()
{
    QFETCH(QString, from);
    QFETCH(QStringList, steps);
    QFETCH(std::optional<ShelfPosition>, expected);
    StoreFixture fixture(startingOn(from));
    plenk::PlenkStore &store = *fixture.store;

    for (const QString &step : steps) {
        // Everything after the first colon, so "tile:solitaire" gives "solitaire" and "go:shelf"
        // gives "shelf". A "go" step must name a known module, because the result of the lookup is
        // dereferenced unchecked.
        const QString argument = step.section(u':', 1);
        if (step.startsWith(u"tile:"))
            store.openShelfItem(argument);
        else
            store.select(*plenk::plenkModuleFromRawValue(argument));
    }

    QCOMPARE(store.shelfReturnPosition(), expected);
    // Arriving on the shelf uses up the context; only the position made from it may remain.
    if (store.selection() == PlenkModule::shelf)
        QVERIFY(!store.shelfReturnContext());
}

// Follows one tile through its whole cycle: opening it records the context, returning turns that
// into a position, and moving on clears it.
void tst_StoreNavigation::openShelfItemRecordsTheTile()
{
    StoreFixture fixture(startingOn(u"shelf"_s));
    plenk::PlenkStore &store = *fixture.store;

    store.openShelfItem(u"minesweeper"_s);
    QCOMPARE(store.selection(), PlenkModule::minesweeper);
    QCOMPARE(store.shelfReturnContext(),
        std::optional(ShelfReturnContext {u"minesweeper"_s, ShelfSection::games, PlenkModule::minesweeper}));
    QCOMPARE(fixture.cues(), QStringList {u"panelOpen"_s});
    QCOMPARE(fixture.defaults->stringValue(lastModuleKey), std::optional(u"minesweeper"_s));

    // One change when the return to the shelf sets the position, and a second when going to
    // settings clears it.
    QSignalSpy positionChanges(&store, &plenk::PlenkStore::shelfReturnPositionChanged);
    store.select(PlenkModule::shelf);
    QCOMPARE(positionChanges.size(), 1);
    store.select(PlenkModule::settings);
    QCOMPARE(positionChanges.size(), 2);
    QVERIFY(!store.shelfReturnPosition());

    // Going anywhere but the module the tile opened drops the tile.
    store.select(PlenkModule::shelf);
    store.openShelfItem(u"coffee"_s);
    QVERIFY(store.shelfReturnContext());
    store.select(PlenkModule::home);
    QVERIFY(!store.shelfReturnContext());
}

// A tile opens only while the shelf is showing and only by its exact id. The shelf cases cover a
// hidden module, an unknown id and a wrong capital; each leaves the selection, the context and the
// cues untouched.
void tst_StoreNavigation::openShelfItemIgnoresOtherScreensAndUnknownTiles()
{
    StoreFixture onHome;
    onHome.store->openShelfItem(u"solitaire"_s);
    QCOMPARE(onHome.store->selection(), PlenkModule::home);
    QVERIFY(!onHome.store->shelfReturnContext());

    StoreFixture onShelf(startingOn(u"shelf"_s));
    for (const QString &id : {u"files"_s, u"nothing"_s, u"Solitaire"_s})
        onShelf.store->openShelfItem(id);
    QCOMPARE(onShelf.store->selection(), PlenkModule::shelf);
    QVERIFY(!onShelf.store->shelfReturnContext());
    QCOMPARE(onShelf.cues(), QStringList());
}

// Until the welcome is completed, asking for a module brings the welcome back instead of
// navigating, even if its sheet was dismissed. The requested module is not opened then, and no cue
// plays.
void tst_StoreNavigation::openModuleWhileTheWelcomeIsDue()
{
    StoreFixture fixture({}, /*welcomeCompleted=*/false);
    plenk::PlenkStore &store = *fixture.store;
    QVERIFY(store.isShowingWelcome());
    store.setShowingWelcome(false); // the window dismissed the sheet

    store.openModule(PlenkModule::focus);
    QVERIFY(store.isShowingWelcome());
    QCOMPARE(store.selection(), PlenkModule::home);
    QCOMPARE(fixture.cues(), QStringList());

    store.completeWelcome(store.currentWelcomeDraft());
    // Starts the log afresh, so that the last check sees only the cue from the openModule calls
    // below.
    fixture.log.clear();
    // With no module named, the selection stays as it is; with the welcome done, the sheet stays
    // closed too.
    store.openModule(std::nullopt);
    QCOMPARE(store.selection(), PlenkModule::home);
    QVERIFY(!store.isShowingWelcome());
    store.openModule(PlenkModule::focus);
    QCOMPARE(store.selection(), PlenkModule::focus);
    QCOMPARE(fixture.cues(), QStringList {u"panelOpen"_s});
}

// Runs on a QCoreApplication, so nothing in these tests may create widgets or pixmaps.
QTEST_GUILESS_MAIN(tst_StoreNavigation)
#include "tst_storenavigation.moc"
