/*
 * Builds plenk::PlenkStore through StoreFixture and checks what it does at start-up, in the
 * welcome, when a Space or a Focus setting changes, and as windows show and hide. The fixture
 * seeds the stored settings, and its collaborators write to one shared log, so most checks compare
 * the order of log entries as well as the end state. Many tests clear that log after construction,
 * because start-up itself writes to it. Timing is checked through the fixture's clock and timers,
 * not by waiting. The last test checks that the deferred services stay unbuilt until they are
 * asked for.
 */
#include "sound/AmbientTrack.h"
#include "sound/WelcomeDraft.h"
#include "StoreFixture.h"
#include "utilities/health/SystemHealthService.h"

#include "app/DashboardNavigation.h"
#include "focus/notifications/FocusSettingsSync.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using plenk::PlenkModule;
using plenk::SpacePreset;

namespace {

// Used both to seed the fixture and to read the value back, so the restore and write-back checks
// look at the same entry.
const QString spaceKey = u"plenk.space.selected"_s;

} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. Each run builds its own fixture, so no
// store state passes from one row or test to the next.
class tst_PlenkStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpAppliesTheAmbienceThenTheWelcomeGate_data();
    void startUpAppliesTheAmbienceThenTheWelcomeGate();
    void startUpCopiesTheCompletionSoundPreference();
    void restoresAndWritesBackTheSpace_data();
    void restoresAndWritesBackTheSpace();
    void selectSpace();
    void completeWelcome_data();
    void completeWelcome();
    void completeWelcomeOnlyWhileShown();
    void cancelAndRevisitWelcome();
    void currentWelcomeDraftVolume_data();
    void currentWelcomeDraftVolume();
    void displayGate_data();
    void displayGate();
    void hidingCheckpointsTheFocusSession_data();
    void hidingCheckpointsTheFocusSession();
    void showingBeforeActivationSavesNothing();
    void resigningActiveEndsTheWelcomePreviewFirst();
    void focusNotificationsSetting();
    void focusNotificationsSettingWithoutNotifications();
    void focusCompletionSoundSetting();
    void deferredServicesAreBuiltOnceOnDemand();
};

void tst_PlenkStore::startUpAppliesTheAmbienceThenTheWelcomeGate_data()
{
    QTest::addColumn<bool>("welcomeCompleted");
    QTest::newRow("welcome done") << true;
    QTest::newRow("first launch") << false;
}

void tst_PlenkStore::startUpAppliesTheAmbienceThenTheWelcomeGate()
{
    QFETCH(bool, welcomeCompleted);
    StoreFixture fixture({}, welcomeCompleted);

    // The Space's ambience is applied over 1.6 s without a cue, and a due welcome then stops it.
    const qsizetype space = fixture.indexOf(u"setSpace(morningCafe)"_s);
    // The mix and the fade are part of the logged text, so a changed level or duration makes this
    // lookup fail just as a missing call would.
    const qsizetype ambience = fixture.indexOf(u"setAmbient(cafeMurmur=0.7; 1.6)"_s);
    const qsizetype stop = fixture.indexOf(u"stopAll"_s);
    QVERIFY(space >= 0 && ambience > space);
    // A negative index means the entry is absent. Once the welcome is done, stop is negative and
    // cannot exceed ambience. This check alone would also accept a stopAll logged before the
    // ambience, which is why the next one asks whether there is any stopAll at all.
    QCOMPARE(stop > ambience, !welcomeCompleted);
    QCOMPARE(stop >= 0, !welcomeCompleted);
    QCOMPARE(fixture.cues(), QStringList());
    QCOMPARE(fixture.sound->isSuspended(), !welcomeCompleted);
    QCOMPARE(fixture.store->isShowingWelcome(), !welcomeCompleted);
    QVERIFY(fixture.store->welcomeIsEnabled());
    QCOMPARE(fixture.store->selection(), PlenkModule::home);

    const plenk::DashboardNavigation &navigation = fixture.store->navigation();
    QVERIFY(!navigation.isCompact());
    QVERIFY(navigation.isRailVisible());
    QVERIFY(!navigation.isDrawerOpen());
    // Start-up must not build the deferred services, not even when the welcome is due.
    QVERIFY(!fixture.store->hasDeferredServices());
}

