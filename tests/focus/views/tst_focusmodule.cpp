/*
 * Checks the Focus screen against a real session and preferences running over fakes. A typical
 * test builds a fixture and a module on it, drives the session by calls, button clicks or a
 * hand-moved clock, then looks widgets up by object name and compares their text, visibility and
 * enabled state. The session takes account of clock time only when something makes it look, such
 * as a tick or a pause, so moving the clock is followed by one of these. Object names are thus a
 * contract between the screen and these tests.
 */
#include "focus/views/FocusModule.h"

#include "FocusViewsFixture.h"

#include "focus/FocusPreferences.h"
#include "ui/Environment.h"

#include <QCheckBox>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace plenk;
using namespace focus_views;
using namespace Qt::StringLiterals;

namespace {

// The situations the screen must tell apart. The last two are not reached by running a session but
// by restoring a file: one that can be resumed and one that cannot be read.
enum class State { idle, running, paused, completed, offer, blocked };

// Brings the session into a state through its public calls. It expects a fresh fixture, since each
// case starts from an idle session of 1500 seconds.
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
        // No tick is needed here: pausing itself counts the 30 seconds, which gives the 24:30
        // expected for the paused row.
        fixture.clock.continuous += 30.0;
        session.pause();
        break;
    case State::completed:
        session.start();
        // Exactly the full duration, so the tick finds nothing left and completes the session.
        fixture.clock.continuous += 1500.0;
        session.tickNow();
        break;
    case State::offer:
        restoreFrom(fixture, snapshotBytes(FocusRecoveryPhase::paused, 1500.0, 600.0));
        break;
    case State::blocked:
        // These bytes do not decode as a snapshot. The screen then asks for a choice while the
        // clock stays at the full 25:00, as there is no saved time to show.
        restoreFrom(fixture, "not a snapshot"_ba);
        break;
    }
}

// Returns an empty string for a missing widget or one that is neither a label nor a push button,
// so a wrong name fails a comparison with real text.
QString text(const QWidget &view, const QString &name)
{
    QWidget *widget = find(view, name);
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    return {};
}

} // namespace

// Qt Test pairs a slot ending in _data with the slot of the same name and runs the latter once per
// row. Each run makes its own fixture, declared before the module so that it outlives it.
class tst_FocusModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsEachState_data();
    void showsEachState();
    void startPauseRoundTrip();
    void acknowledgeClearsTheCompletion();
    void whileQuittingOnlyTheNotificationRetryStaysEnabled_data();
    void whileQuittingOnlyTheNotificationRetryStaysEnabled();
    void captionFollowsTheRestoredDuration();
    void intentionFollowsBothWays();
    void migratesTheIntentionOnceOnShow();
    void completionSoundSwitch();
    void transitionsFollowReduceMotion_data();
    void transitionsFollowReduceMotion();
    void closingExplanationFollowsTheTrayFlag();
};

void tst_FocusModule::showsEachState_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("controls");
    QTest::addColumn<QString>("startText"); // empty: the start button is not shown
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("resetEnabled");
    QTest::addColumn<bool>("acknowledge");
    QTest::addColumn<bool>("recovery");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("statusTitle");
    QTest::addColumn<QString>("clock");

    QTest::newRow("idle") << State::idle << true << u"Start focus"_s << false << false << false << false
                          << u"Ready when you are."_s << u"Ready"_s << u"25:00"_s;
    QTest::newRow("running") << State::running << true << QString() << true << true << false << false
                             << u"A little focus, in progress."_s << u"Focusing"_s << u"25:00"_s;
    QTest::newRow("paused") << State::paused << true << u"Resume focus"_s << false << true << false << false
                            << u"Paused. Take your time."_s << u"Paused"_s << u"24:30"_s;
    QTest::newRow("completed") << State::completed << true << u"Start again"_s << false << true << true << false
                               << u"Session complete. A little time, well spent."_s << u"Complete"_s << u"00:00"_s;
    // The controls are hidden in this row, yet the start text is given: the button behind them
    // must be back at its idle wording. The 10:00 comes from the 600 seconds left in the snapshot.
    QTest::newRow("saved session offered")
        << State::offer << false << u"Start focus"_s << false << false << false << true
        << u"A saved session needs your choice."_s << u"Review saved session"_s << u"10:00"_s;
    QTest::newRow("saved file blocks") << State::blocked << false << u"Start focus"_s << false << false << false << true
                                       << u"A saved session needs your choice."_s << u"Review saved session"_s
                                       << u"25:00"_s;
}

