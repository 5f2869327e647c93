/*
 * Drives the shelf section the way a user would and checks tiles, message lines and sound cues
 * against a real store kept in temporary folders. A click leaves a panel request in the rig's
 * list, the test answers it with paths or with nothing, and the store then works on its own thread
 * of control until it is idle. Results are therefore read after a wait, while calls that finish at
 * once, such as removing and moving, are checked directly. The panel and the sound backend are
 * replaced by recorders, and a gate can stop the store in the middle of an inspection.
 */
#include "shelf/views/PersonalAppShelfSection.h"

#include "shelf/views/PersonalAppShelfTile.h"

#include "shelf/ShelfEntryFolders.h"
#include "shelf/views/FakeAppPicker.h"
#include "sound/RecordingSoundBackend.h"

#include "platform/UserDefaults.h"
#include "shelf/PersonalAppShelf.h"
#include "sound/SoundService.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/ThemedLabel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTest>

#include <QSemaphore>

#include <QCoro/QCoroTask>

#include <atomic>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Lets a test hold the store's worker inside its next inspection, so that the store stays busy
// for as long as the test needs; open otherwise.
struct Gate {
    // Atomic because the test sets it while the store's worker reads it. It is looked at on entry
    // to an inspection, so holding the gate does not stop one that has already passed.
    std::atomic<bool> holding = false;
    // Becomes true once an inspection has reached the gate and is never set back, so within one
    // rig it can be waited for on the first hold only.
    std::atomic<bool> inside = false;
    // Starts with no permits, so acquire blocks. A release that lands between the worker's look at
    // holding and its acquire is not lost: the permit waits there and the acquire returns at once.
    QSemaphore released;

    void hold() { holding = true; }
    // May be called twice, as happens when a test opens the gate and the rig's destructor does so
    // again. The exchange lets just the call that turns holding off add a permit; a spare permit
    // would make the next hold let an inspection straight through.
    void release()
    {
        if (holding.exchange(false))
            released.release();
    }
};

// The system's provider, with the gate in front of its inspections.
class GatedProvider final : public PersonalShelfProvider {
public:
    explicit GatedProvider(std::shared_ptr<Gate> gate)
        : m_gate(std::move(gate))
    {
    }
    // Apart from inspections, calls go straight to the system's provider, so access and bookmarks
    // behave as they do in the application.
    bool startAccess(const QString &path) override { return m_system.startAccess(path); }
    void stopAccess(const QString &path) override { m_system.stopAccess(path); }
    std::expected<QByteArray, PersonalShelfError> createBookmark(const QString &path) override
    {
        return m_system.createBookmark(path);
    }
    std::expected<PersonalShelfBookmarkResolution, PersonalShelfError> resolveBookmark(
        const QByteArray &bookmark, const QString &bundleIdentifier) override
    {
        return m_system.resolveBookmark(bookmark, bundleIdentifier);
    }
    std::expected<AppBundleInspection, PersonalShelfError> inspect(const QString &path) override
    {
        if (m_gate->holding) {
            // Set before blocking, so a test that sees it knows the inspection has started and has
            // not yet reached the system's check.
            m_gate->inside = true;
            m_gate->released.acquire();
        }
        return m_system.inspect(path);
    }

private:
    // Shared with the rig, because the provider belongs to the store and each reopened store gets
    // a new provider on the same gate.
    std::shared_ptr<Gate> m_gate;
    SystemPersonalShelfProvider m_system;
};

// The section over the real store in temporary XDG folders, with a panel the test answers and a
// sound service that logs its cues.
struct Rig {
    // The order of these members matters, since they are destroyed in reverse: the section goes
    // before the store it refers to, the store before the defaults, and the folders last, after
    // the database inside them is closed.
    ShelfEntryFolders folders;
    // On disk: an in-memory store reports every save as failed.
    std::unique_ptr<platform::UserDefaults> defaults
        = platform::UserDefaults::open(folders.base + u"/defaults.sqlite3");
    // Filled by the sound backend through a pointer, so it has to be declared before the sound
    // service and outlive it.
    QStringList calls;
    SoundService sound {*defaults, std::make_unique<RecordingSoundBackend>(&calls)};
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<PersonalAppShelf> shelf;
    // One record per panel asked for, oldest first. The fake picker keeps this list's address, so
    // it too must outlive the section.
    QList<FakeAppPicker::Shown> pickers;
    ui::Environment environment;
    std::unique_ptr<PersonalAppShelfSection> section;