void tst_PlenkStore::startUpCopiesTheCompletionSoundPreference()
{
    // The stored value has to reach the focus session itself, not just the preferences, so both
    // cases ask the session.
    StoreFixture off({{u"plenk.focus.completionSoundEnabled"_s, false}});
    QVERIFY(!off.focus->completionSoundEnabled());
    // A string under this key is not read as a boolean: "no" does not mean off, and the sound
    // stays on as if nothing were stored.
    StoreFixture wrongType({{u"plenk.focus.completionSoundEnabled"_s, u"no"_s}});
    QVERIFY(wrongType.focus->completionSoundEnabled());
}

void tst_PlenkStore::restoresAndWritesBackTheSpace_data()
{
    QTest::addColumn<QCborValue>("stored");
    QTest::addColumn<SpacePreset>("expected");
    // The undefined value stands for a missing key: the test then inserts nothing, and the store
    // falls back to morningCafe.
    QTest::newRow("missing") << QCborValue() << SpacePreset::morningCafe;
    // This row and the next hold stored names that differ from the preset's own raw value. They
    // must still map to a preset, and the store must replace them: after start-up the key holds
    // "midnightDesk", not "lateNight".
    QTest::newRow("lateNight") << QCborValue(u"lateNight"_s) << SpacePreset::midnightDesk;
    QTest::newRow("rainyLibrary") << QCborValue(u"rainyLibrary"_s) << SpacePreset::rainyWindow;
    QTest::newRow("stillwater") << QCborValue(u"stillwater"_s) << SpacePreset::stillwater;
    // A value of the wrong type is treated like a missing one and is overwritten with the
    // fallback.
    QTest::newRow("not a string") << QCborValue(true) << SpacePreset::morningCafe;
}

void tst_PlenkStore::restoresAndWritesBackTheSpace()
{
    QFETCH(QCborValue, stored);
    QFETCH(SpacePreset, expected);
    QHash<QString, QCborValue> settings;
    if (!stored.isUndefined())
        settings.insert(spaceKey, stored);
    StoreFixture fixture(settings);

    QCOMPARE(fixture.store->selectedSpace(), expected);
    // Checked for every row, so the write-back also happens when nothing was stored: the missing
    // row ends with "morningCafe" under the key.
    QCOMPARE(fixture.defaults->stringValue(spaceKey), std::optional(rawValue(expected)));
    QVERIFY(fixture.indexOf(u"setSpace("_s + rawValue(expected) + u')') >= 0);
    // Restoring a Space is not a user's choice, so it plays no buttonPress, unlike selectSpace.
    QCOMPARE(fixture.cues(), QStringList());
}

void tst_PlenkStore::selectSpace()
{
    StoreFixture fixture({{spaceKey, u"rainyWindow"_s}});
    plenk::PlenkStore &store = *fixture.store;
    QSignalSpy changes(&store, &plenk::PlenkStore::selectedSpaceChanged);
    fixture.log.clear();

    // Choosing the Space already selected does nothing at all: no sound call, no cue and no change
    // signal.
    store.selectSpace(SpacePreset::rainyWindow);
    QCOMPARE(fixture.log.entries(), QStringList());
    QCOMPARE(changes.size(), 0);

    store.selectSpace(SpacePreset::stillwater);
    QCOMPARE(store.selectedSpace(), SpacePreset::stillwater);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(fixture.defaults->stringValue(spaceKey), std::optional(u"stillwater"_s));
    QVERIFY(fixture.indexOf(u"setSpace(stillwater)"_s) >= 0);
    // The cue is the last entry, so the scene and its ambience are already set when the button
    // sound plays.
    QCOMPARE(fixture.log.entries().last(), u"play(buttonPress)"_s);
    QCOMPARE(fixture.cues(), QStringList {u"buttonPress"_s});
}

void tst_PlenkStore::completeWelcome_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("navigationCues");
    QTest::newRow("from home") << u"home"_s << QStringList();
    // Completing the welcome leads to Home. From Focus that is a real move and plays panelClose
    // before success; from Home nothing changes, so there is no navigation cue.
    QTest::newRow("from focus") << u"focus"_s << QStringList {u"panelClose"_s};
}

