/*
 * Checks what PlenkApp builds from its settings and paths, and the small functions that pass focus
 * intents and sounds on to their services. The building tests fill in-memory settings, hand them
 * over to the app and read the result from its store. The forwarding tests use a fake provider or
 * a recording backend and look at revisions, logs or the last sound played. The notification work
 * is asynchronous, so finish runs the event loop until a task has delivered its result.
 */
#include "app/PlenkApp.h"
#include "app/PlenkStore.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "settings/WelcomeState.h"
#include "sound/InteractionSound.h"
#include "sound/SoundService.h"
#include "utilities/KeepAwakeProvider.h"

#include "focus/notifications/FakeFocusNotificationProvider.h"
#include "sound/RecordingSoundBackend.h"
#include "sound/SilentSoundBackend.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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
    void forwardsFocusIntents();
    void focusSounds_data();
    void focusSounds();
    void keepAwakeSounds_data();
    void keepAwakeSounds();
    void buildsTheStoreFromSettings();
    void focusSnapshotLivesInTheDataRoot();
    void firstLaunchShowsTheWelcomeWithSoundSuspended();
};

namespace {

// Points at folders that are not expected to exist, so an app built on them finds no saved state.
// The snapshot test needs a real file and uses a temporary folder instead.
plenk::platform::AppPaths testPaths()
{
    return {u"/nonexistent/data/Plenk"_s, u"/nonexistent/config/plenk"_s, u"/nonexistent/runtime"_s};
}

} // namespace

namespace {

// Runs a coroutine to its end on the event loop and hands back its result.
template<typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await task;
}

// Returns an empty optional if the task has not ended after 50 rounds, so a stuck task fails the
// comparison instead of hanging the test.
template<typename T> std::optional<T> finish(QCoro::Task<T> task)
{
    // Shared with the coroutine, which may still be suspended when this function gives up and
    // would otherwise write to a dead local.
    auto out = std::make_shared<std::optional<T>>();
    // QCoro tasks start at once, so one that never has to wait has filled the result before the
    // loop begins.
    collect(std::move(task), out);
    for (int i = 0; i < 50 && !out->has_value(); ++i)
        QCoreApplication::processEvents();
    return *out;
}

} // namespace

void tst_PlenkApp::forwardsFocusIntents()
{
    auto provider = std::make_unique<plenk::test::FakeFocusNotificationProvider>();
    // Taken before the move, because afterwards only the notifications own the fake. It must not
    // be used once they are gone.
    plenk::test::FakeFocusNotificationProvider *fake = provider.get();
    // The clock stands still at 1000, so the deadlines 1300 and 1400 stay in the future however
    // long the test takes.
    plenk::FocusNotifications notifications(std::move(provider), true, [] { return 1000.0; });
    // Only completion is checked here, not the result; the launch pass has to be over before
    // intents are forwarded.
    QVERIFY(finish(notifications.reconcileLaunch(std::nullopt)).has_value());
    const plenk::FocusNotificationIdentity identity {QUuid::createUuid(), QUuid::createUuid()};
    const auto intent = FocusNotificationIntent::running(identity, 1300.0);

    // A failed pass: the same intent is passed on again.
    fake->failAdd = true;
    plenk::forwardFocusNotificationIntent(&notifications, intent);
    // A contained false means the pass ended and failed; an empty optional would mean that it
    // never ended.
    QCOMPARE(finish(notifications.awaitIdle()), std::optional(false));
    quint64 revision = notifications.revision();
    fake->failAdd = false;
    plenk::forwardFocusNotificationIntent(&notifications, intent);
    // Forwarding must compare with the outcome of the last pass too: the intent alone is unchanged
    // and would look like a repeat.
    QVERIFY(notifications.revision() > revision);
    QCOMPARE(finish(notifications.awaitIdle()), std::optional(true));

    // After a successful pass the same intent is dropped; another deadline is not.
    revision = notifications.revision();
    plenk::forwardFocusNotificationIntent(&notifications, intent);
    // An unchanged revision shows that the repeat never reached the scheduling.
    QCOMPARE(notifications.revision(), revision);
    plenk::forwardFocusNotificationIntent(&notifications, FocusNotificationIntent::running(identity, 1400.0));
    QVERIFY(notifications.revision() > revision);
    QCOMPARE(notifications.desired(), FocusNotificationIntent::running(identity, 1400.0));

    plenk::forwardFocusNotificationIntent(nullptr, intent); // absent notifications are tolerated
}