    // The backend and the picker hold addresses of this rig's members, and a copy would leave them
    // writing into the original.
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;
    // Runs before the members are destroyed. A check that fails while the gate is held leaves the
    // test early, and the worker would otherwise still be blocked when the store is taken down.
    ~Rig() { gate->release(); }

    explicit Rig(const QList<PersonalShelfApp> &saved = {})
    {
        // The saved list must be written before reopen builds the store that loads it. With no
        // apps given the key stays unset, as on a first start.
        if (!saved.isEmpty())
            defaults->setValue(PersonalAppShelf::savedListKey, encodePersonalShelf(saved));
        reopen();
    }

    // A fresh store over the saved list, and a fresh section on it.
    void reopen()
    {
        // The section refers to the store, so it has to go first. Otherwise the assignment below
        // would destroy the old store under a living section.
        section.reset();
        shelf = std::make_unique<PersonalAppShelf>(*defaults, nullptr, std::make_unique<GatedProvider>(gate));
        section = std::make_unique<PersonalAppShelfSection>(*shelf, sound, std::make_unique<FakeAppPicker>(&pickers));
        environment.attachTo(section.get());
        section->resize(700, 1200);
    }

    // A valid desktop entry in the user's applications folder.
    QString entry(const QString &id, const QByteArray &name) const
    {
        // Writes the file and returns its path; the shelf knows nothing of it until the path goes
        // through a panel or addDirectly.
        return folders.write(folders.home + u'/' + id, ShelfEntryFolders::entry(name));
    }
    // Goes round the section, so no panel opens and no cue plays, and the tests' cue lists start
    // with their own clicks. It returns when the add is complete, so it must not be called while
    // the gate is held.
    void addDirectly(const QStringList &paths) const { QCoro::waitFor(shelf->add(paths)); }

    [[nodiscard]] QStringList cues() const
    {
        QStringList played;
        // Cuts the cue's name out of an entry and skips entries of other kinds. For
        // "play(toggle)", 12 characters long, it takes 12 - 6 = 6 characters from position 5,
        // which gives "toggle".
        for (const QString &call : calls) {
            if (call.startsWith(u"play("))
                played.append(call.mid(5, call.size() - 6));
        }
        return played;
    }
    template<typename T = QWidget> T *find(const QString &name) const
    {
        // Searches the whole tree, hidden widgets included. A missing name, or one on a widget of
        // another type, ends the test program here instead of handing a null pointer to the
        // caller.
        auto *widget = section->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    // Asks whether the widget would be visible if the section were, so most tests need not open a
    // window.
    [[nodiscard]] bool shows(const QString &name) const { return find(name)->isVisibleTo(section.get()); }
    // A message line's text and symbol, or nothing when it is hidden.
    [[nodiscard]] QStringList line(const QString &name) const
    {
        if (!shows(name))
            return {};
        // Position 0 is the text and 1 the symbol. Callers that want the symbol alone use
        // value(1), which gives an empty string for a hidden line, so the comparison fails
        // cleanly.
        return {find(name)->findChild<QLabel *>()->text(), find(name)->findChild<SymbolView *>()->symbol()};
    }
    [[nodiscard]] QLabel *limitNotice() const
    {
        // Recognised by its opening words. Hidden labels are found as well, so callers check
        // visibility separately.
        for (QLabel *label : section->findChildren<QLabel *>()) {
            if (label->text().startsWith(u"Your shelf has room for"))
                return label;
        }
        qFatal("no limit notice");
    }
    [[nodiscard]] QList<QAbstractButton *> tileControls() const
    {
        // Collected afresh on each call because the set changes: a healthy tile shows one button,
        // one that needs help shows three, and manage mode adds three more to either.
        QList<QAbstractButton *> controls;
        for (PersonalAppShelfTile *tile : section->tiles()) {
            for (QAbstractButton *button : tile->findChildren<QAbstractButton *>()) {
                if (button->isVisibleTo(section.get()))
                    controls.append(button);
            }
        }
        return controls;
    }
    // Keeps the event loop running, which the store needs to deliver its results. On a timeout the
    // macro normally returns from this helper alone; the test goes on with the failure recorded.
    void waitUntilIdle() const { QTRY_VERIFY(!shelf->isBusy()); }
};

QList<PersonalShelfApp> savedApps(int count)
{
    QList<PersonalShelfApp> apps;
    // Counts from 1 so that no id is the null one. For i = 1 this gives "App 1" with
    // "app1.desktop" under /gone, a path no test creates, so these apps serve for counting and
    // listing and not for opening.
    for (int i = 1; i <= count; ++i) {
        apps.append({QUuid(i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), u"App %1"_s.arg(i), u"app%1.desktop"_s.arg(i),
            u"/gone/app%1.desktop"_s.arg(i), "b"});
    }
    return apps;
}

void accessiblePress(QWidget *widget)
{
    // Takes the route an assistive tool takes. Neither interface is checked for null, so pass a
    // button or another widget that offers actions.
    QAccessible::queryAccessibleInterface(widget)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
}

QStringList tileNames(const PersonalAppShelfSection &section)
{
    // Read from the tiles and not from the store, so a comparison covers the order the user sees.
    QStringList names;
    for (PersonalAppShelfTile *tile : section.tiles())
        names.append(tile->state().app.name);
    return names;
}

} // namespace

