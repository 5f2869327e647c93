/*
 * Drives the main window and the feedback window as a user would, by closing, showing, typing,
 * tabbing and clicking, then reads the outcome from the store, the widgets or recorded callbacks.
 * Cases about the main window alone build a Window, which wires one MainWindow to a scene and to
 * callbacks that only record. Cases that need several windows or the app delegate build AppWindows
 * over a bare ShellFixture instead. Each case makes its own fixture, so no state passes from one
 * to the next. Exposure and activation arrive through the event loop, so checks that depend on
 * them wait first.
 */
#include "settings/feedback/FeedbackDraft.h"
#include "settings/WelcomeState.h"
#include "ShellFixture.h"
#include "sound/SoundService.h"

#include "app/MainWindowScene.h"
#include "app/PlenkAppDelegate.h"
#include "app/views/AppWindows.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusSession.h"
#include "app/views/DashboardView.h"
#include "app/views/FeedbackWindow.h"
#include "app/views/MainWindow.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Environment.h"
#include "ui/views/PageHeading.h"
#include "ui/views/RetroButton.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QAction>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// The callbacks capture this, so a Window must stay where it was built and not be copied or moved.
// Members are built in declaration order, whatever the initializer list says: the scene needs the
// fixture's store, and the main window needs the store, the scene and the accessibility settings.
struct Window {
    // Passing false gives a first launch with the welcome still due. Ownership of settings goes to
    // the fixture, so a caller has to read what it needs from them beforehand.
    explicit Window(bool welcomeCompleted = true, std::unique_ptr<platform::UserDefaults> settings = {})
        : fixture(welcomeCompleted, std::move(settings))
        , scene(fixture.store(),
              [this](const QString &action) {
                  // The question is recorded before it is answered, so refused exits are counted
                  // too.
                  exitQuestions.append(action);
                  return allowExit;
              })
        , window(fixture.store(), scene, accessibility,
              PlenkCommands::Actions {
                  .openMainWindow = {},
                  .openFeedbackWindow = {},
                  .confirmExit = [this](const QString &action) { return scene.confirmExit(action); },
                  .quit = [this] { ++quits; },
                  .navigationBlocked = {},
              })
    {
    }

    // Declared first and therefore destroyed last: the scene and the window use its store until
    // they are gone.
    ShellFixture fixture;
    QStringList exitQuestions;
    // Read each time a question is asked, so a test can change the answer between two closings.
    bool allowExit = true;
    // Counts quit requests in place of ending the test process.
    int quits = 0;
    AccessibilitySettings accessibility;
    MainWindowScene scene;
    MainWindow window;
};

} // namespace

class tst_MainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frame();
    void closingAsksAndQuitsWithoutTray();
    void appearingTellsTheStore();
    void welcomeSheetLetsAFirstLaunchIn();
    void revisitedWelcomeCanBeDismissed();
    void paletteFollowsTheSpace();
    void feedbackWindow();
    void notificationClickOpensFocus();
    void keyboardStopsAreNamed();
    void settingsBanner_data();
    void settingsBanner();
};

void tst_MainWindow::frame()
{
    Window window;
    QCOMPARE(window.window.objectName(), u"main"_s);
    QCOMPARE(window.window.windowTitle(), u"plenk."_s);
    QCOMPARE(window.window.size(), QSize(1180, 850));
    QCOMPARE(window.window.dashboard()->minimumSize(), QSize(660, 640));
    QStringList menus;
    // The ampersands belong to the action texts: they mark the mnemonic letters.
    for (const QAction *action : window.window.menuBar()->actions())
        menus.append(action->text());
    QCOMPARE(menus, QStringList({u"&Plenk"_s, u"&View"_s, u"&Go"_s, u"&Help"_s}));
    // F10 opens the menu bar at its first menu.
    window.window.show();
    window.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.window));
    QTest::keyClick(&window.window, Qt::Key_F10);
    // activeAction() is null while no menu is highlighted, so a key press that did nothing fails
    // here.
    QCOMPARE(window.window.menuBar()->activeAction(), window.window.menuBar()->actions().value(0));
}

void tst_MainWindow::closingAsksAndQuitsWithoutTray()
{
    Window window;
    window.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));

    // A refused exit makes close() return false, leaves the window on screen and asks for no quit.
    window.allowExit = false;
    QVERIFY(!window.window.close());
    QVERIFY(window.window.isVisible());
    QCOMPARE(window.quits, 0);

    bool trayIcon = true;
    // The predicate captures trayIcon by reference, so changing the variable later changes the
    // answer without installing it again.
    window.window.setKeepsRunningWhenClosed([&trayIcon] { return trayIcon; });
    window.allowExit = true;
    QVERIFY(window.window.close());
    QCOMPARE(window.quits, 0); // the tray keeps the process

    window.window.show();
    trayIcon = false;
    QVERIFY(window.window.close());
    QCOMPARE(window.quits, 1);
    // Three closings, one question each: refused, kept alive by the tray, and quitting. The
    // question is asked even when the process would go on running.
    QCOMPARE(window.exitQuestions,
        QStringList({u"closing this window"_s, u"closing this window"_s, u"closing this window"_s}));
}

