/*
 * A dashboard of a chosen width is shown over a fixture store, then worked through clicks, key
 * events and direct calls to the store and its navigation. The width decides between the regular
 * layout with a rail and the compact one with a drawer, so most tests begin by picking 1180 or 800
 * pixels. State is read from both ends: the store and navigation on one side, the visible widgets
 * on the other. Tests that need a certain page pass in their own screen factory, and the one about
 * the focus pill's wording runs a session on a fake clock.
 */
#include "focus/FocusNotificationIdentity.h"
#include "ShellFixture.h"

#include "app/DashboardNavigation.h"
#include "app/ShellRules.h"
#include "app/views/DashboardView.h"
#include "app/views/FocusStatusPill.h"
#include "app/views/ModuleContainer.h"
#include "app/views/ShellStatusBar.h"
#include "app/views/SidebarRow.h"
#include "app/views/SidebarView.h"
#include "focus/FocusSession.h"
#include "focus/FocusSessionFakes.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// A screen with a button at its top-left corner, so that a click through the scrim would land on it.
QWidget *screenWithButton(PlenkModule module, QWidget *parent)
{
    auto *screen = new QWidget(parent);
    screen->setObjectName(u"screen."_s + rawValue(module));
    // Named after its module, so the screens made for different modules can be told apart.
    screen->setMinimumHeight(400);
    auto *button = new QPushButton(u"Under the scrim"_s, screen);
    button->setObjectName(u"screen.button"_s);
    // Wide enough to reach out from under the drawer: the scrim test clicks 10 pixels inside its
    // right edge, at x = 390 of 400.
    button->setGeometry(0, 0, 400, 200);
    return screen;
}

// A tall shelf whose tiles carry their scroll targets, one far down the page.
QWidget *tallShelf(PlenkModule module, QWidget *parent)
{
    // Just the shelf gets the tall page; the other modules show a plain placeholder.
    if (module != PlenkModule::shelf)
        return new ModulePlaceholder(module, parent);
    auto *screen = new QWidget(parent);
    auto *layout = new QVBoxLayout(screen);
    // With 1500 pixels above and below, the tile starts out of sight and can still be scrolled to
    // the middle of a window 700 high without hitting either end.
    layout->addSpacing(1500);
    auto *tile = new QLabel(u"tile"_s, screen);
    tile->setObjectName(u"tile"_s);
    tile->setFixedHeight(100);
    // The property ties the tile to the position the store returns to after Coffee. The view looks
    // for this mark, not for the tile's text or name.
    tile->setProperty(shelfScrollTargetProperty, shelfScrollTarget(ShelfPosition::item(u"coffee"_s)));
    layout->addWidget(tile);
    layout->addSpacing(1500);
    return screen;
}

struct Dashboard {
    explicit Dashboard(int width, ModuleScreenFactory screens = {}, bool welcomeCompleted = true)
        : fixture(welcomeCompleted)
        , view(fixture.store(), environment, std::move(screens))
    {
        // The height is the same for all tests; the width alone picks the layout.
        view.resize(width, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    [[nodiscard]] PlenkStore &store() const { return fixture.store(); }
    [[nodiscard]] DashboardNavigation &navigation() const { return fixture.store().navigation(); }

    // The view is built on the fixture's store and on the environment, so both are declared before
    // it and outlive it.
    ShellFixture fixture;
    ui::Environment environment;
    DashboardView view;
};

} // namespace

class tst_DashboardView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutFollowsTheWidth_data();
    void layoutFollowsTheWidth();
    void scrimClosesTheDrawerAndSwallowsTheClick();
    void escapeClosesOnlyAnOpenDrawer();
    void choosingARowSelectsAndStores();
    void choosingInTheDrawerClosesIt();
    void returnChoosesOnlyAPlainlyFocusedRow();
    void welcomeHoldsTheNavigation();
    void toggleAnnouncesWhatItWillDo();
    void moduleChangeCrossFadesUnlessMotionIsReduced();
    void focusPillFollowsTheSession();
    void focusPillTellsEveryState();
    void shelfReturnCentresTheTileAfterOneTurn();
    void statusBarStacksWhenNarrow();
    void tabReachesThePageBeforeTheStatusBar();
};