void tst_FocusModule::showsEachState()
{
    QFETCH(State, state);
    QFETCH(bool, controls);
    QFETCH(QString, startText);
    QFETCH(bool, pause);
    QFETCH(bool, resetEnabled);
    QFETCH(bool, acknowledge);
    QFETCH(bool, recovery);
    QFETCH(QString, status);
    QFETCH(QString, statusTitle);
    QFETCH(QString, clock);

    // Built before the state is entered, so every row also checks that the view follows.
    StoreFixture fixture;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    enter(fixture, state);

    // The module is never shown in this test. The check still works because isVisibleTo tells
    // whether a widget would be visible if the given ancestor were.
    QCOMPARE(shows(module, u"focus.controls"_s), controls);
    // With the controls hidden both sides are false, so the start button's own visibility counts
    // only in rows that show the controls.
    QCOMPARE(shows(module, u"focus.start"_s) && controls, !startText.isEmpty() && controls);
    if (!startText.isEmpty()) {
        QCOMPARE(text(module, u"focus.start"_s), startText);
        QVERIFY(find(module, u"focus.start"_s)->isEnabled());
    }
    // Measured against the controls and not the module, so the result is the button's own state
    // even when the controls are hidden.
    QCOMPARE(find(module, u"focus.pause"_s)->isVisibleTo(find(module, u"focus.controls"_s)), pause);
    QCOMPARE(find(module, u"focus.reset"_s)->isEnabled(), resetEnabled);
    QCOMPARE(shows(module, u"focus.acknowledge"_s), acknowledge);
    QCOMPARE(shows(module, u"focus.recovery"_s), recovery);
    QCOMPARE(text(module, u"focus.status"_s), status);
    QCOMPARE(find(module, u"focus.status"_s)->accessibleDescription(), statusTitle);
    QCOMPARE(text(module, u"focus.clock"_s), clock);
    QCOMPARE(find(module, u"focus.clock"_s)->accessibleDescription(), clock);
    // The intention, clock and switches stay usable whatever the state.
    for (const QString &name : {u"focus.intention"_s, u"focus.completionSound"_s, u"focus.notifications"_s}) {
        QVERIFY2(shows(module, name), qPrintable(name));
        QVERIFY2(find(module, name)->isEnabled(), qPrintable(name));
    }
}

void tst_FocusModule::startPauseRoundTrip()
{
    StoreFixture fixture;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    FocusSession &session = *fixture.focus;

    find<QPushButton>(module, u"focus.start"_s)->click();
    QCOMPARE(session.phase(), FocusSession::Phase::running);
    QVERIFY(shows(module, u"focus.pause"_s));
    QVERIFY(!shows(module, u"focus.start"_s));

    // 1500 - 12.3 leaves 1487.7 seconds, shown as 1488, which is 24:48. The clock then stands
    // still, so pausing must keep that text.
    fixture.clock.continuous += 12.3;
    session.tickNow();
    QCOMPARE(text(module, u"focus.clock"_s), u"24:48"_s);

    find<QPushButton>(module, u"focus.pause"_s)->click();
    QCOMPARE(session.phase(), FocusSession::Phase::paused);
    QCOMPARE(text(module, u"focus.start"_s), u"Resume focus"_s);
    QCOMPARE(text(module, u"focus.clock"_s), u"24:48"_s);

    find<QPushButton>(module, u"focus.start"_s)->click();
    QCOMPARE(session.phase(), FocusSession::Phase::running);

    // Reset works from a running session too. It restores the full time and then has nothing left
    // to reset, so it disables itself.
    find<QPushButton>(module, u"focus.reset"_s)->click();
    QCOMPARE(session.phase(), FocusSession::Phase::idle);
    QCOMPARE(text(module, u"focus.clock"_s), u"25:00"_s);
    QVERIFY(!find(module, u"focus.reset"_s)->isEnabled());
}

void tst_FocusModule::acknowledgeClearsTheCompletion()
{
    StoreFixture fixture;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    enter(fixture, State::completed);

    find<QPushButton>(module, u"focus.acknowledge"_s)->click();
    QVERIFY(!fixture.focus->hasUnacknowledgedCompletion());
    // Acknowledging clears only the notice; the session stays completed until it is started again
    // or reset.
    QCOMPARE(fixture.focus->phase(), FocusSession::Phase::completed);
    QVERIFY(!shows(module, u"focus.acknowledge"_s));
}

