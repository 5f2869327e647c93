/*
 * Checks the companion view in both directions: changes to focus, sound, coffee, welcome and Space
 * must show in its widgets, and operating the widgets must change that state or fire a callback.
 * Companion puts one view over a StoreFixture and counts the callbacks instead of opening a window
 * or quitting. Tests move time by adding seconds to the fixture's clock, then ticking the session
 * or showing the view. Widgets are found by object name, so those names are part of what is
 * tested. The fixture is declared before the view in each case, because the view works on its
 * store.
 */
#include "app/StoreFixture.h"
#include "sound/WelcomeDraft.h"
#include "utilities/health/SystemHealthService.h"

#include "app/views/MenuCompanionView.h"
#include "app/views/PlenkCommands.h"
#include "sound/views/OverallVolumeSlider.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// The callbacks capture this to reach the counters, so a Companion must not be copied or moved
// after it is built.
struct Companion {
    explicit Companion(StoreFixture &fixture)
        : view(*fixture.store, nullptr,
            MenuCompanionView::Actions {
                .presentMainWindow = [this] { ++presented; },
                .dismiss = [this] { ++dismissed; },
                .quit = [this] { ++quits; },
            })
    {
    }

    // Gives null when no descendant has both this name and type T. One widget can be fetched under
    // several types, as companion.mute is, once as a button and once as a check box.
    template<typename T = QWidget> T *find(const QString &name) const { return view.findChild<T *>(name); }
    // Shown and not hidden by an ancestor (the welcome form hides the tools).
    bool shows(const QString &name) const
    {
        // A missing widget counts as not shown. Visibility is judged relative to the view, so the
        // view itself need not be on screen.
        const QWidget *widget = find(name);
        return widget && widget->isVisibleTo(&view);
    }

    int presented = 0;
    int dismissed = 0;
    int quits = 0;
    // Declared last, so the counters are set before the view exists and outlive it.
    MenuCompanionView view;
};

enum class Input { click, keyboard, accessibility };

// Operates a button in one of three ways that should all have the same effect. A failed QVERIFY in
// here records the failure but returns only from this helper, so the calling test goes on to its
// next line.
void operate(QAbstractButton *button, Input input)
{
    QVERIFY(button);
    switch (input) {
    case Input::click:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Input::keyboard:
        // Space presses a button that has the focus, so the focus is set first.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Input::accessibility: {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible && accessible->actionInterface());
        // Checkable buttons are operated through the toggle action, plain ones through press.
        const QString action = button->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                     : QAccessibleActionInterface::pressAction();
        // The action may destroy the button. The QPointer then turns null and the wait below ends,
        // where a raw pointer would dangle.
        const QPointer<QAbstractButton> pressed(button);
        accessible->actionInterface()->doAction(action);
        // An assistive press is an animated click: it lands when the button comes up again.
        QTRY_VERIFY(!pressed || !pressed->isDown());
        break;
    }
    }
}

} // namespace

// Lets an Input travel through the test data table, which stores values by meta type. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Input)

class tst_MenuCompanionView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutAndTexts();
    // Qt Test pairs a slot with its _data slot by name and runs it once for each row.
    void focusCard_data();
    void focusCard();
    void welcomeDueShowsOnlyTheSentence();
    void coffeeCard();
    void showingStartsTheLoopsAndHidingStopsThem();
    void refusedQuitKeepsRunning();
    void controls_data();
    void controls();
    void spacePickerSelectsThroughTheStore();
};