// Each slot builds its own rig, except the last, which needs the folders alone. Nothing is carried
// from one test to the next.
class tst_PersonalAppShelfSection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyShelf();
    void addingAnEntry();
    void cancellingChangesNothing();
    void aDuplicatePlaysNothing();
    void locatingReconnects();
    void limitOf24();
    void messageLines();
    void busyOrAPanelDisablesEveryTileControl();
    void lastAppGoneEndsManageMode();
    void headerButtonsByEveryInput();
    void tileActionsReachTheStore();
    void refreshesWhenShownAndLeavesAGoneSectionAlone();
    void systemPanelSettings();
};

void tst_PersonalAppShelfSection::emptyShelf()
{
    Rig rig;
    QVERIFY(rig.shows(u"shelf.empty"_s));
    // The heading and both sentences are exposed as one accessible name on the container, so they
    // can be read out together.
    QCOMPARE(rig.find(u"shelf.empty"_s)->accessibleName(),
        u"A little shelf, ready for you. Add a few apps you love, then open them from here whenever you need them. "
        "You choose what belongs here."_s);
    QVERIFY(!rig.shows(u"shelf.manage"_s));
    QVERIFY(rig.find(u"shelf.addApps"_s)->isEnabled());
    QVERIFY(!rig.shows(u"shelf.manageExplanation"_s));
    QVERIFY(!rig.limitNotice()->isVisibleTo(rig.section.get()));
    QVERIFY(rig.line(u"shelf.status"_s).isEmpty());
    QVERIFY(rig.line(u"shelf.success"_s).isEmpty());
    QVERIFY(rig.section->tiles().isEmpty());
    QCOMPARE(rig.find(u"shelf.addApps"_s)->accessibleDescription(),
        u"Choose apps already on your computer to keep on this shelf."_s);
}

void tst_PersonalAppShelfSection::addingAnEntry()
{
    Rig rig;
    const QString path = rig.entry(u"org.example.Tool.desktop"_s, "Tool");
    auto *add = rig.find<QAbstractButton>(u"shelf.addApps"_s);
    add->click();
    add->click(); // a second click while the panel is up opens nothing
    QCOMPARE(rig.pickers.size(), 1);
    const PersonalAppPickerRequest &request = rig.pickers.first().request;
    // Compared as a whole, so a change to any part shows. The flag allows several files, and the
    // last value is the folder the panel starts in.
    QCOMPARE(request,
        (PersonalAppPickerRequest {u"Add apps to your shelf"_s, u"Choose the apps you would like to keep close."_s,
            u"Add apps"_s, true, rig.folders.home}));
    QVERIFY(rig.section->isShowingPicker());
    QVERIFY(!add->isEnabled());
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});

    rig.pickers.first().done(QStringList {path});
    // The panel's state ends as soon as it is answered, before the store has finished with the
    // paths.
    QVERIFY(!rig.section->isShowingPicker());
    // The store is already busy when done returns, so this wait cannot slip through before the
    // work starts. Tiles and the success cue are settled only after it.
    rig.waitUntilIdle();
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"success"_s}));
    QCOMPARE(rig.section->tiles().size(), 1);
    PersonalAppShelfTile *tile = rig.section->tiles().first();
    QCOMPARE(tile->plateText()->text(), u"OPEN"_s);
    // The name ends in the desktop entry's file name, which is how other tests and tools can
    // address one app's button.
    QCOMPARE(tile->launchButton()->objectName(), u"shelf.launch.org.example.Tool.desktop"_s);
    QVERIFY(tile->launchButton()->isEnabled());
    QVERIFY(tile->isVisibleTo(rig.section.get()));
    QVERIFY(!rig.shows(u"shelf.empty"_s));
    QVERIFY(rig.shows(u"shelf.manage"_s));
    // With no error to report, the good news takes the status line, and the separate success line
    // stays for mixed results.
    QCOMPARE(rig.line(u"shelf.status"_s), (QStringList {u"App added to your shelf."_s, u"checkmark.circle"_s}));
}