void tst_PlenkStore::completeWelcome()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, navigationCues);
    StoreFixture fixture({{u"plenk.navigation.lastModule"_s, shown}}, /*welcomeCompleted=*/false);
    plenk::PlenkStore &store = *fixture.store;
    fixture.log.clear();
    // Stays at -1 unless the welcome reports itself hidden, so a missing signal fails the size
    // check further down.
    qsizetype logSizeWhenHidden = -1;
    // Notes how long the log is at the moment the sheet hides, which places the signal among the
    // logged calls although the signal itself is not logged.
    connect(&store, &plenk::PlenkStore::isShowingWelcomeChanged, this,
        [&](bool showing) { logSizeWhenHidden = showing ? -1 : fixture.log.entries().size(); });

    store.completeWelcome({SpacePreset::midnightDesk, 0.5, false, true});

    // The choices go through the sound service with cues held back (no buttonPress for the
    // Space) and lift the suspension, then the welcome is marked done, Home is shown, the sheet
    // hides and success plays.
    const qsizetype space = fixture.indexOf(u"setSpace(midnightDesk)"_s);
    const qsizetype ambience = fixture.indexOf(u"setAmbient(deskHum"_s);
    const qsizetype marked = fixture.indexOf(u"welcome.markCompleted"_s);
    QVERIFY(space >= 0 && ambience > space && marked > ambience);
    QCOMPARE(fixture.cues(), navigationCues + QStringList {u"success"_s});
    QCOMPARE(fixture.log.entries().last(), u"play(success)"_s);
    // Exactly one entry may follow the hiding, and the check above says it is success. If the log
    // ends with 8 entries, the signal must have seen 7, the navigation cue among them.
    QCOMPARE(logSizeWhenHidden, fixture.log.entries().size() - 1);
    QCOMPARE(fixture.sound->volume(), 0.5);
    QCOMPARE(store.selection(), PlenkModule::home);
    QVERIFY(!store.isShowingWelcome());
    QCOMPARE(store.selectedSpace(), SpacePreset::midnightDesk);
    // The completion is stored as well as logged, so that a later launch finds the welcome done.
    QCOMPARE(fixture.defaults->boolValue(u"plenk.welcome.completed.v1"_s), std::optional(true));
    QCOMPARE(fixture.defaults->stringValue(spaceKey), std::optional(u"midnightDesk"_s));
    QVERIFY(!fixture.sound->isSuspended());
}

void tst_PlenkStore::completeWelcomeOnlyWhileShown()
{
    StoreFixture fixture;
    fixture.log.clear();
    // The draft is a usable one, but the welcome is not showing, so the call is ignored and
    // neither sound nor settings are touched.
    fixture.store->completeWelcome(fixture.store->currentWelcomeDraft());
    QCOMPARE(fixture.log.entries(), QStringList());
}

void tst_PlenkStore::cancelAndRevisitWelcome()
{
    StoreFixture firstRun({}, false);
    firstRun.log.clear();
    // On a first launch the welcome cannot be cancelled: the call leaves it showing and logs
    // nothing. Cancelling works further down because there the welcome had been completed before
    // and was only reopened.
    firstRun.store->cancelWelcome();
    QVERIFY(firstRun.store->isShowingWelcome());
    QCOMPARE(firstRun.log.entries(), QStringList());

    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    fixture.log.clear();
    // Copies the log at the moment the sheet appears. Looking at it after revisitWelcome returns
    // could not tell whether the cue came before or after the signal.
    QStringList logWhenShown;
    connect(&store, &plenk::PlenkStore::isShowingWelcomeChanged, this, [&](bool showing) {
        if (showing)
            logWhenShown = fixture.log.entries();
    });

    store.revisitWelcome();
    QVERIFY(store.isShowingWelcome());
    QCOMPARE(logWhenShown, QStringList {u"play(panelOpen)"_s}); // the cue comes first
    // Reopening the welcome leaves the ambience running, whereas a welcome due at start-up
    // suspends it.
    QVERIFY(!fixture.sound->isSuspended());

    store.revisitWelcome(); // already shown: no second cue
    QCOMPARE(fixture.cues(), QStringList {u"panelOpen"_s});

    // Starts a preview of another Space than the selected morningCafe, so the restored cafeMurmur
    // below cannot be mistaken for the preview's own rain.
    fixture.sound->startWelcomePreview({SpacePreset::rainyWindow});
    QCOMPARE(fixture.sound->welcomePreviewTrack(), std::optional(plenk::AmbientTrack::rain));
    fixture.log.clear();
    store.cancelWelcome();
    QVERIFY(!store.isShowingWelcome());
    // The preview ends and the Space's own ambience comes back before the closing cue.
    QVERIFY(!fixture.sound->welcomePreviewTrack());
    QCOMPARE(fixture.log.entries(), (QStringList {u"setAmbient(cafeMurmur=0.7; 1.6)"_s, u"play(panelClose)"_s}));
}