// Each row lists the widgets that must be on screen but disabled while quitting. The lists differ
// because an offer shows the recovery buttons, and a completed session the ordinary controls.
void tst_FocusModule::whileQuittingOnlyTheNotificationRetryStaysEnabled_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QString>("status");
    QTest::newRow("saved session offered")
        << State::offer << QStringList {u"focus.recovery.resume"_s, u"focus.recovery.fresh"_s, u"focus.notifications"_s}
        << u"A saved session needs your choice."_s;
    QTest::newRow("completed, save failed") << State::completed
                                            << QStringList {u"focus.start"_s, u"focus.reset"_s, u"focus.acknowledge"_s,
                                                   u"focus.checkpoint.retry"_s, u"focus.notifications"_s}
                                            << u"Saving your session before quitting…"_s;
}

void tst_FocusModule::whileQuittingOnlyTheNotificationRetryStaysEnabled()
{
    QFETCH(State, state);
    QFETCH(QStringList, disabled);
    QFETCH(QString, status);

    StoreFixture fixture;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    enter(fixture, state);

    // An earlier alert that cannot be cleared puts the error and its retry on screen.
    const QString stale = FocusNotificationIdentity {QUuid::createUuid(), QUuid::createUuid()}.identifier();
    fixture.provider->pending = {stale};
    fixture.provider->stuck = {stale};
    // No current session is named, so the old alert counts as stale. The error appears only later,
    // hence the check that keeps the event loop running.
    fixture.notifications->reconcileLaunch(std::nullopt);
    QTRY_VERIFY(fixture.notifications->errorMessage().has_value());

    focus_fakes::Gate gate;
    // The gate holds the preparation open until it is released below, so every check in between
    // sees a session that is still quitting.
    auto quitting = fixture.focus->prepareToQuit(gate.step());
    QVERIFY(fixture.focus->isPreparingToQuit());
    // Puts the failed save on screen, which brings up the checkpoint retry button listed for this
    // row.
    if (state == State::completed)
        fixture.focus->setRecoveryError(u"The disk is full."_s);

    // Visibility is checked as well, since a hidden button would prove nothing about what the user
    // can press.
    for (const QString &name : disabled) {
        QVERIFY2(shows(module, name), qPrintable(name));
        QVERIFY2(!find(module, name)->isEnabled(), qPrintable(name));
    }
    QVERIFY(shows(module, u"focus.notificationRetry"_s));
    QVERIFY(find(module, u"focus.notificationRetry"_s)->isEnabled());
    QCOMPARE(text(module, u"focus.status"_s), status);

    // Releasing with false ends the preparation without quitting, so all the listed widgets must
    // become usable again.
    gate.release(false);
    QVERIFY(!fixture.focus->isPreparingToQuit());
    for (const QString &name : disabled)
        QVERIFY2(find(module, name)->isEnabled(), qPrintable(name));
}

void tst_FocusModule::captionFollowsTheRestoredDuration()
{
    StoreFixture fixture;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    QCOMPARE(text(module, u"focus.caption"_s), u"25 MINUTES, JUST FOR THIS"_s);

    // An idle snapshot is taken over at once, without an offer. Its 90 seconds show that the
    // caption counts whole minutes (90 / 60 gives 1) while the clock keeps the rest as 01:30.
    restoreFrom(fixture, snapshotBytes(FocusRecoveryPhase::idle, 90.0, 90.0));
    QCOMPARE(text(module, u"focus.caption"_s), u"1 MINUTES, JUST FOR THIS"_s);
    QCOMPARE(text(module, u"focus.clock"_s), u"01:30"_s);
}

void tst_FocusModule::intentionFollowsBothWays()
{
    StoreFixture fixture({{FocusPreferences::intentionKey, u"Read"_s}});
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    auto *field = find<QLineEdit>(module, u"focus.intention"_s);
    QCOMPARE(field->text(), u"Read"_s);
    QCOMPARE(field->accessibleName(), u"Focus intention"_s);

    // Puts the cursor behind the four letters of "Read", so the typed text is appended.
    field->setCursorPosition(4);
    QTest::keyClicks(field, u" a chapter"_s);
    QCOMPARE(fixture.store->focusPreferences().intention(), u"Read a chapter"_s);
    QCOMPARE(fixture.defaults->stringValue(FocusPreferences::intentionKey), std::optional(u"Read a chapter"_s));

    // The opposite direction: a change made outside the field must replace its text.
    fixture.store->focusPreferences().setIntention(u"Sketch"_s);
    QCOMPARE(field->text(), u"Sketch"_s);
}