void tst_PlenkApp::focusSounds_data()
{
    QTest::addColumn<plenk::FocusCue>("cue");
    QTest::addColumn<QString>("played");
    QTest::newRow("completion") << plenk::FocusCue::success << u"playFocusCompletion"_s;
    QTest::newRow("button") << plenk::FocusCue::buttonPress << u"play(buttonPress)"_s;
}

void tst_PlenkApp::focusSounds()
{
    QFETCH(plenk::FocusCue, cue);
    QFETCH(QString, played);
    auto defaults = plenk::platform::UserDefaults::inMemory();
    QStringList log;
    plenk::SoundService sound(*defaults, std::make_unique<RecordingSoundBackend>(&log));
    // Drops whatever building the service logged, so the list compared below holds the cue alone
    // and an extra sound would fail.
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
    // Read from the service and not from the log, which has not been cleared since construction.
    QCOMPARE(sound.lastPlayedSound(), std::optional(cue));
}

void tst_PlenkApp::buildsTheStoreFromSettings()
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    defaults->setValue(u"plenk.welcome.completed.v1"_s, true);
    defaults->setValue(u"plenk.focus.notificationsEnabled"_s, true);
    defaults->setValue(u"plenk.focus.completionSoundEnabled"_s, false);
    defaults->setValue(u"plenk.navigation.lastModule"_s, u"sounds"_s);
    // An older stored name: it is expected to select midnightDesk and to be replaced by that name
    // in the settings.
    defaults->setValue(u"plenk.space.selected"_s, u"lateNight"_s);

    // Takes over the settings, so from here on they can be reached only through store.defaults().
    const plenk::PlenkApp app(std::move(defaults), testPaths(), std::make_unique<plenk::SilentSoundBackend>());
    const plenk::PlenkStore &store = app.store();

    QCOMPARE(store.selection(), PlenkModule::sounds);
    QCOMPARE(store.selectedSpace(), SpacePreset::midnightDesk);
    QCOMPARE(store.defaults().stringValue(u"plenk.space.selected"_s), std::optional(u"midnightDesk"_s));
    QVERIFY(!store.isShowingWelcome());
    QVERIFY(!store.sound().isSuspended());
    QVERIFY(store.focusNotifications());
    QVERIFY(store.focusNotifications()->isEnabled());
    QVERIFY(!store.focus().completionSoundEnabled());
    // No duration was stored, so this is the value used when the setting is absent.
    QCOMPARE(store.focus().duration(), 1500.0);
    // Building the store must not build the deferred services; they wait until something asks for
    // them.
    QVERIFY(!store.hasDeferredServices());
}

void tst_PlenkApp::focusSnapshotLivesInTheDataRoot()
{
    QTemporaryDir home;
    // Resolves symbolic links, so the paths hold even where the temporary folder is reached
    // through one.
    const QString root = QDir(home.path()).canonicalPath();
    const plenk::platform::AppPaths paths {root + u"/data/Plenk"_s, root + u"/config/plenk"_s, root + u"/run"_s};
    const plenk::PlenkApp app(
        plenk::platform::UserDefaults::inMemory(), paths, std::make_unique<plenk::SilentSoundBackend>());
    // The event loop does not run before the checks below, so the snapshot must be written within
    // this call, along with the folders above it.
    app.store().focus().start();
    QVERIFY(!app.store().focus().recoveryError());
    QVERIFY(QFileInfo(root + u"/data/Plenk/Focus/session.json"_s).isFile());
}

void tst_PlenkApp::firstLaunchShowsTheWelcomeWithSoundSuspended()
{
    auto defaults = plenk::platform::UserDefaults::inMemory();
    defaults->setValue(u"plenk.welcome.completed.v1"_s, u"yes"_s); // not a Boolean: not completed
    const plenk::PlenkApp app(std::move(defaults), testPaths(), std::make_unique<plenk::SilentSoundBackend>());

    QVERIFY(app.store().isShowingWelcome());
    QVERIFY(app.store().sound().isSuspended());
    QVERIFY(!app.store().welcome().hasCompleted());
    // Nothing was stored for notifications or the last module, so these two checks pin the
    // starting values: off, and home.
    QVERIFY(!app.store().focusNotifications()->isEnabled());
    QCOMPARE(app.store().selection(), PlenkModule::home);
}

QTEST_GUILESS_MAIN(tst_PlenkApp)
#include "tst_plenkapp.moc"
