/*
 * Tests Home as a whole: the focus strip, the cards, the chooser opened from it, the quick note,
 * the app shelf and the buttons that lead to other modules. Each test builds a Home, which puts a
 * real HomeModule over the fixture's store and a shelf with a fake provider and launcher. Tests
 * then act either on the widgets or on the session, layout and preferences behind them, and look
 * at the other side. Time moves only when a test advances the fixture's clock, while shelf checks
 * finish later and are waited for with the QTRY macros.
 */
#include "home/DashboardLayout.h"
#include "home/views/HomeModule.h"

#include "HomeInputs.h"
#include "focus/views/FocusViewsFixture.h"

#include "focus/FocusPreferences.h"
#include "home/views/DashboardCustomizationView.h"
#include "shelf/PersonalAppShelf.h"
#include "space/views/SpaceAccessibility.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"
#include "ui/views/SymbolView.h"
#include "utilities/health/SystemHealthService.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include <atomic>

using namespace plenk;
using namespace focus_views;
using namespace Qt::StringLiterals;

namespace {

// `offer` is a saved session still waiting for a decision; the session's own phase is idle then.
enum class State { idle, running, paused, completed, offer };

// Brings the session into a state through its own methods and the fixture's clock, so a Home that
// already exists has to follow the changes as they happen.
void enter(StoreFixture &fixture, State state)
{
    FocusSession &session = *fixture.focus;
    switch (state) {
    case State::idle:
        break;
    case State::running:
        session.start();
        break;
    case State::paused:
        session.start();
        // Half of the 1500 seconds of a session, which followsTheSession expects as a progress of
        // 500 per thousand.
        fixture.clock.continuous += 750.0;
        session.pause();
        break;
    case State::completed:
        session.start();
        // The whole duration. Moving the clock only changes a number, so tickNow() is needed for
        // the session to notice that its time is up.
        fixture.clock.continuous += 1500.0;
        session.tickNow();
        break;
    case State::offer:
        restoreFrom(fixture, snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 600.0));
        break;
    }
}

// Entries are plain paths; anything under "gone" is missing. Resolves are counted: one per app checked.
struct ShelfLog {
    // Atomic, so the count stays right even if the shelf resolves its bookmarks on another thread.
    std::atomic<int> resolves = 0;
    QStringList opened;
};

// Works without touching the disk: a bookmark is just the path in UTF-8, so resolving it means
// decoding it again.
class FakeProvider final : public PersonalShelfProvider {
public:
    explicit FakeProvider(ShelfLog *log)
        : m_log(log)
    {
    }
    bool startAccess(const QString &) override { return true; }
    void stopAccess(const QString &) override { }
    std::expected<QByteArray, PersonalShelfError> createBookmark(const QString &path) override { return path.toUtf8(); }
    std::expected<PersonalShelfBookmarkResolution, PersonalShelfError> resolveBookmark(
        const QByteArray &bookmark, const QString &) override
    {
        ++m_log->resolves;
        return PersonalShelfBookmarkResolution {QString::fromUtf8(bookmark), false};
    }
    std::expected<AppBundleInspection, PersonalShelfError> inspect(const QString &path) override
    {
        // The failure comes from inspect() and not from resolveBookmark(), so a missing app is
        // still counted as one resolve. missingAppOpensTheShelf relies on that when it waits for
        // 2.
        if (path.contains(u"gone"))
            return std::unexpected(PersonalShelfError::missing);
        // The last part of the path serves as the app's name and identifier: "/apps/two" gives
        // "two".
        const QString name = path.section(u'/', -1);
        return AppBundleInspection {name, name, path, {}};
    }

private:
    ShelfLog *m_log;
};

// Records the path and returns a future that is already finished, so no real app is started.
class FakeLauncher final : public PersonalShelfLaunching {
public:
    explicit FakeLauncher(ShelfLog *log)
        : m_log(log)
    {
    }
    QFuture<bool> open(const QString &path) override
    {
        m_log->opened.append(path);
        return QtFuture::makeReadyFuture(true);
    }

private:
    ShelfLog *m_log;
};