void tst_DashboardView::layoutFollowsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("compact");
    // 959 and 960 pin the border from both sides: 960 is the first regular width.
    QTest::newRow("959 is compact") << 959 << true;
    QTest::newRow("960 is regular") << 960 << false;
    QTest::newRow("wide") << 1180 << false;
}

void tst_DashboardView::layoutFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(bool, compact);
    Dashboard dashboard(width);
    QCOMPARE(dashboard.navigation().isCompact(), compact);
    QCOMPARE(dashboard.environment.isCompactLayout(), compact);
    // Rail and wordmark take turns: whichever layout hides the one shows the other.
    QCOMPARE(dashboard.view.rail()->isVisible(), !compact);
    QCOMPARE(dashboard.view.wordmark()->isVisible(), compact);
    QVERIFY(!dashboard.view.drawer()->isVisible());

    // The module screens see where their scroll area sits in the window.
    QScrollArea *scroll = dashboard.view.moduleScroll();
    // Measured anew on each call, because the expected rectangle moves when the rail goes away.
    const auto viewport = [&] { return QRect(scroll->mapTo(scroll->window(), QPoint(0, 0)), scroll->size()); };
    // Waited for, since the layout may still be settling after the window appears.
    QTRY_COMPARE(dashboard.view.columnEnvironment().moduleScrollViewport(), std::optional(viewport()));

    // Hiding the rail shows the wordmark in the regular layout too, and moves the viewport.
    if (!compact) {
        dashboard.view.sidebarToggle()->click();
        QVERIFY(!dashboard.view.rail()->isVisible());
        QVERIFY(dashboard.view.wordmark()->isVisible());
        // With the rail gone the scroll area begins at the window's left edge.
        QTRY_COMPARE(viewport().x(), 0);
        QTRY_COMPARE(dashboard.view.columnEnvironment().moduleScrollViewport(), std::optional(viewport()));
    }
}

void tst_DashboardView::scrimClosesTheDrawerAndSwallowsTheClick()
{
    Dashboard dashboard(800, screenWithButton);
    auto *button = dashboard.view.findChild<QPushButton *>(u"screen.button"_s);
    QVERIFY(button);
    QSignalSpy clicked(button, &QPushButton::clicked);

    // At 800 pixels the layout is compact, so the toggle opens the drawer over the page instead of
    // hiding a rail.
    dashboard.view.sidebarToggle()->click();
    QVERIFY(dashboard.navigation().isDrawerOpen());
    QVERIFY(dashboard.view.drawer()->isVisible());
    // Disabling the column keeps the covered page from taking the keyboard as well as the mouse.
    QVERIFY(!dashboard.view.moduleColumn()->isEnabled());
    QVERIFY(dashboard.view.columnEnvironment().isNavigationCovered());

    // Right of the drawer, over the button.
    const QPoint onButton = button->mapTo(&dashboard.view, QPoint(button->width() - 10, 20));
    // A precondition of the test: at a smaller x the click would land on the drawer and prove
    // nothing about the scrim.
    QVERIFY(onButton.x() > SidebarView::width);
    QTest::mouseClick(&dashboard.view, Qt::LeftButton, {}, onButton);
    // The click lands on whatever is on top there: the scrim.
    QWidget *top = dashboard.view.childAt(onButton);
    // Either state is accepted, since the click just made may already have closed the drawer. The
    // next click goes to the scrim itself, in the scrim's own coordinates.
    QVERIFY(top == dashboard.view.scrim() || !dashboard.navigation().isDrawerOpen());
    QTest::mouseClick(
        dashboard.view.scrim(), Qt::LeftButton, {}, dashboard.view.scrim()->mapFrom(&dashboard.view, onButton));
    QVERIFY(!dashboard.navigation().isDrawerOpen());
    QVERIFY(!dashboard.view.drawer()->isVisible());
    QVERIFY(dashboard.view.moduleColumn()->isEnabled());
    // The button lies under the point that was clicked, so a click let through at any stage would
    // have been counted.
    QCOMPARE(clicked.count(), 0);
}