void tst_MainWindow::appearingTellsTheStore()
{
    Window window;
    PlenkStore &store = window.fixture.store();
    QVERIFY(!store.dashboardIsVisible());
    window.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));
    QVERIFY(store.dashboardIsVisible());
    // hide() delivers its event before it returns, so this check needs no wait.
    window.window.hide();
    QVERIFY(!store.dashboardIsVisible());
}

void tst_MainWindow::welcomeSheetLetsAFirstLaunchIn()
{
    Window window(false);
    PlenkStore &store = window.fixture.store();
    // Showing is left to the scene as a callback; the wait below fails if the scene does not run
    // it.
    window.scene.presentDashboardOnce([&window] { window.window.show(); });
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));
    // The sheet may appear later than the window, so its pointer is polled before it is fetched
    // and used.
    QTRY_VERIFY(window.window.welcomeSheet());
    WelcomeView *sheet = window.window.welcomeSheet();
    QTRY_VERIFY(sheet->isVisible());
    QVERIFY(!sheet->canDismiss());
    QCOMPARE(sheet->findChild<PageHeading *>(u"welcome.heading"_s)->titleLabel()->text(), u"welcome to plenk."_s);
    QCOMPARE(sheet->focusWidget(), sheet->findChild<RetroButton *>(u"welcome.continue"_s));

    // Not dismissible before the first completion.
    sheet->reject();
    QVERIFY(store.isShowingWelcome());
    QVERIFY(sheet->isVisible());

    // The keyboard alone gets through: a Space, Return for Continue, Return for Enter Plenk.
    sheet->findChild<QAbstractButton *>(u"welcome.space.midnightDesk"_s)->click();
    QCOMPARE(store.selectedSpace(), SpacePreset::morningCafe); // nothing real until the end
    // click() does not move the keyboard focus, so Return still reaches Continue. The focus widget
    // is asked for again at each step, because the second step has its own button.
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
    QCOMPARE(sheet->step(), 2);
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
    QVERIFY(!store.isShowingWelcome());
    QVERIFY(store.welcome().hasCompleted());
    QCOMPARE(store.selectedSpace(), SpacePreset::midnightDesk);
    // The store is finished with the welcome at once, but the sheet may go later. The sheet
    // pointer must not be used from here on.
    QTRY_VERIFY(!window.window.welcomeSheet());
    QVERIFY(!store.sound().isSuspended());
}

void tst_MainWindow::revisitedWelcomeCanBeDismissed()
{
    Window window;
    PlenkStore &store = window.fixture.store();
    window.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));
    store.revisitWelcome();
    // welcomeSheet() is null until the sheet exists. Both halves are evaluated again on each poll,
    // and the first guards the second.
    QTRY_VERIFY(window.window.welcomeSheet() && window.window.welcomeSheet()->isVisible());
    // The same call leaves the sheet open on a first launch; here the welcome was completed
    // before, so it closes.
    window.window.welcomeSheet()->reject();
    QVERIFY(!store.isShowingWelcome());
    QTRY_VERIFY(!window.window.welcomeSheet());
}

void tst_MainWindow::paletteFollowsTheSpace()
{
    Window window;
    window.accessibility.setReduceMotion(true); // no fade: the new palette applies at once
    window.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));
    window.fixture.store().selectSpace(SpacePreset::stillwater);
    QVERIFY(window.window.environment().palette() == PlenkPalette::stillwater());

    // With motion allowed the palette may arrive gradually, so the check polls for the final one
    // instead of comparing at once.
    window.accessibility.setReduceMotion(false);
    window.fixture.store().selectSpace(SpacePreset::rainyWindow);
    QTRY_VERIFY(window.window.environment().palette() == PlenkPalette::rainyWindow());
}

void tst_MainWindow::feedbackWindow()
{
    ShellFixture fixture;
    AppWindows windows(fixture.store(), [] {});
    FeedbackWindow &feedback = windows.feedbackWindow();
    QCOMPARE(feedback.objectName(), u"feedback"_s);
    QCOMPARE(feedback.windowTitle(), u"Feedback · plenk."_s);
    QCOMPARE(feedback.size(), QSize(560, 650));
    QVERIFY(feedback.minimumSizeHint().width() >= 460 && feedback.minimumSizeHint().height() >= 540);

    // "Report a bug…" with the window open switches the kind and keeps the typed text.
    windows.mainWindow().commands()->feedbackAction()->trigger();
    QVERIFY(feedback.isVisible());
    // This pointer is used again after the kind has changed, so the form has to keep the same
    // editor widget.
    auto *editor = feedback.findChild<QPlainTextEdit *>(u"feedback.message"_s);
    QTest::keyClicks(editor, u"It froze"_s);
    windows.mainWindow().commands()->bugAction()->trigger();
    QCOMPARE(fixture.store().feedback().kind(), FeedbackKind::bug);
    QVERIFY(feedback.findChild<QAbstractButton *>(u"feedback.kind.bug"_s)->isChecked());
    QCOMPARE(editor->toPlainText(), u"It froze"_s);
    QVERIFY(feedback.isVisible());

    // Escape closes the window; the draft stays for the next time.
    QVERIFY(QTest::qWaitForWindowActive(&feedback));
    // Escape is sent to the editor, where the user would be typing, and must still close the
    // window around it.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!feedback.isVisible());
    QCOMPARE(fixture.store().feedback().message(), u"It froze"_s);
}