// Makes saved entries whose bookmark has the same form as the one FakeProvider creates: "one" gets
// the path "/apps/one" and those bytes as its bookmark.
QList<PersonalShelfApp> apps(const QStringList &names)
{
    QList<PersonalShelfApp> list;
    int n = 0;
    for (const QString &name : names) {
        // Counted up before use, so the first ID is built from 1: each entry gets its own ID, and
        // none is the null one.
        ++n;
        const QString path = u"/apps/"_s + name;
        list.append(PersonalShelfApp {QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), name, name, path, path.toUtf8()});
    }
    return list;
}

// Home over the fixture's store, with a shelf of the given apps over the fakes.
struct Home {
    // The members are destroyed from the bottom up, so the window goes first and takes the module
    // with it. The shelf, the log its fakes point to and the store must outlive it, so they are
    // declared above.
    StoreFixture fixture;
    ShelfLog shelfLog;
    std::unique_ptr<PersonalAppShelf> shelf;
    QWidget window;
    ui::Environment environment;
    HomeModule *module = nullptr;

    explicit Home(const QStringList &shelfApps = {}, const std::function<void(StoreFixture &)> &before = {})
    {
        if (before)
            before(fixture);
        // The saved list has to be in the defaults before the shelf is built over them, so that
        // the shelf starts with these apps.
        if (!shelfApps.isEmpty())
            fixture.defaults->setValue(PersonalAppShelf::savedListKey, encodePersonalShelf(apps(shelfApps)));
        shelf = std::make_unique<PersonalAppShelf>(
            *fixture.defaults, std::make_unique<FakeLauncher>(&shelfLog), std::make_unique<FakeProvider>(&shelfLog));
        environment.attachTo(&window);
        PlenkStore &store = *fixture.store;
        // Owned by the window, so the raw pointer is never deleted here. The shelf passed in is
        // the one over the fakes, not the store's own, and navigation goes to the store so that
        // tests can read the target from selection().
        module = new HomeModule({.focus = store.focus(),
                                    .focusPreferences = store.focusPreferences(),
                                    .sound = store.sound(),
                                    .dashboard = store.dashboard(),
                                    .health = store.healthService(),
                                    .shelf = *shelf,
                                    .livingSpace = store.livingSpace(),
                                    .navigate = [&store](PlenkModule target) { store.select(target); }},
            store.selectedSpace(), LivingSceneTiming(), &window);
        window.resize(900, 1400);
        // Forgets what was logged while everything was being built, so cues() starts empty in each
        // test.
        fixture.log.mutableEntries().clear();
    }
    // Ends the program when the widget is missing, so callers can use the result at once.
    template<typename T = QWidget> T *get(const QString &name) const
    {
        T *widget = module->findChild<T *>(name);
        if (!widget)
            qFatal("missing %s", qPrintable(name));
        return widget;
    }
    [[nodiscard]] bool shows(const QString &name) const { return focus_views::shows(*module, name); }
    [[nodiscard]] QString text(const QString &name) const { return get<QLabel>(name)->text(); }
    // The button's object name switches between start and pause with the session, so both are
    // searched for. Anything other than exactly one match gives null.
    [[nodiscard]] RetroButton *action() const
    {
        const auto buttons
            = module->findChildren<RetroButton *>(QRegularExpression(u"^home\\.focus\\.(start|pause)$"_s));
        return buttons.size() == 1 ? buttons.first() : nullptr;
    }
    // The cards on Home, in order.
    [[nodiscard]] QStringList cards() const
    {
        QStringList names;
        QWidget *grid = get(u"home.cards"_s);
        // Visibility is asked relative to the module, so this also works in tests that never show
        // the window. A hidden grid counts as no cards.
        if (!grid->isVisibleTo(module))
            return names;
        for (int i = 0; i < grid->layout()->count(); ++i)
            names.append(grid->layout()->itemAt(i)->widget()->objectName().section(u'.', -1));
        return names;
    }
    [[nodiscard]] QList<QAbstractButton *> appRows() const
    {
        // The "app." part keeps out the shelf card's other buttons, such as home.shelf.open and
        // home.shelf.system.
        return module->findChildren<QAbstractButton *>(QRegularExpression(u"^home\\.shelf\\.app\\."_s));
    }
};

} // namespace