void tst_MenuCompanionView::layoutAndTexts()
{
    StoreFixture fixture;
    Companion companion(fixture);
    companion.view.show();
    QCOMPARE(companion.view.width(), 330);
    QCOMPARE(companion.view.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
    QCOMPARE(companion.view.layout()->spacing(), 16);
    QCOMPARE(companion.find<QComboBox>(u"companion.space"_s)->accessibleName(), u"Current Space"_s);
    QCOMPARE(companion.find<QLabel>(u"companion.focus.clock"_s)->text(), u"25:00"_s);
    QCOMPARE(companion.find(u"companion.volume"_s)->accessibleName(), u"Overall volume"_s);
    // The expected title comes from the current snapshot, so the test does not depend on the state
    // of the machine it runs on.
    const QString snapshotTitle = fixture.store->healthService().snapshot().title;
    QCOMPARE(companion.find(u"companion.system"_s)->accessibleName(), u"Your computer: "_s + snapshotTitle);
    QCOMPARE(companion.find(u"companion.system"_s)->accessibleDescription(), u"Open System for more details."_s);

    // 0.357 is 35.7 percent and must show as 35%: the value is cut, not rounded, which would give
    // 36%.
    fixture.sound->setVolume(0.357);
    QCOMPARE(companion.find<QLabel>(u"companion.volume.value"_s)->text(), u"35%"_s);
    fixture.sound->setVolume(1.0);
    QCOMPARE(companion.find<QLabel>(u"companion.volume.value"_s)->text(), u"100%"_s);
    fixture.sound->setMuted(true);
    QCOMPARE(companion.find(u"companion.soundStatus"_s)->toolTip(), explanation(AmbientStatus::muted));
}

// Each row names a session state and what the card must show in it. The main button goes by
// different object names: start when idle, paused or completed, pause while running or quitting,
// and review when a saved session awaits a decision.
void tst_MenuCompanionView::focusCard_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("mainTitle");
    QTest::addColumn<QString>("mainName");
    QTest::addColumn<bool>("resetShown");
    QTest::addColumn<bool>("resetEnabled");
    QTest::addColumn<bool>("acknowledgeShown");
    // False turns off the main button and the reset button together, whatever resetEnabled says.
    QTest::addColumn<bool>("rowEnabled");
    QTest::newRow("idle") << u"idle"_s << u"Start focus"_s << u"companion.focus.start"_s << true << false << false
                          << true;
    QTest::newRow("running") << u"running"_s << u"Pause focus"_s << u"companion.focus.pause"_s << true << true << false
                             << true;
    QTest::newRow("paused") << u"paused"_s << u"Resume focus"_s << u"companion.focus.start"_s << true << true << false
                            << true;
    QTest::newRow("completed") << u"completed"_s << u"Start again"_s << u"companion.focus.start"_s << true << true
                               << true << true;
    // Reset is hidden here but still expected to be enabled: the two properties are checked apart.
    QTest::newRow("decision pending") << u"decision"_s << u"Review saved session"_s << u"companion.focus.review"_s
                                      << false << true << false << true;
    QTest::newRow("preparing to quit") << u"quitting"_s << u"Pause focus"_s << u"companion.focus.pause"_s << true
                                       << true << false << false;
}