void tst_PlenkStore::currentWelcomeDraftVolume_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("expected");
    QTest::newRow("inside") << 0.6 << 0.6;
    // Comparisons with NaN are false, so limiting to a range does not reliably catch it. It needs
    // a case of its own and gives 0.35 rather than either end of the range.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.35;
    QTest::newRow("above one") << 1.4 << 1.0;
    QTest::newRow("below zero") << -0.2 << 0.0;
    // Infinity is an ordinary value above the range, so it ends at 1.0 like 1.4 does, not at the
    // fallback used for NaN.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1.0;
}

void tst_PlenkStore::currentWelcomeDraftVolume()
{
    QFETCH(double, volume);
    QFETCH(double, expected);
    StoreFixture fixture({{spaceKey, u"stillwater"_s}});
    // Only the draft is looked at afterwards: its volume has to lie between 0 and 1 whatever the
    // sound service was given.
    fixture.sound->setVolume(volume);
    fixture.sound->setMuted(true);

    const plenk::WelcomeDraft draft = fixture.store->currentWelcomeDraft();
    QCOMPARE(draft.volume, expected);
    QCOMPARE(draft.space, SpacePreset::stillwater);
    QVERIFY(draft.isMuted);
    // Muting and switching the ambience off are separate choices: a muted service still gives a
    // draft with the ambience enabled.
    QVERIFY(draft.isAmbientEnabled);
}

void tst_PlenkStore::displayGate_data()
{
    QTest::addColumn<bool>("dashboardVisible");
    QTest::addColumn<bool>("appActive");
    QTest::addColumn<bool>("companionVisible");
    // The rule behind the rows is open = companionVisible or (dashboardVisible and appActive). The
    // companion is enough by itself, even while the application is inactive; the dashboard counts
    // only while the application is active.
    QTest::addColumn<bool>("open");
    QTest::newRow("nothing") << false << false << false << false;
    QTest::newRow("dashboard only") << true << false << false << false;
    QTest::newRow("active only") << false << true << false << false;
    QTest::newRow("dashboard and active") << true << true << false << true;
    QTest::newRow("companion") << false << false << true << true;
    QTest::newRow("companion over a hidden dashboard") << false << true << true << true;
    QTest::newRow("everything") << true << true << true << true;
}