void tst_FocusModule::migratesTheIntentionOnceOnShow()
{
    StoreFixture fixture;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    // The value is optional, so this means that the key is absent, not that it is stored as false.
    QVERIFY(!fixture.defaults->boolValue(FocusPreferences::intentionMigratedKey));

    module.show();
    QCOMPARE(fixture.defaults->boolValue(FocusPreferences::intentionMigratedKey), std::optional(true));
    QCOMPARE(fixture.defaults->stringValue(FocusPreferences::intentionKey), std::optional(QString()));

    // Shown again once the flag is set: nothing is migrated, so a missing key stays missing.
    fixture.defaults->setValue(FocusPreferences::intentionKey, QCborValue());
    // Hiding comes first because showing a widget that is already visible sends no new show event.
    module.hide();
    module.show();
    QVERIFY(!fixture.defaults->stringValue(FocusPreferences::intentionKey));
}

void tst_FocusModule::completionSoundSwitch()
{
    StoreFixture fixture;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    auto *box = find<QCheckBox>(module, u"focus.completionSound"_s);
    QVERIFY(box->isChecked());
    // Drops what was logged so far, so the list below holds only the cue of this click.
    fixture.log.clear();

    // One click must reach the stored preference and the running session alike, and play a single
    // cue.
    box->click();
    QVERIFY(!fixture.store->focusPreferences().completionSoundEnabled());
    QVERIFY(!fixture.focus->completionSoundEnabled());
    QCOMPARE(fixture.cues(), QStringList {u"toggle"_s});

    fixture.store->focusSettings().setCompletionSoundEnabled(true); // from Settings
    QVERIFY(box->isChecked());
}

void tst_FocusModule::transitionsFollowReduceMotion_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("animated") << false;
    QTest::newRow("Reduce Motion") << true;
}

void tst_FocusModule::transitionsFollowReduceMotion()
{
    QFETCH(bool, reduceMotion);
    StoreFixture fixture;
    ui::Environment environment;
    environment.setReduceMotion(reduceMotion);
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    environment.attachTo(&module);

    // Starting changes both the visible button and the status text, so both widgets fade. A
    // graphics effect on a widget is the sign of a fade in progress; with reduced motion none may
    // appear.
    fixture.focus->start();
    QWidget *pause = find(module, u"focus.pause"_s);
    QWidget *status = find(module, u"focus.status"_s);
    QCOMPARE(pause->graphicsEffect() != nullptr, !reduceMotion);
    QCOMPARE(status->graphicsEffect() != nullptr, !reduceMotion);
    // A fade ends by handing the widget back to plain painting.
    QTRY_VERIFY(!pause->graphicsEffect() && !status->graphicsEffect());

    // A tick that does not change the phase or the status text starts no transition.
    fixture.clock.continuous += 1.0;
    // The tick updates the view before it returns, so a wrongly started fade would already be
    // visible as an effect.
    fixture.focus->tickNow();
    QVERIFY(!pause->graphicsEffect() && !status->graphicsEffect());
}

void tst_FocusModule::closingExplanationFollowsTheTrayFlag()
{
    StoreFixture fixture;
    ui::Environment environment;
    FocusModule module(
        *fixture.focus, fixture.store->focusPreferences(), fixture.notifications, fixture.store->focusSettings());
    environment.attachTo(&module);
    // Without a tray icon closing the window quits: the sentence must not promise otherwise.
    QCOMPARE(text(module, u"focus.statusExplanation"_s),
        u"Closing the window quits Plenk; Focus is saved paused for next time."_s);
    // Changed after the module is attached: the sentence must follow the flag without the screen
    // being rebuilt.
    environment.setKeepsRunningWhenClosed(true);
    QCOMPARE(text(module, u"focus.statusExplanation"_s),
        u"Closing the window keeps Focus running. Quit saves it paused, ready for you to resume next time."_s);
}

// Widgets need a full application object, which this macro creates.
QTEST_MAIN(tst_FocusModule)
#include "tst_focusmodule.moc"