Q_DECLARE_METATYPE(State)

class tst_HomeModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }
    void freshLaunch();
    void followsTheSession_data();
    void followsTheSession();
    void actionRunsTheSession_data() { addInputRows(); }
    void actionRunsTheSession();
    void pendingDecisionOpensFocus();
    void disabledWhileQuitting();
    void focusCardIntention();
    void openSpaceWhenEveryCardIsOff();
    void chooserCues_data();
    void chooserCues();
    void chooserEditsReachTheLayout();
    void quickNoteStoresExactlyTheText();
    void shelfShowsThreeAndChecksAll();
    void missingAppOpensTheShelf();
    void emptyShelfLeadsToModules();
    void navigationButtons_data();
    void navigationButtons();
    void stripFollowsTheWidth();
};

void tst_HomeModule::freshLaunch()
{
    Home home;
    QCOMPARE(home.text(u"home.heading"_s), u"A little room to think."_s);
    QCOMPARE(home.text(u"home.focus.summary.clock"_s), u"25:00"_s);
    QCOMPARE(home.text(u"home.focus.summary.status"_s), u"Ready when you are."_s);
    QCOMPARE(home.action()->objectName(), u"home.focus.start"_s);
    QCOMPARE(home.action()->text(), u"Start"_s);
    QCOMPARE(home.action()->accessibleName(), u"Start focus"_s);
    QVERIFY(home.action()->isEnabled());
    QWidget *summary = home.get(u"home.focus.summary"_s);
    QCOMPARE(summary->accessibleName(), u"Focus session"_s);
    // An assistive tool reads the status and the time as one value, in which the clock text is
    // followed by "remaining".
    QCOMPARE(accessibleValue(summary), home.fixture.focus->statusTitle() + u", 25:00 remaining"_s);
    QCOMPARE(home.text(u"home.space.title"_s), title(home.fixture.store->selectedSpace()));
    QCOMPARE(home.get(u"home.spaces"_s)->accessibleName(), u"Explore spaces"_s);

    QCOMPARE(home.cards(), (QStringList {u"focus"_s, u"sounds"_s, u"health"_s}));
    QVERIFY(!home.shows(u"home.openSpace"_s));
    QVERIFY(home.shows(u"home.widget.health"_s));
    // The Focus card's invitation, and no progress while idle.
    QVERIFY(!home.shows(u"home.focus.clock"_s));
    QVERIFY(!home.shows(u"home.focus.progress"_s));
    QVERIFY(home.shows(u"home.focus.noIntention"_s));
    QCOMPARE(home.text(u"home.focus.status"_s), u"Ready when you are."_s);
    // Showing Home writes no layout.
    home.window.show();
    // The default layout stays unsaved until something is changed, so merely looking at Home must
    // leave this key absent.
    QVERIFY(!home.fixture.defaults->contains(DashboardLayout::layoutKey));
    QVERIFY(home.fixture.cues().isEmpty());
}