void tst_PlenkStore::displayGate()
{
    QFETCH(bool, dashboardVisible);
    QFETCH(bool, appActive);
    QFETCH(bool, companionVisible);
    QFETCH(bool, open);
    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    // The session has to be running, because the ticker is also checked and an idle session would
    // give it nothing to count.
    fixture.focus->start();
    QCOMPARE(fixture.focus->phase(), plenk::FocusSession::Phase::running);
    store.updateFocusDisplay(); // all flags start off: the display is hidden
    QVERIFY(!fixture.focus->displayVisible());
    fixture.log.clear();

    // With these setters the test runs the two update calls itself, after all flags are set, so
    // the gate is judged on the final combination. The setDashboardVisible and setAppActive used
    // in later tests need no such calls.
    store.setDashboardIsVisible(dashboardVisible);
    store.setAppIsActive(appActive);
    store.setCompanionIsVisible(companionVisible);
    store.updateHealthRefresh();
    store.updateFocusDisplay();

    QCOMPARE(store.healthService().isRefreshing(), open);
    QCOMPARE(fixture.focus->displayVisible(), open);
    QCOMPARE(fixture.timers.running(plenk::FocusSessionLoop::ticker), open);
    // Opening the gate takes exactly one reading.
    QCOMPARE(fixture.log.entries(), open ? QStringList {u"health.reading"_s} : QStringList());

    // Running the gate again changes nothing; closing it stops both loops.
    fixture.log.clear();
    store.updateHealthRefresh();
    store.updateFocusDisplay();
    QCOMPARE(fixture.log.entries(), QStringList());
    // The active flag may stay on: with both the dashboard and the companion hidden, neither half
    // of the rule can hold.
    store.setDashboardIsVisible(false);
    store.setCompanionIsVisible(false);
    store.updateHealthRefresh();
    store.updateFocusDisplay();
    QVERIFY(!store.healthService().isRefreshing());
    QVERIFY(!fixture.focus->displayVisible());
    QVERIFY(!fixture.timers.running(plenk::FocusSessionLoop::ticker));
}

void tst_PlenkStore::hidingCheckpointsTheFocusSession_data()
{
    QTest::addColumn<bool>("byDeactivation"); // otherwise by hiding the dashboard
    QTest::addColumn<bool>("decisionPending");
    QTest::addColumn<bool>("preparingToQuit");
    QTest::addColumn<bool>("checkpoints");
    // Makes six rows: each of the two ways to hide, with each of the three session states. Only
    // the plain state may save; a pending decision or a quit under way must leave the stored
    // session alone.
    for (const bool byDeactivation : {false, true}) {
        const char *how = byDeactivation ? "deactivated: " : "hidden: ";
        QTest::addRow("%splain", how) << byDeactivation << false << false << true;
        QTest::addRow("%sdecision pending", how) << byDeactivation << true << false << false;
        QTest::addRow("%spreparing to quit", how) << byDeactivation << false << true << false;
    }
}

void tst_PlenkStore::hidingCheckpointsTheFocusSession()
{
    QFETCH(bool, byDeactivation);
    QFETCH(bool, decisionPending);
    QFETCH(bool, preparingToQuit);
    QFETCH(bool, checkpoints);
    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    plenk::FocusSession &focus = *fixture.focus;
    // Both flags are needed to open the gate without the companion, so taking either one back
    // later closes it.
    store.setDashboardVisible(true);
    store.setAppActive(true);
    focus.start();
    // Moves the continuous clock without waiting. A session of 25 minutes is 1500 s, and 1500 -
    // 100 leaves the 1400 s compared below.
    fixture.clock.continuous += 100; // a checkpoint now saves 1400 s left
    if (decisionPending) {
        // A saved session read back at launch waits for the user's decision.
        focus.pause();
        focus.restoreSavedSession();
        QVERIFY(focus.needsRecoveryDecision());
    }
    // Holds the quit open: the callback waits on the gate, so the session is still preparing to
    // quit while the window hides. It is declared before the task, so the task is destroyed first
    // and never outlives what it waits on.
    focus_fakes::Gate gate;
    // Empty unless the row prepares to quit; otherwise it keeps the unfinished task until the gate
    // is released at the end.
    std::optional<QCoro::Task<bool>> quitting;
    if (preparingToQuit) {
        quitting = focus.prepareToQuit([&gate]() -> QCoro::Task<bool> { co_return co_await gate; });
        QVERIFY(focus.isPreparingToQuit());
    }
    // Taken only after the set-up, since starting, pausing or restoring the session may write too
    // and those writes must not count as a checkpoint.
    const int writesBefore = fixture.focusStorage->writes;
    const QByteArray fileBefore = fixture.focusStorage->file.value_or(QByteArray());

    if (byDeactivation)
        store.setAppActive(false);
    else
        store.setDashboardVisible(false);

    QVERIFY(!store.healthService().isRefreshing());
    QVERIFY(!focus.displayVisible());
    // One fresh sample ticks the session and is then saved, after the gate has closed.
    QCOMPARE(fixture.focusStorage->writes > writesBefore, checkpoints);
    if (checkpoints)
        QCOMPARE(fixture.focusStorage->snapshot().remaining, 1400.0);
    else
        QCOMPARE(fixture.focusStorage->file.value_or(QByteArray()), fileBefore);

    // Showing again never checkpoints.
    const int writesWhenHidden = fixture.focusStorage->writes;
    if (byDeactivation)
        store.setAppActive(true);
    else
        store.setDashboardVisible(true);
    QCOMPARE(fixture.focusStorage->writes, writesWhenHidden);
    QVERIFY(store.healthService().isRefreshing());
    // Lets the waiting callback return, so that the quit task is not left suspended when the test
    // ends.
    if (quitting)
        gate.release(true);
}