void tst_PersonalAppShelfSection::cancellingChangesNothing()
{
    Rig rig;
    rig.find<QAbstractButton>(u"shelf.addApps"_s)->click();
    // No value means the panel was cancelled, which is the case that plays panelClose. A confirmed
    // choice goes from panelOpen to the store's outcome without it.
    rig.pickers.first().done(std::nullopt);
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"panelClose"_s}));
    QVERIFY(!rig.section->isShowingPicker());
    QVERIFY(rig.find(u"shelf.addApps"_s)->isEnabled());
    QVERIFY(rig.shelf->apps().isEmpty());
    QVERIFY(rig.line(u"shelf.status"_s).isEmpty());
    // The panel can be opened again.
    rig.find<QAbstractButton>(u"shelf.addApps"_s)->click();
    QCOMPARE(rig.pickers.size(), 2);
}

void tst_PersonalAppShelfSection::aDuplicatePlaysNothing()
{
    Rig rig;
    const QString path = rig.entry(u"org.example.Tool.desktop"_s, "Tool");
    // Puts the app on the shelf silently, so the cues below come from the second attempt alone.
    rig.addDirectly({path});
    rig.find<QAbstractButton>(u"shelf.addApps"_s)->click();
    rig.pickers.first().done(QStringList {path});
    rig.waitUntilIdle();
    // Neither success nor panelClose: the panel was confirmed, but the store took nothing new.
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});
    QCOMPARE(rig.shelf->apps().size(), 1);
    QCOMPARE(rig.line(u"shelf.status"_s),
        (QStringList {u"This app is already on your shelf. Use Locate app if its location has changed."_s,
            u"exclamationmark.circle"_s}));
}

void tst_PersonalAppShelfSection::locatingReconnects()
{
    Rig rig;
    const QString path = rig.entry(u"org.example.Tool.desktop"_s, "Tool");
    rig.addDirectly({path});
    // The file had to exist for the add and has to be gone before the refresh, which is what turns
    // the tile into one that needs help.
    QVERIFY(QFile::remove(path));
    QCoro::waitFor(rig.shelf->refresh());
    PersonalAppShelfTile *tile = rig.section->tiles().first();
    QCOMPARE(tile->plateText()->text(), u"NEEDS A LITTLE HELP"_s);

    tile->locateButton()->click();
    QCOMPARE(rig.pickers.size(), 1);
    // The request names the app and allows a single file, since a locate replaces one path.
    QCOMPARE(rig.pickers.first().request,
        (PersonalAppPickerRequest {u"Locate Tool"_s, u"Choose Tool on your computer to reconnect it to your shelf."_s,
            u"Locate app"_s, false, rig.folders.home}));
    // The same file name and app name in another folder. That is accepted as the same app, while
    // the entry called Other is refused further down.
    const QString moved
        = rig.folders.write(rig.folders.system + u"/org.example.Tool.desktop"_s, ShelfEntryFolders::entry("Tool"));
    rig.pickers.first().done(QStringList {moved});
    rig.waitUntilIdle();
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"success"_s}));
    QCOMPARE(rig.shelf->apps().first().path, moved);
    QCOMPARE(rig.section->tiles().first(), tile); // the same tile, brought up to date
    QCOMPARE(tile->plateText()->text(), u"OPEN"_s);
    QCOMPARE(rig.line(u"shelf.status"_s), (QStringList {u"Tool reconnected."_s, u"checkmark.circle"_s}));

    // A refused locate (another app) plays nothing.
    const QString other = rig.entry(u"org.example.Other.desktop"_s, "Other");
    tile->locateButton()->setEnabled(true); // shown only for an app that needs help; the section decides
    // Passing an app asks for a locate instead of an add. It is called on the section because the
    // tile is ready again and no longer offers its own button.
    rig.section->presentPicker(rig.shelf->apps().first());
    // The first request has been answered already, so the newest one is used.
    rig.pickers.last().done(QStringList {other});
    rig.waitUntilIdle();
    QCOMPARE(rig.cues(), (QStringList {u"panelOpen"_s, u"success"_s, u"panelOpen"_s}));
    QCOMPARE(rig.line(u"shelf.status"_s).value(1), u"exclamationmark.circle"_s);
}