// Brings a session into the row's state through its own calls, then compares the card with it. The
// view is built and shown while the session is idle, so the card has to follow the changes live.
void tst_MenuCompanionView::focusCard()
{
    QFETCH(QString, state);
    QFETCH(QString, mainTitle);
    QFETCH(QString, mainName);
    QFETCH(bool, resetShown);
    QFETCH(bool, resetEnabled);
    QFETCH(bool, acknowledgeShown);
    QFETCH(bool, rowEnabled);
    StoreFixture fixture;
    FocusSession &focus = *fixture.focus;
    Companion companion(fixture);
    companion.view.show();

    // Declared before the task that waits on it, so the gate is destroyed after the task.
    focus_fakes::Gate gate;
    std::optional<QCoro::Task<bool>> quitting;
    // Every state but idle begins with a started session; the steps below take it further.
    if (state != u"idle")
        focus.start();
    if (state == u"paused" || state == u"decision")
        focus.pause();
    if (state == u"decision") {
        // Restoring after a pause leaves a saved session to decide about. The check on the next
        // line makes sure the setup worked before the card is judged.
        focus.restoreSavedSession();
        QVERIFY(focus.needsRecoveryDecision());
    }
    if (state == u"completed") {
        // 1500 seconds are the full 25 minutes. Moving the clock only changes a number; the tick
        // makes the session notice that its time is up.
        fixture.clock.continuous += 1500;
        focus.tick(fixture.clock.sample());
    }
    // The closed gate holds the task halfway, which keeps the session preparing to quit while the
    // card is checked.
    if (state == u"quitting")
        quitting = focus.prepareToQuit([&gate]() -> QCoro::Task<bool> { co_return co_await gate; });

    // Looked up only after the state is set, because the button's name depends on it.
    auto *main = companion.find<RetroButton>(mainName);
    QVERIFY(main);
    QCOMPARE(main->text(), mainTitle);
    QVERIFY(main->isPrimary());
    QCOMPARE(companion.shows(u"companion.focus.reset"_s), resetShown);
    // When preparing to quit, resetEnabled is true and rowEnabled false, so the button must be
    // disabled; when paused, both are true and it must be enabled.
    QCOMPARE(companion.find(u"companion.focus.reset"_s)->isEnabled(), resetEnabled && rowEnabled);
    QCOMPARE(main->isEnabled(), rowEnabled);
    QCOMPARE(companion.shows(u"companion.focus.acknowledge"_s), acknowledgeShown);
    // Status and clock are compared with the session's own texts, so the card must pass them on
    // unchanged.
    QCOMPARE(companion.find<QLabel>(u"companion.focus.status"_s)->text(), focus.statusTitle());
    QCOMPARE(companion.find<QLabel>(u"companion.focus.clock"_s)->text(), focus.clockText());
    QVERIFY(!companion.shows(u"companion.focus.error"_s));

    if (state == u"decision") {
        // Opens the Focus screen in the main window and closes the companion.
        QTest::mouseClick(main, Qt::LeftButton);
        QCOMPARE(fixture.store->selection(), PlenkModule::focus);
        QCOMPARE(companion.presented, 1);
        QCOMPARE(companion.dismissed, 1);
    }
    if (quitting) {
        // Opening the gate lets the task finish before the fixture goes away. It must be ready at
        // once, without a turn of the event loop.
        gate.release(true);
        QVERIFY(quitting->isReady());
    }
}

void tst_MenuCompanionView::welcomeDueShowsOnlyTheSentence()
{
    // The false leaves the welcome uncompleted, so the form with the single sentence is due.
    StoreFixture fixture({}, false);
    Companion companion(fixture);
    companion.view.show();
    QVERIFY(companion.shows(u"companion.welcome"_s));
    QCOMPARE(companion.find<QLabel>(u"companion.welcome"_s)->text(),
        u"Welcome in. Choose your Space and make yourself at home."_s);
    for (const QString &name : {u"companion.space"_s, u"companion.focus.clock"_s, u"companion.coffee"_s,
             u"companion.volume"_s, u"companion.system"_s})
        QVERIFY2(!companion.shows(name), qPrintable(name));
    // The same button is checked again at the end: primary while the welcome is due, plain once
    // the tools are there.
    auto *open = companion.find<RetroButton>(u"companion.openWindow"_s);
    QVERIFY(open->isPrimary());
    QVERIFY(companion.shows(u"companion.quit"_s));

    // Open Plenk asks for the welcome sheet and brings up the window.
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(fixture.store->isShowingWelcome());
    QCOMPARE(companion.presented, 1);

    // Completing it brings the tools without reopening.
    fixture.store->completeWelcome(fixture.store->currentWelcomeDraft());
    QVERIFY(!companion.shows(u"companion.welcome"_s));
    QVERIFY(companion.shows(u"companion.focus.clock"_s));
    QVERIFY(!open->isPrimary());
}