// A window shows before the desktop activates the application: being told "not active" then is no
// resignation, and saves nothing.
void tst_PlenkStore::showingBeforeActivationSavesNothing()
{
    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    fixture.focus->start();
    const int writesBefore = fixture.focusStorage->writes;
    store.setDashboardVisible(true);
    // The application was never active, so this goes from inactive to inactive. Treating it as a
    // resignation would save a session nobody has left.
    store.setAppActive(false);
    QCOMPARE(fixture.focusStorage->writes, writesBefore);
    store.setAppActive(true);
    fixture.clock.continuous += 100;
    store.setAppActive(false);
    // Only the step from active to inactive saves, and it saves exactly once.
    QCOMPARE(fixture.focusStorage->writes, writesBefore + 1);
}

void tst_PlenkStore::resigningActiveEndsTheWelcomePreviewFirst()
{
    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    store.setDashboardVisible(true);
    store.setAppActive(true);
    fixture.sound->startWelcomePreview({SpacePreset::stillwater});
    QCOMPARE(fixture.sound->welcomePreviewTrack(), std::optional(plenk::AmbientTrack::waves));
    fixture.log.clear();

    store.setAppActive(false);

    // The Space's ambience replaces the preview; the health refresh stops without a reading.
    const QStringList entries = fixture.log.entries();
    // value(0) gives an empty string when the log is empty, so a missing entry fails the
    // comparison instead of reading past the end. Being first shows that the preview ends before
    // anything else is logged.
    QCOMPARE(entries.value(0), u"setAmbient(cafeMurmur=0.7; 1.6)"_s);
    // A reading belongs to opening the gate; closing it must not take a last one.
    QVERIFY(!entries.contains(u"health.reading"_s));
    QVERIFY(!store.healthService().isRefreshing());
    QVERIFY(!fixture.sound->welcomePreviewTrack());
    QVERIFY(!store.appIsActive());
}

void tst_PlenkStore::focusNotificationsSetting()
{
    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    plenk::FocusNotifications &notifications = *fixture.notifications;
    // Plants an error so that the test can see which calls clear it: setting the same value must
    // keep it, a real change must remove it.
    notifications.setAuthorizationError(u"Alerts are off in system settings."_s);
    fixture.log.clear();

    store.focusSettings().setNotificationsEnabled(false); // already off
    QCOMPARE(fixture.log.entries(), QStringList());
    QCOMPARE(notifications.authorizationRevision(), 0u);
    QVERIFY(notifications.authorizationError());

    store.focusSettings().setNotificationsEnabled(true);
    QVERIFY(store.focusPreferences().notificationsEnabled());
    QCOMPARE(fixture.defaults->boolValue(u"plenk.focus.notificationsEnabled"_s), std::optional(true));
    QVERIFY(notifications.isEnabled());
    QVERIFY(!notifications.authorizationError());
    // The revision goes up by one for each real change, in either direction: 0 after the repeated
    // off, 1 after on, 2 after off again.
    QCOMPARE(notifications.authorizationRevision(), 1u);
    QCOMPARE(fixture.log.entries(), QStringList {u"play(toggle)"_s});

    fixture.log.clear();
    store.focusSettings().setNotificationsEnabled(false);
    QVERIFY(!notifications.isEnabled());
    QCOMPARE(notifications.authorizationRevision(), 2u);
    QCOMPARE(fixture.log.entries(), QStringList {u"play(toggle)"_s});
}