void tst_PersonalAppShelfSection::limitOf24()
{
    Rig rig(savedApps(24));
    auto *add = rig.find(u"shelf.addApps"_s);
    // The limit holds from the start for a loaded list, not just after an add.
    QVERIFY(!add->isEnabled());
    QVERIFY(rig.limitNotice()->isVisibleTo(rig.section.get()));
    QCOMPARE(rig.limitNotice()->text(), u"Your shelf has room for 24 apps. Remove one to make room for another."_s);

    rig.find<QAbstractButton>(u"shelf.manage"_s)->click();
    rig.section->tiles().last()->removeControl()->click();
    // Removing takes effect within the click, so no wait is needed.
    QCOMPARE(rig.shelf->apps().size(), 23);
    // Adding needs both room and manage mode to be off. At 23 apps there is room, so the notice
    // goes, but the button comes back only after the second click on manage.
    QVERIFY(!add->isEnabled()); // still managing
    QVERIFY(!rig.limitNotice()->isVisibleTo(rig.section.get()));
    rig.find<QAbstractButton>(u"shelf.manage"_s)->click();
    QVERIFY(add->isEnabled());
}

void tst_PersonalAppShelfSection::messageLines()
{
    Rig rig;
    const QString tool = rig.entry(u"org.example.Tool.desktop"_s, "Tool");
    // A valid entry in a folder the store does not accept, which gives a dependable refusal with
    // an error text.
    const QString outside = rig.folders.write(rig.folders.outside + u"/x.desktop"_s, ShelfEntryFolders::entry("X"));

    rig.section->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.section.get()));
    // Showing the section starts a refresh. It has to end here, or its outcome could mix with the
    // messages checked below.
    rig.waitUntilIdle();

    // Both: the action's line (success) above the error's (status).
    rig.addDirectly({tool, outside});
    // One add with two paths can succeed in part: the first app is kept although the second is
    // refused, and both outcomes are reported.
    QCOMPARE(rig.line(u"shelf.success"_s), (QStringList {u"App added to your shelf."_s, u"checkmark.circle"_s}));
    QCOMPARE(rig.line(u"shelf.status"_s), (QStringList {rig.shelf->errorMessage(), u"exclamationmark.circle"_s}));
    QVERIFY(!rig.shelf->errorMessage().isEmpty());
    // Positions mean something only after a layout, which is one reason the section is shown in
    // this test.
    QVERIFY(rig.find(u"shelf.success"_s)->y() < rig.find(u"shelf.status"_s)->y());

    // An error alone.
    rig.addDirectly({outside});
    // The earlier success text must not linger beside an outcome that has no success in it.
    QVERIFY(rig.line(u"shelf.success"_s).isEmpty());
    QCOMPARE(rig.line(u"shelf.status"_s).value(1), u"exclamationmark.circle"_s);

    // A message alone: once, as the status line.
    rig.shelf->remove(rig.shelf->apps().first().id);
    // The remove also clears the refusal that came before it, so one line is left and it carries
    // the checkmark.
    QVERIFY(rig.line(u"shelf.success"_s).isEmpty());
    QCOMPARE(rig.line(u"shelf.status"_s),
        (QStringList {u"Removed from your shelf. The app stays on your computer."_s, u"checkmark.circle"_s}));
}