void tst_DashboardView::escapeClosesOnlyAnOpenDrawer()
{
    Dashboard dashboard(800);
    // A key event starts out accepted, so finding it not accepted afterwards means the view turned
    // it down and left Escape for others to use.
    QKeyEvent closedPress(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dashboard.view, &closedPress);
    QVERIFY(!closedPress.isAccepted()); // travels on

    dashboard.navigation().toggle();
    QVERIFY(dashboard.navigation().isDrawerOpen());
    QKeyEvent openPress(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dashboard.view, &openPress);
    QVERIFY(openPress.isAccepted());
    QVERIFY(!dashboard.navigation().isDrawerOpen());
}

void tst_DashboardView::choosingARowSelectsAndStores()
{
    Dashboard dashboard(1180);
    SidebarRow *row = dashboard.view.railSidebar()->findChild<SidebarRow *>(u"navigation.focus"_s);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton);
    QCOMPARE(dashboard.store().selection(), PlenkModule::focus);
    QCOMPARE(dashboard.view.moduleTitle()->text(), u"Focus"_s);
    QVERIFY(row->isSelected());
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(row);
    QCOMPARE(spoken->text(QAccessible::Name), u"Focus"_s);
    QVERIFY(spoken->state().selected);
    // Home was selected at the start, so this shows that the old row gives up its spoken state
    // too.
    QVERIFY(
        !QAccessible::queryAccessibleInterface(dashboard.view.railSidebar()->row(PlenkModule::home))->state().selected);
    // An absent value becomes an empty string and fails the comparison, so this also proves that
    // something was written.
    QCOMPARE(dashboard.fixture.defaults->stringValue(u"plenk.navigation.lastModule"_s).value_or(QString()), u"focus"_s);

    // A module opened from the shelf lights the shelf row and keeps its own title.
    dashboard.store().select(PlenkModule::coffee);
    QVERIFY(dashboard.view.railSidebar()->row(PlenkModule::shelf)->isSelected());
    QVERIFY(!row->isSelected());
    QCOMPARE(dashboard.view.moduleTitle()->text(), u"Coffee mug"_s);
}

void tst_DashboardView::choosingInTheDrawerClosesIt()
{
    Dashboard dashboard(800);
    dashboard.navigation().toggle();
    // The drawer's sidebar took focus on the highlighted row.
    QTRY_VERIFY(dashboard.view.drawerSidebar()->row(PlenkModule::home)->hasFocus());
    SidebarRow *row = dashboard.view.drawerSidebar()->row(PlenkModule::home);
    // The selection does not change here, so the drawer cannot depend on a change of module to
    // close.
    QTest::mouseClick(row, Qt::LeftButton); // the module already shown
    QVERIFY(!dashboard.navigation().isDrawerOpen());

    dashboard.navigation().toggle();
    QTest::mouseClick(dashboard.view.drawerSidebar()->row(PlenkModule::system), Qt::LeftButton);
    QCOMPARE(dashboard.store().selection(), PlenkModule::system);
    QVERIFY(!dashboard.navigation().isDrawerOpen());
    QTRY_VERIFY(dashboard.view.findChild<QWidget *>(u"system.module"_s)); // the System screen, not a placeholder

    // A change of module from elsewhere (a menu, a button on a screen) closes it too.
    dashboard.navigation().toggle();
    dashboard.store().select(PlenkModule::sounds);
    QVERIFY(!dashboard.navigation().isDrawerOpen());

    // A module the store refuses leaves the drawer open.
    dashboard.store().setProtectActiveDraft([] { return false; });
    // With the draft protection answering false, the store stays on Sounds. The open drawer shows
    // that the choice was not carried out.
    dashboard.navigation().toggle();
    QTest::mouseClick(dashboard.view.drawerSidebar()->row(PlenkModule::spaces), Qt::LeftButton);
    QCOMPARE(dashboard.store().selection(), PlenkModule::sounds);
    QVERIFY(dashboard.navigation().isDrawerOpen());
}