void tst_MainWindow::notificationClickOpensFocus()
{
    ShellFixture fixture;
    AppWindows windows(fixture.store(), [] {});
    windows.connectDelegate(fixture.app->delegate());
    windows.start();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.mainWindow()));
    // Hidden first, so the last check passes only if the activation shows the window again.
    windows.mainWindow().hide();

    fixture.app->delegate().notificationActivated(fixture.store().focus().identity().identifier());
    QCOMPARE(fixture.store().selection(), PlenkModule::focus);
    QVERIFY(windows.mainWindow().isVisible()); // brought back to the front
}

void tst_MainWindow::keyboardStopsAreNamed()
{
    Window window;
    window.window.show();
    window.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.window));
    QCOMPARE(window.window.focusWidget(), window.window.dashboard()->sidebarToggle());
    // Every Tab stop says what it is.
    const auto name = [](QWidget *w) {
        // A widget without an accessible interface yields an empty name and so fails like an
        // unnamed one.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    QWidget *start = &window.window;
    // The focus chain is a ring, so the walk ends when it comes back to the window.
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        // Only widgets that Tab can reach now are checked; hidden or disabled ones are passed
        // over.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(start) && w->isEnabled())
            QVERIFY2(!name(w).isEmpty(),
                qPrintable(w->objectName() + u" "_s + QString::fromLatin1(w->metaObject()->className())));
    }
}

// The sentences hold placeholders because the temporary folder, and with it both paths, is known
// only once a row runs.
void tst_MainWindow::settingsBanner_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("sentence"); // <path>: the settings path, <aside>: where it went; empty: no banner
    QTest::newRow("opened") << u"file"_s << QString();
    QTest::newRow("in memory by choice") << u"memory"_s << QString();
    QTest::newRow("cannot be opened")
        << u"blocked"_s << u"Plenk could not open its settings file at <path>. Changes in this run will not be kept."_s;
    QTest::newRow("damaged, moved aside")
        << u"damaged"_s
        << u"The settings file was damaged, so Plenk moved it aside to <aside> and started with fresh settings."_s;
}

void tst_MainWindow::settingsBanner()
{
    QFETCH(QString, setup);
    QFETCH(QString, sentence);
    // Declared before the settings and the window, so the folder is removed after both are gone.
    QTemporaryDir root;
    // The plenk folder does not exist yet. The "file" row creates nothing, so open() has to cope
    // with that without a banner.
    QString path = root.path() + u"/plenk/defaults.sqlite3"_s;
    std::unique_ptr<platform::UserDefaults> settings;
    if (setup == u"memory") {
        settings = platform::UserDefaults::inMemory();
    } else {
        if (setup == u"blocked") {
            // A file where the folder should be: nothing can be created below it.
            QFile blocker(root.path() + u"/plenk"_s);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (setup == u"damaged") {
            QVERIFY(QDir().mkpath(root.path() + u"/plenk"_s));
            // The file is flushed and closed at the end of this branch, before open() reads the
            // path.
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // A run of the letter x has no SQLite header, so it cannot be read as a database.
            damaged.write(QByteArray(4096, 'x'));
        }
        settings = platform::UserDefaults::open(path);
    }
    // This runs for the blocked row too, so open() must return a usable object even when there is
    // no file behind it.
    settings->setValue(u"plenk.welcome.completed.v1"_s, QCborValue(true));
    // Has to come before the move below, which leaves settings null.
    const QString aside = settings->movedAsidePath();
    Window window(true, std::move(settings));
    window.window.show();
    auto *banner = window.window.findChild<QWidget *>(u"settingsBanner"_s);
    QVERIFY(banner);
    // The banner widget exists in every row; only its visibility differs.
    QCOMPARE(banner->isVisible(), !sentence.isEmpty());
    if (sentence.isEmpty())
        return;
    // replace() edits in place, so it works on a copy. A sentence without one of the placeholders
    // passes through that step unchanged.
    QCOMPARE(window.window.findChild<QLabel *>(u"settingsBanner.text"_s)->text(),
        QString(sentence).replace(u"<path>"_s, path).replace(u"<aside>"_s, aside));
    window.window.findChild<QAbstractButton *>(u"settingsBanner.dismiss"_s)->click();
    QVERIFY(!banner->isVisible());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