void tst_PersonalAppShelfSection::busyOrAPanelDisablesEveryTileControl()
{
    Rig rig;
    const QString tool = rig.entry(u"org.example.Tool.desktop"_s, "Tool");
    const QString gone = rig.entry(u"org.example.Gone.desktop"_s, "Gone");
    rig.addDirectly({tool, gone});
    QFile::remove(gone);
    QCoro::waitFor(rig.shelf->refresh());
    // Both launch buttons, then locate and retry of the app that needs help (its launch is off).
    QCOMPARE(rig.tileControls().size(), 4);
    const auto enabledCount = [&rig] {
        return std::ranges::count_if(rig.tileControls(), [](QAbstractButton *b) { return b->isEnabled(); });
    };
    // The launch button of Tool, and locate and retry of Gone.
    QCOMPARE(enabledCount(), 3);

    rig.section->tiles().last()->locateButton()->click();
    QCOMPARE(rig.pickers.size(), 1);
    // One open panel blocks the whole shelf, the tiles it was not opened for included.
    QCOMPARE(enabledCount(), 0);
    rig.find<QAbstractButton>(u"shelf.manage"_s)->click(); // never disabled
    QVERIFY(rig.section->isManaging());
    // Manage mode adds earlier, later and remove to each of the two tiles: 4 + 2 x 3 = 10.
    QCOMPARE(rig.tileControls().size(), 4 + 6);
    QCOMPARE(enabledCount(), 0);
    rig.pickers.first().done(std::nullopt);
    QCOMPARE(enabledCount(), 4); // removes, the first's later and the last's earlier
    rig.find<QAbstractButton>(u"shelf.manage"_s)->click();

    // While the store works on a confirmed add, every control waits too.
    rig.gate->hold();
    rig.find<QAbstractButton>(u"shelf.addApps"_s)->click();
    // The gate is held by now, so the add started here stops at its inspection and the store stays
    // busy for the checks that follow.
    rig.pickers.last().done(QStringList {rig.entry(u"org.example.New.desktop"_s, "New")});
    QVERIFY(rig.shelf->isBusy());
    QCOMPARE(enabledCount(), 0);
    QVERIFY(!rig.find(u"shelf.addApps"_s)->isEnabled());
    // Actions asked for meanwhile do nothing and play nothing.
    const QStringList before = rig.cues();
    // Called on the section itself, because the disabled buttons would never pass these on. The
    // section has to refuse them by its own check of the store.
    rig.section->launch(rig.shelf->apps().first().id);
    rig.section->remove(rig.shelf->apps().first().id);
    rig.section->presentPicker(std::nullopt);
    QCOMPARE(rig.cues(), before);
    // Must come before the wait, which would otherwise run into its timeout.
    rig.gate->release();
    rig.waitUntilIdle();
    // Tool, Gone and New: the remove asked for while busy left no trace and was not carried out
    // later.
    QCOMPARE(rig.shelf->apps().size(), 3);
    // Launch for Tool and New, locate and retry for Gone. Of the five visible buttons, Gone's
    // launch stays off.
    QCOMPARE(enabledCount(), 4);
}

void tst_PersonalAppShelfSection::lastAppGoneEndsManageMode()
{
    Rig rig;
    rig.addDirectly({rig.entry(u"org.example.Tool.desktop"_s, "Tool")});
    rig.find<QAbstractButton>(u"shelf.manage"_s)->click();
    QVERIFY(rig.shows(u"shelf.manageExplanation"_s));
    QCOMPARE(rig.find(u"shelf.manage"_s)->accessibleName(), u"Done managing shelf"_s);
    QCOMPARE(rig.find<QAbstractButton>(u"shelf.manage"_s)->text(), u"Done"_s);
    QVERIFY(!rig.find(u"shelf.addApps"_s)->isEnabled());

    rig.section->tiles().first()->removeControl()->click();
    // The toggle belongs to the click on manage and the press to the remove. Leaving the mode
    // because the shelf became empty plays no second toggle.
    QCOMPARE(rig.cues(), (QStringList {u"toggle"_s, u"buttonPress"_s}));
    QVERIFY(!rig.section->isManaging());
    QVERIFY(rig.shows(u"shelf.empty"_s));
    QVERIFY(!rig.shows(u"shelf.manage"_s));
    QVERIFY(rig.find(u"shelf.addApps"_s)->isEnabled());

    rig.addDirectly({rig.entry(u"org.example.Other.desktop"_s, "Other")});
    // The mode was really ended and not just hidden with its button, so a new app does not bring
    // it back.
    QVERIFY(!rig.section->isManaging());
    QVERIFY(!rig.shows(u"shelf.manageExplanation"_s));
    QCOMPARE(rig.find(u"shelf.manage"_s)->accessibleName(), u"Manage shelf"_s);
}