void tst_DashboardView::returnChoosesOnlyAPlainlyFocusedRow()
{
    Dashboard dashboard(1180);
    dashboard.view.sidebarToggle()->setFocus(); // where the main window starts the keyboard
    QVERIFY(!QApplication::focusWidget() || !qobject_cast<SidebarRow *>(QApplication::focusWidget()));
    SidebarRow *spaces = dashboard.view.railSidebar()->row(PlenkModule::spaces);

    // All three presses go straight to the same row, so what differs is the focus and the
    // modifier. The first finds the row without focus and must choose nothing.
    QKeyEvent unfocused(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(spaces, &unfocused);
    QCOMPARE(dashboard.store().selection(), PlenkModule::home);

    spaces->setFocus();
    QTRY_VERIFY(spaces->hasFocus());
    QKeyEvent withModifier(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(spaces, &withModifier);
    QCOMPARE(dashboard.store().selection(), PlenkModule::home);
    // Left unaccepted, so Ctrl+Return stays free for a shortcut elsewhere.
    QVERIFY(!withModifier.isAccepted());

    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(spaces, &plain);
    QCOMPARE(dashboard.store().selection(), PlenkModule::spaces);
}

void tst_DashboardView::welcomeHoldsTheNavigation()
{
    Dashboard dashboard(800, {}, false);
    QVERIFY(dashboard.store().isShowingWelcome());
    // While the welcome is showing, the toggle does nothing, even though it can be clicked.
    dashboard.view.sidebarToggle()->click();
    QVERIFY(!dashboard.navigation().isDrawerOpen());

    // Calling the navigation directly goes past the toggle's refusal, which is how the test gets a
    // drawer that is already open. Escape, the scrim and a row must then all leave it and the
    // selection alone.
    dashboard.navigation().toggle(); // the drawer was open when the sheet came up
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dashboard.view, &press);
    QVERIFY(dashboard.navigation().isDrawerOpen());
    QTest::mouseClick(dashboard.view.scrim(), Qt::LeftButton, {}, QPoint(500, 100));
    QVERIFY(dashboard.navigation().isDrawerOpen());
    QTest::mouseClick(dashboard.view.drawerSidebar()->row(PlenkModule::focus), Qt::LeftButton);
    QCOMPARE(dashboard.store().selection(), PlenkModule::home);
}

void tst_DashboardView::toggleAnnouncesWhatItWillDo()
{
    Dashboard dashboard(1180);
    RetroButton *toggle = dashboard.view.sidebarToggle();
    QCOMPARE(toggle->objectName(), u"shell.sidebar.toggle"_s);
    // The name tells what a click would do, so it flips after each one, while the description used
    // below tells the present state.
    QCOMPARE(toggle->accessibleName(), u"Hide sidebar"_s);
    QCOMPARE(toggle->toolTip(), u"Hide sidebar (F9)"_s);
    toggle->click();
    QCOMPARE(toggle->accessibleName(), u"Show sidebar"_s);
    QCOMPARE(toggle->accessibleDescription(), u"Collapsed"_s);
    QTRY_VERIFY(toggle->hasFocus()); // hiding hands keyboard focus to the toggle
}

void tst_DashboardView::moduleChangeCrossFadesUnlessMotionIsReduced()
{
    Dashboard dashboard(1180);
    // Kept just to compare addresses. During the fade the old screen still exists, so the new one
    // cannot have been given the same address.
    QWidget *home = dashboard.view.currentScreen();
    dashboard.store().select(PlenkModule::focus);
    QVERIFY(dashboard.view.currentScreen() != home); // a fresh screen for every visit
    // Both screens exist while the fade runs: the old one under its leaving name, the new one with
    // a graphics effect on it.
    QVERIFY(dashboard.view.findChild<QWidget *>(u"shell.leavingScreen"_s));
    QVERIFY(dashboard.view.currentScreen()->graphicsEffect());
    QTRY_VERIFY(!dashboard.view.findChild<QWidget *>(u"shell.leavingScreen"_s));
    // The effect is removed when the fade ends, in the same step that the old screen goes, so no
    // further wait is needed.
    QVERIFY(!dashboard.view.currentScreen()->graphicsEffect());

    dashboard.environment.setReduceMotion(true);
    dashboard.store().select(PlenkModule::home);
    // Checked at once, without waiting: with reduced motion there must be no fade at all, not even
    // a short one.
    QVERIFY(!dashboard.view.findChild<QWidget *>(u"shell.leavingScreen"_s));
    QVERIFY(!dashboard.view.currentScreen()->graphicsEffect());
}

void tst_DashboardView::focusPillFollowsTheSession()
{
    Dashboard dashboard(1180);
    auto *text = dashboard.view.findChild<QLabel *>(u"shell.focusStatus"_s);
    QVERIFY(text);
    QCOMPARE(text->text(), u"A nicer place to be"_s);
    QCOMPARE(text->accessibleName(), u"Focus status"_s);

    FocusSession &focus = dashboard.store().focus();
    focus.start();
    // The expected text asks the session for its clock, so the test does not depend on how much
    // time has really passed.
    QCOMPARE(text->text(), u"Focus · "_s + focus.clockText());
    focus.pause();
    QCOMPARE(text->text(), u"Paused · "_s + focus.clockText());
    QCOMPARE(text->accessibleDescription(), focus.statusTitle());
}

void tst_DashboardView::focusPillTellsEveryState()
{
    focus_fakes::Clock clock;
    focus_fakes::Timers timers;
    auto storage = std::make_unique<focus_fakes::MemoryStorage>();
    // The session takes over the storage, so this plain pointer is kept to make reading fail later
    // on. It is valid for as long as the session lives.
    focus_fakes::MemoryStorage *file = storage.get();
    FocusSession session(
        1500.0, clock.function(), std::move(storage), [](const FocusNotificationIntent &) {}, [](FocusCue) {},
        timers.factory());
    // Made after the session it watches, so it is destroyed first.
    FocusStatusPill pill(session);
    const auto text = [&pill] { return pill.textLabel()->text(); };
    QCOMPARE(text(), u"A nicer place to be"_s);

    session.start();
    // The session lasts 1500 seconds. One second in, 1499 are left, which is 24 minutes and 59
    // seconds.
    clock.continuous += 1;
    session.tick(clock.sample());
    QCOMPARE(text(), u"Focus · 24:59"_s);

    // 1 + 779 = 780 seconds gone, and 1500 - 780 = 720 left, shown as 12:00.
    clock.continuous += 779; // 720 seconds left
    session.tick(clock.sample());
    session.pause();
    QCOMPARE(text(), u"Paused · 12:00"_s);

    // Starting again after a pause resumes with the 720 seconds that were left, so 721 more go
    // just past the end.
    session.start();
    clock.continuous += 721;
    session.tick(clock.sample());
    QCOMPARE(session.phase(), FocusSession::Phase::completed);
    QCOMPARE(text(), u"Focus complete"_s);

    // A saved file that cannot be read waits for the user's decision, whatever the phase.
    file->readError = FocusRecoveryError::storageFailure;
    // The phase is still completed at this point, so the new text shows that a pending decision
    // outranks it.
    session.restoreSavedSession();
    QVERIFY(session.needsRecoveryDecision());
    QCOMPARE(text(), u"Focus · review saved session"_s);
}

void tst_DashboardView::shelfReturnCentresTheTileAfterOneTurn()
{
    Dashboard dashboard(1180, tallShelf);
    // Going to Coffee and back makes the store remember which tile the shelf should return to.
    dashboard.store().select(PlenkModule::coffee);
    dashboard.store().select(PlenkModule::shelf);
    const std::optional<ShelfPosition> position = dashboard.store().shelfReturnPosition();
    QVERIFY(position);
    QCOMPARE(shelfScrollTarget(*position), shelfScrollTarget(ShelfPosition::item(u"coffee"_s)));

    QScrollBar *bar = dashboard.view.moduleScroll()->verticalScrollBar();
    QCOMPARE(bar->value(), 0); // nothing moves before the shelf has laid out
    // One turn of the event loop is all the view gets; a scroll that needed more would fail below.
    QCoreApplication::processEvents();
    auto *tile = dashboard.view.findChild<QLabel *>(u"tile"_s);
    QScrollArea *scroll = dashboard.view.moduleScroll();
    // Taken relative to the viewport, so it already includes the scroll position and can be
    // compared with half the viewport's height.
    const int tileCentre = tile->mapTo(scroll->viewport(), QPoint(0, tile->height() / 2)).y();
    QVERIFY(bar->value() > 0);
    // One pixel is allowed, because halving an odd height rounds.
    QVERIFY(qAbs(tileCentre - scroll->viewport()->height() / 2) <= 1);

    // Opening the shelf from the sidebar with no return position leaves it at the top.
    dashboard.store().select(PlenkModule::home);
    dashboard.store().select(PlenkModule::shelf);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 0);
}