void tst_PlenkStore::focusNotificationsSettingWithoutNotifications()
{
    // With no notifications object the switch must still work: the preference changes and the cue
    // plays, and there is simply nothing to pass the value on to.
    StoreFixture fixture({}, true, /*withNotifications=*/false);
    fixture.log.clear();
    fixture.store->focusSettings().setNotificationsEnabled(true);
    QVERIFY(fixture.store->focusPreferences().notificationsEnabled());
    QCOMPARE(fixture.log.entries(), QStringList {u"play(toggle)"_s});
}

void tst_PlenkStore::focusCompletionSoundSetting()
{
    StoreFixture fixture;
    plenk::PlenkStore &store = *fixture.store;
    fixture.log.clear();

    store.focusSettings().setCompletionSoundEnabled(true); // already on
    QCOMPARE(fixture.log.entries(), QStringList());
    // The sound is on without anything being stored, and a call that changes nothing must not
    // write that default into the settings.
    QVERIFY(!fixture.defaults->contains(u"plenk.focus.completionSoundEnabled"_s));

    store.focusSettings().setCompletionSoundEnabled(false);
    QVERIFY(!store.focusPreferences().completionSoundEnabled());
    // One call has to reach three places, the preference, the running session's own copy and the
    // stored settings. If the session were missed, it would keep its old choice until the next
    // start copied the setting.
    QVERIFY(!fixture.focus->completionSoundEnabled());
    QCOMPARE(fixture.defaults->boolValue(u"plenk.focus.completionSoundEnabled"_s), std::optional(false));
    QCOMPARE(fixture.cues(), QStringList {u"toggle"_s});
}

void tst_PlenkStore::deferredServicesAreBuiltOnceOnDemand()
{
    // Starts with the welcome due and the Shelf as last module, then walks through ordinary use:
    // completing the welcome, changing modules, opening a Shelf item, showing and deactivating.
    // None of these steps may build the services.
    StoreFixture fixture({{u"plenk.navigation.lastModule"_s, u"shelf"_s}}, false);
    plenk::PlenkStore &store = *fixture.store;
    store.completeWelcome(store.currentWelcomeDraft());
    store.select(PlenkModule::focus);
    store.select(PlenkModule::today);
    store.openModule(PlenkModule::shelf);
    store.openShelfItem(u"coffee"_s);
    store.setDashboardVisible(true);
    store.setAppActive(false);
    QCOMPARE(fixture.deferredBuilds, 0);
    QVERIFY(!store.hasDeferredServices());

    // The inbox reads its stored sources when the services are built, not before.
    fixture.defaults->setValue(u"plenk.inbox.sources.v1"_s, QCborValue(QByteArray("not json")));
    // The first call builds and the second returns the same object, as the equal addresses and the
    // count of 1 show. The unreadable sources give an empty list and an error message, not a
    // failed build.
    plenk::DeferredServices &first = store.deferred();
    plenk::DeferredServices &second = store.deferred();
    QCOMPARE(&first, &second);
    QCOMPARE(fixture.deferredBuilds, 1);
    QVERIFY(store.hasDeferredServices());
    QVERIFY(first.inbox().sources().isEmpty());
    QCOMPARE(first.inbox().errorMessage(), plenk::InboxController::savedAccessUnreadableSentence());
    // Today is built idle: inactive, nothing shown, nothing read.
    plenk::TodayController &today = first.today();
    QVERIFY(!today.isAppActive());
    // The dashboard was shown before Today existed, and that is not counted afterwards: a newly
    // built Today starts from zero surfaces.
    QCOMPARE(today.visibleSurfaceCount(), 0);
    QVERIFY(!today.isCadenceRunning());
    QVERIFY(!today.connection(plenk::TodaySourceKind::calendar).connected);
    QCOMPARE(today.connection(plenk::TodaySourceKind::calendar).access, plenk::TodayAccess::notDetermined);
}

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file; without it the class would have no meta-object
// code.
QTEST_GUILESS_MAIN(tst_PlenkStore)
#include "tst_plenkstore.moc"