void tst_PersonalAppShelfSection::headerButtonsByEveryInput()
{
    Rig rig;
    rig.addDirectly({rig.entry(u"org.example.Tool.desktop"_s, "Tool")});
    rig.section->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.section.get()));
    rig.waitUntilIdle();
    // Starts the count of cues here, whatever was logged during the set-up.
    rig.calls.clear();
    auto *manage = rig.find<QAbstractButton>(u"shelf.manage"_s);
    manage->setFocus(Qt::TabFocusReason);
    QTest::keyClick(manage, Qt::Key_Space);
    QVERIFY(rig.section->isManaging());
    // Space works on Qt's buttons by default, but Return is not a key they can be relied on to
    // answer, so it is tried separately.
    QTest::keyClick(manage, Qt::Key_Return);
    QVERIFY(!rig.section->isManaging());
    accessiblePress(manage);
    QTRY_VERIFY(rig.section->isManaging()); // Qt's buttons click a moment after an assistive press
    // Three presses by three routes give one cue each; the fourth press comes after this count.
    QCOMPARE(rig.cues(), QStringList(3, u"toggle"_s));
    accessiblePress(manage);
    // Adding is off in manage mode, so the delayed click has to land before the add button can be
    // used.
    QTRY_VERIFY(!rig.section->isManaging());

    auto *add = rig.find<QAbstractButton>(u"shelf.addApps"_s);
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Return);
    QCOMPARE(rig.pickers.size(), 1);
    // The panel is given the section's window to belong to.
    QCOMPARE(rig.pickers.first().window, rig.section.get());
    // An open panel would make the next press do nothing, so this one is cancelled first.
    rig.pickers.first().done(std::nullopt);
    accessiblePress(add);
    QTRY_COMPARE(rig.pickers.size(), 2);
}

void tst_PersonalAppShelfSection::tileActionsReachTheStore()
{
    Rig rig;
    rig.addDirectly({rig.entry(u"org.example.Tool.desktop"_s, "Tool"), rig.entry(u"org.example.Two.desktop"_s, "Two")});
    rig.section->tiles().first()->launchButton()->click();
    // Checked before waiting: the press is heard at once, while the opening itself is reported
    // later by the message.
    QCOMPARE(rig.cues(), QStringList {u"buttonPress"_s});
    rig.waitUntilIdle();
    QCOMPARE(rig.shelf->lastActionMessage(), u"Opened Tool."_s);

    rig.find<QAbstractButton>(u"shelf.manage"_s)->click();
    rig.section->tiles().first()->moveLaterControl()->click();
    // The tile list follows the shelf's order, so first() now means Two and last() means Tool.
    QCOMPARE(tileNames(*rig.section), (QStringList {u"Two"_s, u"Tool"_s}));
    // Whether a tile can move is worked out again after each move: Two, now in front, has nothing
    // before it.
    QVERIFY(!rig.section->tiles().first()->moveEarlierControl()->isEnabled());
    QVERIFY(rig.section->tiles().last()->moveEarlierControl()->isEnabled());
    rig.section->tiles().last()->moveEarlierControl()->click();
    QCOMPARE(tileNames(*rig.section), (QStringList {u"Tool"_s, u"Two"_s}));
    // One cue for each action, in order: launch, manage, later, earlier.
    QCOMPARE(rig.cues(), (QStringList {u"buttonPress"_s, u"toggle"_s, u"buttonPress"_s, u"buttonPress"_s}));
    // Removing takes it off at once, without a question.
    rig.section->tiles().last()->removeControl()->click();
    QCOMPARE(tileNames(*rig.section), QStringList {u"Tool"_s});
}