void tst_HomeModule::followsTheSession_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<int>("progress"); // per thousand; -1: hidden

    // The clock does not move after the start, so the progress is exactly 0.
    QTest::newRow("running") << State::running << u"A little room to focus."_s << u"Focus in progress."_s << u"Pause"_s
                             << u"Pause focus"_s << u"home.focus.pause"_s << 0;
    QTest::newRow("paused halfway") << State::paused << u"Take your time."_s << u"Paused. Take your time."_s
                                    << u"Resume"_s << u"Resume focus"_s << u"home.focus.start"_s << 500;
    QTest::newRow("completed") << State::completed << u"A little time, well spent."_s << u"Session complete."_s
                               << u"Start again"_s << u"Start focus again"_s << u"home.focus.start"_s << 1000;
    // The session is idle while the offer waits, so the card shows neither clock nor progress, but
    // the button already asks for a review.
    QTest::newRow("saved session waiting")
        << State::offer << u"A little room to think."_s << u"Your saved session is waiting."_s << u"Review"_s
        << u"Review saved Focus session"_s << u"home.focus.start"_s << -1;
}

void tst_HomeModule::followsTheSession()
{
    QFETCH(State, state);
    QFETCH(QString, status);
    QFETCH(int, progress);
    Home home;
    // Entered after Home was built, so the test covers updates and not just the first fill of the
    // labels.
    enter(home.fixture, state);
    QTEST(home.text(u"home.heading"_s), "heading");
    // The strip and the Focus card each have a status label, and both must say the same.
    QCOMPARE(home.text(u"home.focus.summary.status"_s), status);
    QCOMPARE(home.text(u"home.focus.status"_s), status);
    QTEST(home.action()->text(), "action");
    QTEST(home.action()->accessibleName(), "label");
    QTEST(home.action()->objectName(), "identifier");
    const QString clock = home.fixture.focus->clockText();
    QCOMPARE(home.text(u"home.focus.summary.clock"_s), clock);
    QCOMPARE(accessibleValue(home.get(u"home.focus.summary"_s)),
        home.fixture.focus->statusTitle() + u", "_s + clock + u" remaining"_s);
    if (state == State::completed)
        QCOMPARE(clock, u"00:00"_s);
    // The card shows the clock whenever the phase is not idle.
    QCOMPARE(home.shows(u"home.focus.clock"_s), state != State::offer);
    QCOMPARE(home.shows(u"home.focus.progress"_s), progress >= 0);
    if (progress >= 0)
        QCOMPARE(home.get<QProgressBar>(u"home.focus.progress"_s)->value(), progress);
}

void tst_HomeModule::actionRunsTheSession()
{
    QFETCH(Input, input);
    Home home;
    FocusSession &session = *home.fixture.focus;
    // action() is looked up again for each press, since the object name it searches for changes
    // with the phase.
    use(home.action(), input);
    QCOMPARE(session.phase(), FocusSession::Phase::running);
    QCOMPARE(home.action()->objectName(), u"home.focus.pause"_s);

    // One minute is well short of the 1500 seconds, so the next press pauses a session that is
    // still running.
    home.fixture.clock.continuous += 60;
    use(home.action(), input);
    QCOMPARE(session.phase(), FocusSession::Phase::paused);
    QCOMPARE(home.text(u"home.heading"_s), u"Take your time."_s);
    QCOMPARE(home.action()->text(), u"Resume"_s);

    use(home.action(), input);
    QCOMPARE(session.phase(), FocusSession::Phase::running);

    // "Start again" begins a new run of the full duration.
    home.fixture.clock.continuous += 1500;
    session.tickNow();
    QCOMPARE(session.phase(), FocusSession::Phase::completed);
    use(home.action(), input);
    QCOMPARE(session.phase(), FocusSession::Phase::running);
    // An exact comparison works because the clock has not moved since the restart.
    QCOMPARE(session.remaining(), 1500.0);
    // None of these presses may lead away from Home.
    QCOMPARE(home.fixture.store->selection(), PlenkModule::home);
}