void tst_MenuCompanionView::coffeeCard()
{
    StoreFixture fixture;
    Companion companion(fixture);
    companion.view.show();
    // The label is found by a word that both of its texts contain, and the pointer is kept so that
    // later checks follow the same label through the change.
    auto *subtitle = [&companion] {
        for (auto *label : companion.find(u"companion.coffee"_s)->findChildren<QLabel *>())
            if (label->text().contains(u"awake"))
                return label;
        // The cast gives both return statements the type QLabel *, which the lambda needs to
        // deduce its result.
        return static_cast<QLabel *>(nullptr);
    }();
    QVERIFY(subtitle);
    QCOMPARE(subtitle->text(), u"A little time, wide awake"_s);
    QVERIFY(!companion.shows(u"companion.coffee.stop"_s));
    QVERIFY(!companion.shows(u"companion.coffee.clock"_s));

    (void)fixture.store->coffee().start();
    QCOMPARE(fixture.store->coffee().phase(), KeepAwakePhase::running);
    QCOMPARE(subtitle->text(), u"Keeping your computer awake"_s);
    QVERIFY(companion.shows(u"companion.coffee.clock"_s));
    QCOMPARE(companion.find<QLabel>(u"companion.coffee.clock"_s)->text(), fixture.store->coffee().remainingText());
    auto *stop = companion.find<QAbstractButton>(u"companion.coffee.stop"_s);
    QCOMPARE(stop->accessibleName(), u"Stop keeping this computer awake"_s);

    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(fixture.store->coffee().phase(), KeepAwakePhase::stopped);
    QCOMPARE(subtitle->text(), u"A little time, wide awake"_s);
    QVERIFY(!companion.shows(u"companion.coffee.stop"_s));
}

void tst_MenuCompanionView::showingStartsTheLoopsAndHidingStopsThem()
{
    StoreFixture fixture;
    PlenkStore &store = *fixture.store;
    // The session is running, so an idle ticker below can only come from no window being visible.
    fixture.focus->start();
    store.setDashboardVisible(false); // the main window is hidden: nothing refreshes
    QVERIFY(!store.healthService().isRefreshing());
    QVERIFY(!fixture.timers.running(FocusSessionLoop::ticker));

    Companion companion(fixture);
    // 61 seconds pass without a tick. Showing the view must catch up: 25:00 less 1:01 leaves
    // 23:59.
    fixture.clock.continuous += 61;
    companion.view.show();
    QVERIFY(store.companionIsVisible());
    QVERIFY(store.healthService().isRefreshing());
    QVERIFY(fixture.timers.running(FocusSessionLoop::ticker));
    // The clock was brought up to date on showing.
    QCOMPARE(companion.find<QLabel>(u"companion.focus.clock"_s)->text(), u"23:59"_s);

    // Nothing pauses the session here; hiding the view only has to stop the ticker and the health
    // refresh.
    companion.view.hide();
    QVERIFY(!store.companionIsVisible());
    QVERIFY(!store.healthService().isRefreshing());
    QVERIFY(!fixture.timers.running(FocusSessionLoop::ticker));
}

// Builds its own view instead of a Companion, because quitting has to go through PlenkCommands,
// which asks for confirmation first.
void tst_MenuCompanionView::refusedQuitKeepsRunning()
{
    StoreFixture fixture;
    // Captured by reference, so the second click gets a different answer from the same commands.
    bool allow = false;
    int quits = 0;
    QStringList asked;
    // Declared before the view, whose quit callback refers to it.
    PlenkCommands commands(*fixture.store,
        PlenkCommands::Actions {
            .openMainWindow = {},
            .openFeedbackWindow = {},
            .confirmExit =
                [&](const QString &action) {
                    asked << action;
                    return allow;
                },
            .quit = [&quits] { ++quits; },
            .navigationBlocked = {},
        });
    int dismissed = 0;
    MenuCompanionView view(*fixture.store, nullptr,
        {.presentMainWindow = {},
            .dismiss = [&dismissed] { ++dismissed; },
            .quit = [&commands] { commands.quitPlenk(); }});
    view.show();
    auto *quit = view.findChild<QAbstractButton *>(u"companion.quit"_s);
    QTest::mouseClick(quit, Qt::LeftButton);
    QCOMPARE(asked, QStringList {u"quitting Plenk"_s});
    // After a refusal nothing may have happened: no quit, and the companion is neither hidden nor
    // dismissed.
    QCOMPARE(quits, 0);
    QVERIFY(view.isVisible());
    QCOMPARE(dismissed, 0);

    allow = true;
    QTest::mouseClick(quit, Qt::LeftButton);
    QCOMPARE(quits, 1);
}