void tst_PersonalAppShelfSection::refreshesWhenShownAndLeavesAGoneSectionAlone()
{
    Rig rig;
    rig.addDirectly({rig.entry(u"org.example.Tool.desktop"_s, "Tool")});
    // Copied before reopen destroys this store. The ids are saved with the list, so they still
    // find the app in the new one.
    const QList<PersonalShelfApp> list = rig.shelf->apps();
    rig.reopen(); // saved, not yet checked
    PersonalAppShelfTile *tile = rig.section->tiles().first();
    QCOMPARE(tile->launchButton()->accessibleValue(), u"Not yet checked"_s);
    rig.section->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.section.get()));
    // Being shown is what sets off the check, and its result arrives later through the event loop.
    QTRY_COMPARE(tile->launchButton()->accessibleValue(), u"Ready to open"_s);
    // The same check brings the icon, first into the store and from there onto the tile's plate.
    QVERIFY(!rig.shelf->icon(list.first().id).isNull());
    QVERIFY(tile->iconPlate()->showsIcon());

    // The section goes while its add runs: the store finishes, nothing plays.
    rig.gate->hold();
    rig.find<QAbstractButton>(u"shelf.addApps"_s)->click();
    rig.pickers.first().done(QStringList {rig.entry(u"org.example.Two.desktop"_s, "Two")});
    // Makes sure the add is inside its inspection before the section is destroyed; otherwise the
    // section might go before the worker had started.
    QTRY_VERIFY(rig.gate->inside);
    // From here on the rig's helpers that look into the section must not be used; only the store
    // and the cues are left to check.
    rig.section.reset();
    rig.gate->release();
    rig.waitUntilIdle();
    QCOMPARE(rig.shelf->apps().size(), 2);
    // The one cue is from opening the panel. Success is the section's to play, and the section is
    // gone although the add went through.
    QCOMPARE(rig.cues(), QStringList {u"panelOpen"_s});
}

void tst_PersonalAppShelfSection::systemPanelSettings()
{
    ShelfEntryFolders folders;
    QCOMPARE(personalAppPickerStartFolder(), folders.home);
    const PersonalAppPickerRequest request {u"Locate Tool"_s,
        u"Choose Tool on your computer to reconnect it to your shelf."_s, u"Locate app"_s, false, folders.home};
    QWidget window;
    // Owned here although it has a parent. Being declared after the window, it is destroyed first
    // and leaves the parent's list of children; the other way round it would be deleted twice.
    std::unique_ptr<QFileDialog> dialog(makePersonalAppPickerDialog(&window, request));
    QCOMPARE(dialog->parentWidget(), &window);
    // A dialog with a parent blocks that window alone; without one, as further down, it blocks the
    // whole application.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->windowTitle(), u"Locate Tool"_s);
    QCOMPARE(dialog->labelText(QFileDialog::Accept), u"Locate app"_s);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // Qt's own dialog is a widget tree that can hold the message label looked up below, which a
    // native panel could not.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // A chosen entry that is a symbolic link comes back under its own path and not under the path
    // of its target.
    QVERIFY(dialog->testOption(QFileDialog::DontResolveSymlinks));
    QVERIFY(dialog->testOption(QFileDialog::ReadOnly));
    QCOMPARE(dialog->nameFilters(), QStringList {u"Applications (*.desktop)"_s});
    // Links in the temporary folder's path are resolved before comparing, so two spellings of the
    // same place do not fail the test.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), folders.home);
    QCOMPARE(dialog->findChild<QLabel *>(u"shelf.picker.message"_s)->text(), request.message);

    // Just the flag differs from the first request, so the change of file mode can come from
    // nothing else.
    PersonalAppPickerRequest adding = request;
    adding.allowsMultiple = true;
    std::unique_ptr<QFileDialog> several(makePersonalAppPickerDialog(nullptr, adding));
    QCOMPARE(several->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(several->windowModality(), Qt::ApplicationModal);

    // Without the user's own applications folder, the system's.
    QVERIFY(QDir(folders.home).removeRecursively());
    // Kept to the end because the dialogs above start in the folder that has just been removed.
    QCOMPARE(personalAppPickerStartFolder(), u"/usr/share/applications"_s);
}

// Supplies main with the application object that widgets need. The class is defined in this source
// file, so its generated meta-object code has to be included after it.
QTEST_MAIN(tst_PersonalAppShelfSection)
#include "tst_personalappshelfsection.moc"
