/*
 * Checks how MainWindowScene turns window events into store state and calls to the functions it
 * was given. Each test takes a real store from a PlenkApp with in-memory settings and reads the
 * outcome back from it. The scene works on that store by reference, so the app is declared first
 * and outlives the scene. Presenting and appearing are repeated in places, because the first must
 * act once and the second again on each call.
 */
#include "app/MainWindowScene.h"
#include "app/PlenkApp.h"
#include "app/PlenkStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "sound/SoundService.h"

#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// The settings start empty for each app, so the stored welcome flag is the only setting that
// differs between tests. The paths still come from the environment of the test run.
std::unique_ptr<PlenkApp> makeApp(bool welcomeCompleted)
{
    auto defaults = platform::UserDefaults::inMemory();
    if (welcomeCompleted)
        defaults->setValue(u"plenk.welcome.completed.v1"_s, QCborValue(true));
    return std::make_unique<PlenkApp>(std::move(defaults), platform::AppPaths::fromEnvironment());
}

} // namespace

class tst_MainWindowScene : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presentsOnceAndShowsTheDueWelcome();
    void exitQuestionsNameTheAction();
    void appearingLiftsTheSuspensionOnlyWithoutWelcome_data();
    void appearingLiftsTheSuspensionOnlyWithoutWelcome();
    void visibilityAndActivityReachTheStore();
    void appearingTeachesTheDelegateToOpenFocus();
};

void tst_MainWindowScene::presentsOnceAndShowsTheDueWelcome()
{
    auto app = makeApp(false);
    PlenkStore &store = app->store();
    // Makes sure that the welcome seen at the end was raised by presentDashboardOnce and not left
    // over from launch.
    store.setShowingWelcome(false); // as if the first sheet had been dismissed by the window
    MainWindowScene scene(store);
    int opened = 0;
    scene.presentDashboardOnce([&opened] { ++opened; });
    scene.presentDashboardOnce([&opened] { ++opened; });
    QCOMPARE(opened, 1);
    QVERIFY(scene.didPresentDashboard());
    QVERIFY(store.isShowingWelcome());
}

void tst_MainWindowScene::exitQuestionsNameTheAction()
{
    auto app = makeApp(true);
    QStringList asked;
    bool answer = false;
    // The answer is captured by reference, so changing it below changes what the same scene is
    // told.
    MainWindowScene scene(app->store(), [&](const QString &action) {
        asked.append(action);
        return answer;
    });
    // Closing goes through the same question as confirmExit, with the scene supplying its own
    // action text.
    QVERIFY(!scene.shouldCloseMainWindow());
    answer = true;
    QVERIFY(scene.confirmExit(u"quitting Plenk"_s));
    QCOMPARE(asked, QStringList({u"closing this window"_s, u"quitting Plenk"_s}));

    // Without a question function nothing can object, so closing is allowed.
    MainWindowScene permissive(app->store());
    QVERIFY(permissive.shouldCloseMainWindow());
}

void tst_MainWindowScene::appearingLiftsTheSuspensionOnlyWithoutWelcome_data()
{
    QTest::addColumn<bool>("welcomeCompleted");
    QTest::addColumn<bool>("suspendedAfter");
    QTest::newRow("first run: the welcome keeps sound suspended") << false << true;
    QTest::newRow("welcome done: sound comes back") << true << false;
}

void tst_MainWindowScene::appearingLiftsTheSuspensionOnlyWithoutWelcome()
{
    QFETCH(bool, welcomeCompleted);
    QFETCH(bool, suspendedAfter);
    auto app = makeApp(welcomeCompleted);
    PlenkStore &store = app->store();
    // Set by hand so that both rows start suspended; only then does the second row prove that
    // appearing lifts it.
    store.sound().setSuspended(true);
    MainWindowScene scene(store);
    scene.mainWindowAppeared(true);
    QCOMPARE(store.sound().isSuspended(), suspendedAfter);
    QVERIFY(store.dashboardIsVisible());
    QVERIFY(store.appIsActive());
}

void tst_MainWindowScene::visibilityAndActivityReachTheStore()
{
    auto app = makeApp(true);
    PlenkStore &store = app->store();
    MainWindowScene scene(store);
    // The argument concerns activity only: a window that appears inactive still counts as visible.
    scene.mainWindowAppeared(false);
    QVERIFY(store.dashboardIsVisible());
    QVERIFY(!store.appIsActive());
    scene.scenePhaseChanged(true);
    QVERIFY(store.appIsActive());
    scene.appResignedActive();
    QVERIFY(!store.appIsActive());
    scene.mainWindowDisappeared();
    QVERIFY(!store.dashboardIsVisible());
}

void tst_MainWindowScene::appearingTeachesTheDelegateToOpenFocus()
{
    auto app = makeApp(true);
    PlenkStore &store = app->store();
    MainWindowScene scene(store);
    std::function<void()> openFocus;
    int installed = 0;
    int opened = 0;
    // Keeps only the latest action, as a receiver that replaces the old one would.
    scene.setInstallOpenFocus([&](std::function<void()> action) {
        ++installed;
        openFocus = std::move(action);
    });
    scene.setOpenMainWindow([&opened] { ++opened; });

    scene.mainWindowAppeared(true);
    scene.mainWindowAppeared(true); // replaced each time
    QCOMPARE(installed, 2);
    QVERIFY(openFocus);
    openFocus();
    QCOMPARE(store.selection(), PlenkModule::focus);
    // Appearing twice opened nothing by itself; the one call of the installed action did.
    QCOMPARE(opened, 1);
}

QTEST_GUILESS_MAIN(tst_MainWindowScene)
#include "tst_mainwindowscene.moc"