void tst_HomeModule::pendingDecisionOpensFocus()
{
    Home home;
    enter(home.fixture, State::offer);
    // With an offer waiting, the button must not start a session over it: the phase stays idle and
    // the user is taken to Focus, where the decision is made.
    home.action()->click();
    QCOMPARE(home.fixture.focus->phase(), FocusSession::Phase::idle);
    QCOMPARE(home.fixture.store->selection(), PlenkModule::focus);
    QCOMPARE(home.fixture.cues(), QStringList {u"panelOpen"_s});
}

void tst_HomeModule::disabledWhileQuitting()
{
    Home home;
    focus_fakes::Gate gate;
    // The gate's step keeps the quit preparation pending until release(), which gives the test
    // time to look at the buttons in between.
    auto quitting = home.fixture.focus->prepareToQuit(gate.step());
    QVERIFY(home.fixture.focus->isPreparingToQuit());
    QVERIFY(!home.action()->isEnabled());
    // Only the session's button is held back; the chooser can still be opened.
    QVERIFY(home.get(u"home.customize"_s)->isEnabled());
    // Once the step has answered with false, the button has to come back to life.
    gate.release(false);
    QVERIFY(home.action()->isEnabled());
}

void tst_HomeModule::focusCardIntention()
{
    Home home;
    FocusPreferences &preferences = home.fixture.store->focusPreferences();
    // Text made only of white space counts as no intention, while real text further down is shown
    // with its outer spaces kept.
    preferences.setIntention(u"  \n\t "_s);
    QVERIFY(home.shows(u"home.focus.noIntention"_s));
    QVERIFY(!home.shows(u"home.focus.intention"_s));
    QCOMPARE(home.text(u"home.focus.noIntention"_s), u"Add an intention in Focus."_s);
    preferences.setIntention(u"  write the letter "_s);
    QVERIFY(home.shows(u"home.focus.intention"_s));
    QVERIFY(!home.shows(u"home.focus.noIntention"_s));
    QCOMPARE(home.text(u"home.focus.intention"_s), u"  write the letter "_s);
}

void tst_HomeModule::openSpaceWhenEveryCardIsOff()
{
    Home home;
    DashboardLayout &layout = home.fixture.store->dashboard();
    // Kept only to compare addresses later. The card is switched off below, so this pointer must
    // not be followed after that.
    QWidget *sounds = home.module->card(DashboardWidget::sounds);
    // These three are the cards that are on by default, so switching them off leaves Home empty.
    for (DashboardWidget widget : {DashboardWidget::focus, DashboardWidget::sounds, DashboardWidget::health})
        layout.setEnabled(widget, false);
    QVERIFY(home.cards().isEmpty());
    QVERIFY(home.shows(u"home.openSpace"_s));
    const auto labels = home.get(u"home.openSpace"_s)->findChildren<QLabel *>();
    // The hint has no object name to look for, so it is searched for by text among the labels.
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](QLabel *label) {
        return label->text() == u"Choose a few cards with Customize, or leave this space open."_s;
    }));

    // Today switched on is still no card.
    layout.setEnabled(DashboardWidget::today, true);
    QVERIFY(home.cards().isEmpty());

    layout.setEnabled(DashboardWidget::note, true);
    QCOMPARE(home.cards(), QStringList {u"note"_s});
    QVERIFY(!home.shows(u"home.openSpace"_s));
    QVERIFY(sounds != home.module->card(DashboardWidget::sounds));

    // Reordering keeps the cards and follows the layout.
    layout.setEnabled(DashboardWidget::shelf, true);
    // Switching on note and then shelf gives that order, and moving shelf up one place swaps them.
    // The note card must stay the same widget, so that its editor is not replaced by a mere
    // reordering.
    QWidget *note = home.module->card(DashboardWidget::note);
    layout.move(DashboardWidget::shelf, -1);
    QCOMPARE(home.cards(), (QStringList {u"shelf"_s, u"note"_s}));
    QCOMPARE(home.module->card(DashboardWidget::note), note);
}

void tst_HomeModule::chooserCues_data()
{
    QTest::addColumn<int>("key"); // 0: the Done button
    QTest::newRow("done") << 0;
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("return") << int(Qt::Key_Return);
}