void tst_MenuCompanionView::controls_data()
{
    QTest::addColumn<Input>("input");
    QTest::newRow("click") << Input::click;
    QTest::newRow("keyboard") << Input::keyboard;
    QTest::newRow("accessibility") << Input::accessibility;
}

// Runs the same sequence for each kind of input. The order matters: pause exists only once focus
// has started, and reset is disabled while the session is idle.
void tst_MenuCompanionView::controls()
{
    QFETCH(Input, input);
    StoreFixture fixture;
    Companion companion(fixture);
    companion.view.show();
    // The keyboard rows need the focus, which a window has only while it is active.
    QVERIFY(QTest::qWaitForWindowActive(&companion.view));

    operate(companion.find<QAbstractButton>(u"companion.focus.start"_s), input);
    QCOMPARE(fixture.focus->phase(), FocusSession::Phase::running);
    operate(companion.find<QAbstractButton>(u"companion.focus.pause"_s), input);
    QCOMPARE(fixture.focus->phase(), FocusSession::Phase::paused);
    operate(companion.find<QAbstractButton>(u"companion.focus.reset"_s), input);
    QCOMPARE(fixture.focus->phase(), FocusSession::Phase::idle);

    operate(companion.find<QAbstractButton>(u"companion.mute"_s), input);
    QVERIFY(fixture.sound->isMuted());
    QVERIFY(companion.find<QCheckBox>(u"companion.mute"_s)->isChecked());
    // The starting value is remembered and compared negated, so the test does not depend on the
    // default.
    const bool ambient = fixture.sound->isAmbientEnabled();
    operate(companion.find<QAbstractButton>(u"companion.ambientEnabled"_s), input);
    QCOMPARE(fixture.sound->isAmbientEnabled(), !ambient);

    operate(companion.find<QAbstractButton>(u"companion.coffee.open"_s), input);
    QCOMPARE(fixture.store->selection(), PlenkModule::coffee);
    operate(companion.find<QAbstractButton>(u"companion.system"_s), input);
    QCOMPARE(fixture.store->selection(), PlenkModule::system);
    // Opening Coffee and opening System each present the main window and dismiss the companion
    // once, which makes two of each.
    QCOMPARE(companion.presented, 2);
    QCOMPARE(companion.dismissed, 2);
    operate(companion.find<QAbstractButton>(u"companion.quit"_s), input);
    QCOMPARE(companion.quits, 1);
}

void tst_MenuCompanionView::spacePickerSelectsThroughTheStore()
{
    StoreFixture fixture;
    Companion companion(fixture);
    companion.view.show();
    auto *picker = companion.find<QComboBox>(u"companion.space"_s);
    QCOMPARE(picker->currentText(), title(fixture.store->selectedSpace()));
    // The index counts the picker's entries from zero, so this relies on midnightDesk being the
    // third.
    picker->setCurrentIndex(2); // what the keyboard and an assistive tool's choice do
    QCOMPARE(fixture.store->selectedSpace(), SpacePreset::midnightDesk);
    // Now the other way round: a change made in the store must move the picker.
    fixture.store->selectSpace(SpacePreset::stillwater);
    QCOMPARE(picker->currentText(), title(SpacePreset::stillwater));
    // Reduce Motion: the new palette is there at once.
    companion.view.environment().setReduceMotion(true);
    fixture.store->selectSpace(SpacePreset::rainyWindow);
    // Compared without waiting, so a palette that was still fading would fail.
    QCOMPARE(companion.view.environment().palette(), PlenkPalette::forSpace(SpacePreset::rainyWindow));
}

QTEST_MAIN(tst_MenuCompanionView)
#include "tst_menucompanionview.moc"
