#include "app/PlenkApp.h"
#include "app/PlenkStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include "sound/RecordingSoundBackend.h"

#include <QTest>

using namespace Qt::StringLiterals;
using plenk::FocusNotificationIntent;
using plenk::InteractionSound;
using plenk::KeepAwakeSound;
using plenk::PlenkModule;
using plenk::SpacePreset;

class tst_PlenkApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forwardsFocusIntents_data();
    void forwardsFocusIntents();
    void focusSounds_data();
    void focusSounds();
    void keepAwakeSounds_data();
    void keepAwakeSounds();
    void buildsTheStoreFromSettings();
    void firstLaunchShowsTheWelcomeWithSoundSuspended();
};

namespace {

FocusNotificationIntent running(double deadline)
{
    return {FocusNotificationIntent::Kind::running, u"plenk.focus.v1.a.b"_s, deadline};
}

plenk::platform::AppPaths testPaths()
{
    return {u"/nonexistent/data/Plenk"_s, u"/nonexistent/config/plenk"_s, u"/nonexistent/runtime"_s};
}

} // namespace

void tst_PlenkApp::forwardsFocusIntents_data()
{
    QTest::addColumn<FocusNotificationIntent>("desired");
    QTest::addColumn<bool>("lastSucceeded");
    QTest::addColumn<FocusNotificationIntent>("intent");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("new intent") << FocusNotificationIntent::cancel() << true << running(1600.0) << true;
    QTest::newRow("same after a successful pass") << running(1600.0) << true << running(1600.0) << false;
    QTest::newRow("same after a failed pass") << running(1600.0) << false << running(1600.0) << true;
    QTest::newRow("other deadline") << running(1600.0) << true << running(1700.0) << true;
}

void tst_PlenkApp::forwardsFocusIntents()
{
    QFETCH(FocusNotificationIntent, desired);
    QFETCH(bool, lastSucceeded);
    QFETCH(FocusNotificationIntent, intent);
    QFETCH(bool, forwarded);
    plenk::StandInCallLog log;
    plenk::FocusNotifications notifications(true, [] { return 0.0; });
    notifications.setDesired(desired);
    notifications.setLastSucceeded(lastSucceeded);
    notifications.setCallLog(&log);

    plenk::forwardFocusNotificationIntent(&notifications, intent);

    QCOMPARE(notifications.desired(), forwarded ? intent : desired);
    QCOMPARE(log.entries(), forwarded ? QStringList {u"notifications.scheduleSync"_s} : QStringList());
    plenk::forwardFocusNotificationIntent(nullptr, intent); // absent notifications are tolerated
}

void tst_PlenkApp::focusSounds_data()
{
    QTest::addColumn<InteractionSound>("cue");
    QTest::addColumn<QString>("played");
    QTest::newRow("completion") << InteractionSound::success << u"playFocusCompletion"_s;
    QTest::newRow("button") << InteractionSound::buttonPress << u"play(buttonPress)"_s;
}

void tst_PlenkApp::focusSounds()
{
    QFETCH(InteractionSound, cue);
    QFETCH(QString, played);
    auto defaults = plenk::platform::UserDefaults::inMemory();
    QStringList log;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&log));
    log.clear();
    plenk::playFocusSound(sound, cue);
    QCOMPARE(log, QStringList {played});
}

void tst_PlenkApp::keepAwakeSounds_data()
{
    QTest::addColumn<KeepAwakeSound>("keepAwakeSound");
    QTest::addColumn<InteractionSound>("cue");
    QTest::newRow("start") << KeepAwakeSound::start << InteractionSound::buttonPress;
    QTest::newRow("stop") << KeepAwakeSound::stop << InteractionSound::buttonPress;
    QTest::newRow("complete") << KeepAwakeSound::complete << InteractionSound::success;
}

void tst_PlenkApp::keepAwakeSounds()
{
    QFETCH(KeepAwakeSound, keepAwakeSound);
    QFETCH(InteractionSound, cue);
    auto defaults = plenk::platform::UserDefaults::inMemory();
    QStringList log;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&log));
    plenk::playKeepAwakeSound(sound, keepAwakeSound);
    QCOMPARE(sound.lastPlayedSound(), std::optional(cue));
}

void tst_PlenkApp::buildsTheStoreFromSettings()
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    defaults->setValue(u"plenk.welcome.completed.v1"_s, true);
    defaults->setValue(u"plenk.focus.notificationsEnabled"_s, true);
    defaults->setValue(u"plenk.focus.completionSoundEnabled"_s, false);
    defaults->setValue(u"plenk.navigation.lastModule"_s, u"sounds"_s);
    defaults->setValue(u"plenk.space.selected"_s, u"lateNight"_s);

    const plenk::PlenkApp app(std::move(defaults), testPaths());
    const plenk::PlenkStore &store = app.store();

    QCOMPARE(store.selection(), PlenkModule::sounds);
    QCOMPARE(store.selectedSpace(), SpacePreset::midnightDesk);
    QCOMPARE(store.defaults().stringValue(u"plenk.space.selected"_s), std::optional(u"midnightDesk"_s));
    QVERIFY(!store.isShowingWelcome());
    QVERIFY(!store.sound().isSuspended());
    QVERIFY(store.focusNotifications());
    QVERIFY(store.focusNotifications()->isEnabled());
    QVERIFY(!store.focus().completionSoundEnabled());
    QCOMPARE(store.focus().duration(), 1500.0);
    QVERIFY(store.focus().storage());
    QCOMPARE(store.focus().storage()->fileURL(), u"/nonexistent/data/Plenk/Focus/session.json"_s);
    QVERIFY(!store.hasDeferredServices());
}

void tst_PlenkApp::firstLaunchShowsTheWelcomeWithSoundSuspended()
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    defaults->setValue(u"plenk.welcome.completed.v1"_s, u"yes"_s); // not a Boolean: not completed
    const plenk::PlenkApp app(std::move(defaults), testPaths());

    QVERIFY(app.store().isShowingWelcome());
    QVERIFY(app.store().sound().isSuspended());
    QVERIFY(!app.store().welcome().hasCompleted());
    QVERIFY(!app.store().focusNotifications()->isEnabled());
    QCOMPARE(app.store().selection(), PlenkModule::home);
}

QTEST_GUILESS_MAIN(tst_PlenkApp)
#include "tst_plenkapp.moc"