void tst_HomeModule::chooserCues()
{
    QFETCH(int, key);
    Home home;
    home.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home.window));
    // The cue expected below must come once, from the opening, and not a second time from the
    // button press.
    use(home.get<QAbstractButton>(u"home.customize"_s), Input::click);
    QVERIFY(home.module->isCustomizing());
    DashboardCustomizationView *chooser = home.module->chooser();
    // The parent is the whole window and not the module inside it.
    QCOMPARE(chooser->parentWidget(), &home.window);
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    QCOMPARE(home.fixture.cues(), QStringList {u"panelOpen"_s});

    // Each way of closing must give the same single panelClose, so the cue can't depend on the
    // Done button.
    if (key == 0)
        chooser->findChild<QAbstractButton *>(u"dashboard.done"_s)->click();
    else
        QTest::keyClick(chooser, Qt::Key(key));
    QVERIFY(!home.module->isCustomizing());
    QCOMPARE(home.fixture.cues(), (QStringList {u"panelOpen"_s, u"panelClose"_s}));

    // Open again by keyboard: one more pair.
    QTest::keyClick(home.get(u"home.customize"_s), Qt::Key_Space);
    QVERIFY(home.module->isCustomizing());
    // Closing it from code counts as well and plays the same cue.
    home.module->chooser()->reject();
    QCOMPARE(home.fixture.cues(), (QStringList {u"panelOpen"_s, u"panelClose"_s, u"panelOpen"_s, u"panelClose"_s}));
}

void tst_HomeModule::chooserEditsReachTheLayout()
{
    Home home;
    home.window.show();
    home.module->customize();
    DashboardCustomizationView *chooser = home.module->chooser();
    // Drops what opening the chooser logged, so the list below holds only the cues of the two
    // edits.
    home.fixture.log.mutableEntries().clear();

    // Note joins at the end of the three default cards; the move that follows puts it before
    // health.
    use(chooser->findChild<QCheckBox *>(u"dashboard.toggle.note"_s), Input::accessibility);
    QCOMPARE(home.cards(), (QStringList {u"focus"_s, u"sounds"_s, u"health"_s, u"note"_s}));
    use(chooser->findChild<QAbstractButton *>(u"dashboard.up.note"_s), Input::accessibility);
    QCOMPARE(home.cards(), (QStringList {u"focus"_s, u"sounds"_s, u"note"_s, u"health"_s}));
    QCOMPARE(home.fixture.cues(), (QStringList {u"toggle"_s, u"buttonPress"_s}));
    // Four cards are on now: focus, sounds, health and note.
    QCOMPARE(home.fixture.defaults->value(DashboardLayout::layoutKey).toMap().value(u"enabled"_s).toArray().size(), 4);
}

void tst_HomeModule::quickNoteStoresExactlyTheText()
{
    Home home;
    DashboardLayout &layout = home.fixture.store->dashboard();
    layout.setEnabled(DashboardWidget::note, true);
    auto *editor = home.get<QPlainTextEdit>(u"dashboard.note"_s);
    QCOMPARE(editor->accessibleName(), u"Quick note"_s);
    QCOMPARE(editor->parentWidget()->height(), 100);
    QVERIFY(editor->toPlainText().isEmpty());

    home.window.show();
    editor->setFocus();
    QTest::keyClicks(editor, u" hi"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, u"there "_s);
    // The leading space, the line break and the trailing space are all kept, both in the defaults
    // and in the layout.
    QCOMPARE(home.fixture.defaults->stringValue(DashboardLayout::quickNoteKey), u" hi\nthere "_s);
    QCOMPARE(layout.quickNote(), u" hi\nthere "_s);

    // Setting the same text again writes nothing.
    home.fixture.defaults->setValue(DashboardLayout::quickNoteKey, u"marker"_s);
    editor->setPlainText(u" hi\nthere "_s);
    QCOMPARE(home.fixture.defaults->stringValue(DashboardLayout::quickNoteKey), u"marker"_s);

    // Deleting back to the empty note stores the empty text; a change elsewhere reaches the editor.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(home.fixture.defaults->stringValue(DashboardLayout::quickNoteKey), QString());
    // The opposite direction: text set on the layout has to show up in an editor that already
    // exists.
    layout.setQuickNote(u"from elsewhere"_s);
    QCOMPARE(editor->toPlainText(), u"from elsewhere"_s);
}