void tst_DashboardView::statusBarStacksWhenNarrow()
{
    Dashboard dashboard(1180);
    ShellStatusBar *bar = dashboard.view.statusBar();
    auto *controls = new QWidget;
    // A fixed width makes the outcome depend on the window alone: 560 pixels fit beside the pill
    // at 1180 but not at 700.
    controls->setFixedSize(560, 30);
    bar->setSoundControls(controls);
    QCoreApplication::processEvents();
    QVERIFY(!bar->isStacked());
    const int rowHeight = bar->height();

    dashboard.view.resize(700, 700);
    QCoreApplication::processEvents();
    QTRY_VERIFY(bar->isStacked());
    QVERIFY(bar->height() > rowHeight);
    // The controls sit at the trailing edge, under the pill.
    QCOMPARE(controls->geometry().right(), bar->width() - 28 - 1);
    // QRect's right() and bottom() name the last pixel inside the rectangle. Hence the extra 1 in
    // the comparison above, and a top greater than this bottom means that the two do not overlap.
    auto *pill = bar->findChild<FocusStatusPill *>();
    QVERIFY(controls->geometry().top() > pill->geometry().bottom());
}

void tst_DashboardView::tabReachesThePageBeforeTheStatusBar()
{
    Dashboard dashboard(1180, screenWithButton);
    // Made after the page, as the window does: it would come first in the focus chain.
    auto *sound = new QPushButton(u"Sound"_s);
    dashboard.view.statusBar()->setSoundControls(sound);
    dashboard.store().select(PlenkModule::sounds); // a new page, made after the status bar
    QTRY_VERIFY(dashboard.view.findChild<QPushButton *>(u"screen.button"_s));
    auto *page = dashboard.view.findChild<QPushButton *>(u"screen.button"_s);

    QList<QWidget *> chain;
    // The focus chain is a ring, so the walk ends when it comes back to the dashboard.
    for (QWidget *w = dashboard.view.nextInFocusChain(); w != &dashboard.view; w = w->nextInFocusChain())
        chain.append(w);
    // The order wanted is toggle, page, sound controls, although the page was made last. Creation
    // order alone would put it after the controls.
    QVERIFY(chain.indexOf(dashboard.view.sidebarToggle()) < chain.indexOf(page));
    QVERIFY(chain.indexOf(page) < chain.indexOf(sound));
}

QTEST_MAIN(tst_DashboardView)
#include "tst_dashboardview.moc"