void tst_HomeModule::shelfShowsThreeAndChecksAll()
{
    // Five apps against three rows, so the number of checks and the number of rows can't be
    // mistaken for each other.
    Home home({u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s});
    home.fixture.store->dashboard().setEnabled(DashboardWidget::shelf, true);
    QCOMPARE(home.appRows().size(), 3);
    QCOMPARE(home.text(u"home.shelf.intro"_s), u"Your familiar little tools, close at hand."_s);
    // Switching the card on is not enough to start the checks; they wait until it is really shown.
    QCOMPARE(home.shelfLog.resolves.load(), 0);

    home.window.show();
    // The checks finish some time after the card appears, hence the waiting macros. All five apps
    // are checked, including the two without a row.
    QTRY_COMPARE(home.shelfLog.resolves.load(), 5);
    QTRY_VERIFY(!home.shelf->isBusy());
    const QList<QAbstractButton *> rows = home.appRows();
    QCOMPARE(rows.size(), 3);
    QStringList names;
    for (QAbstractButton *row : rows)
        names.append(row->accessibleName());
    QCOMPARE(names, (QStringList {u"Open one"_s, u"Open two"_s, u"Open three"_s}));
    QVERIFY(!home.shows(u"home.shelf.error"_s));

    // Shown again (back on Home), the card checks again; a hidden card does not.
    home.module->card(DashboardWidget::shelf)->hide();
    home.module->card(DashboardWidget::shelf)->show();
    QTRY_COMPARE(home.shelfLog.resolves.load(), 10);
    QTRY_VERIFY(!home.shelf->isBusy());

    // Opening an app plays buttonPress and launches it; the rows are disabled meanwhile.
    home.fixture.log.mutableEntries().clear();
    use(home.get<QAbstractButton>(u"home.shelf.app.two"_s), Input::accessibility);
    QCOMPARE(home.fixture.cues(), QStringList {u"buttonPress"_s});
    // The path comes back from the decoded bookmark, and the list proves that only this one app
    // was launched, and only once.
    QTRY_COMPARE(home.shelfLog.opened, QStringList {u"/apps/two"_s});
    QTRY_VERIFY(!home.shelf->isBusy());
    for (QAbstractButton *row : home.appRows())
        QVERIFY(row->isEnabled());
}

void tst_HomeModule::missingAppOpensTheShelf()
{
    Home home({u"gone-app"_s, u"fine"_s});
    home.fixture.store->dashboard().setEnabled(DashboardWidget::shelf, true);
    home.window.show();
    // Both apps are resolved; "gone-app" fails only at the inspection after that.
    QTRY_COMPARE(home.shelfLog.resolves.load(), 2);
    QTRY_VERIFY(!home.shelf->isBusy());
    auto *missing = home.get<QAbstractButton>(u"home.shelf.app.gone-app"_s);
    // The accessible name tells what a press will now do, while the tool tip keeps to the app's
    // name.
    QCOMPARE(missing->accessibleName(), u"Reconnect gone-app on your app shelf"_s);
    QCOMPARE(missing->toolTip(), u"gone-app"_s);
    QCOMPARE(missing->findChild<SymbolView *>(u"trailing"_s)->symbol(), u"exclamationmark.circle"_s);
    QCOMPARE(home.get(u"home.shelf.app.fine"_s)->findChild<SymbolView *>(u"trailing"_s)->symbol(), u"arrow.up.right"_s);

    home.fixture.log.mutableEntries().clear();
    // A missing app leads to the shelf module instead of the launcher, so the list of opened apps
    // stays empty and the cue is the one for navigation.
    use(missing, Input::keyboard);
    QCOMPARE(home.fixture.store->selection(), PlenkModule::shelf);
    QCOMPARE(home.fixture.cues(), QStringList {u"panelOpen"_s});
    QVERIFY(home.shelfLog.opened.isEmpty());
}

void tst_HomeModule::emptyShelfLeadsToModules()
{
    Home home;
    // With no saved apps, the card offers shortcuts to modules in place of app rows.
    home.fixture.store->dashboard().setEnabled(DashboardWidget::shelf, true);
    home.window.show();
    QCOMPARE(home.text(u"home.shelf.intro"_s), u"Add your own apps on the shelf."_s);
    QVERIFY(home.appRows().isEmpty());
    for (const QString &module : {u"focus"_s, u"sounds"_s, u"system"_s})
        QVERIFY(home.shows(u"home.shelf."_s + module));
    // Without apps there is nothing to check, so showing the card must not leave the shelf busy.
    QCOMPARE(home.shelfLog.resolves.load(), 0);
    QVERIFY(!home.shelf->isBusy());
    home.get<QAbstractButton>(u"home.shelf.system"_s)->click();
    QCOMPARE(home.fixture.store->selection(), PlenkModule::system);
}

void tst_HomeModule::navigationButtons_data()
{
    QTest::addColumn<QString>("button");
    // The module that the store must have selected once the button was pressed.
    QTest::addColumn<PlenkModule>("module");
    QTest::newRow("spaces") << u"home.spaces"_s << PlenkModule::spaces;
    QTest::newRow("focus shortcut") << u"home.focus.shortcut"_s << PlenkModule::focus;
    QTest::newRow("focus card") << u"home.focus"_s << PlenkModule::focus;
    QTest::newRow("sounds card") << u"home.sounds"_s << PlenkModule::sounds;
    QTest::newRow("shelf card") << u"home.shelf.open"_s << PlenkModule::shelf;
}

void tst_HomeModule::navigationButtons()
{
    QFETCH(QString, button);
    QFETCH(PlenkModule, module);
    Home home;
    // Only the last row needs the shelf card, but switching it on does no harm to the others.
    home.fixture.store->dashboard().setEnabled(DashboardWidget::shelf, true);
    use(home.get<QAbstractButton>(button), Input::accessibility);
    QCOMPARE(home.fixture.store->selection(), module);
    // Only the store's navigation cue.
    QCOMPARE(home.fixture.cues(), QStringList {u"panelOpen"_s});
}

void tst_HomeModule::stripFollowsTheWidth()
{
    Home home;
    home.window.show();
    QWidget *spaces = home.get(u"home.spaces"_s);
    QWidget *summary = home.get(u"home.focus.summary"_s);
    // True when the top of the summary lies under the bottom edge of the Spaces button, both in
    // the module's coordinates. With the button at y 100 and 40 high, a summary at 100 is beside
    // it and one at 148 is below. Events are processed on each call so that a resize has reached
    // the layout.
    const auto below = [&] {
        QApplication::processEvents();
        return summary->mapTo(home.module, QPoint()).y() > spaces->mapTo(home.module, QPoint()).y() + spaces->height();
    };
    home.module->resize(1200, 1400);
    QTRY_VERIFY(!below());
    // Narrow, the strip has to stack; going back to 1200 afterwards shows that the change works in
    // both directions.
    home.module->resize(480, 1400);
    QTRY_VERIFY(below());
    home.module->resize(1200, 1400);
    QTRY_VERIFY(!below());
}

QTEST_MAIN(tst_HomeModule)
#include "tst_homemodule.moc"
