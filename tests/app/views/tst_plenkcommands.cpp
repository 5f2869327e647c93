/*
 * Runs the application's menu commands against a real store and checks what they do to it. Each
 * test builds its own Commands, whose callbacks count window openings, exit questions and quits
 * instead of performing them. A test triggers a QAction and then reads those counters along with
 * the store's selection, navigation or feedback kind. Flags such as blocked and allowExit are read
 * when a callback runs, so a test can change the answer between two triggers.
 */
#include "settings/feedback/FeedbackDraft.h"
#include "ShellFixture.h"
#include "sound/WelcomeDraft.h"

#include "app/DashboardNavigation.h"
#include "app/views/PlenkCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using namespace plenk;

// QFETCH and addColumn need the enum as a metatype. The macro specialises a Qt template, so it
// stands outside any namespace and spells the type in full.
Q_DECLARE_METATYPE(plenk::PlenkModule)
using namespace Qt::StringLiterals;

namespace {

// Member order matters here: the fixture must exist before the commands that take its store, and
// the counters before the callbacks that use them. The callbacks capture this, so an instance has
// to stay where it was built.
struct Commands {
    explicit Commands(bool welcomeCompleted = true)
        : fixture(welcomeCompleted)
        , commands(fixture.store(),
              PlenkCommands::Actions {
                  .openMainWindow = [this] { ++windowOpened; },
                  .openFeedbackWindow = [this] { feedbackKinds.append(fixture.store().feedback().kind()); },
                  .confirmExit =
                      [this](const QString &action) {
                          // The question is recorded before the answer is given, so refused exits
                          // are listed too.
                          exitQuestions.append(action);
                          return allowExit;
                      },
                  .quit = [this] { ++quits; },
                  .navigationBlocked = [this] { return blocked; },
              })
    {
        // The menu bar is declared after the commands, so it can be filled only in the body, once
        // every member is built.
        commands.populate(&menuBar);
    }

    [[nodiscard]] QList<QAction *> allActions() const
    {
        // The search is recursive, so the entries of submenus are included; an action placed in
        // two menus appears twice.
        QList<QAction *> actions;
        for (const QMenu *menu : menuBar.findChildren<QMenu *>())
            actions.append(menu->actions());
        return actions;
    }

    ShellFixture fixture;
    int windowOpened = 0;
    // Taking the kind inside the callback shows what a window opening at that moment would find,
    // which a look at the store afterwards could not.
    QList<FeedbackKind> feedbackKinds; // the store's kind each time the window was asked for
    QStringList exitQuestions;
    bool allowExit = true;
    int quits = 0;
    bool blocked = false;
    PlenkCommands commands;
    QMenuBar menuBar;
};

} // namespace

class tst_PlenkCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goMenu_data();
    void goMenu();
    void nothingOnControlEight();
    void welcomeDisablesNavigationItems();
    void sidebarItemFollowsTheNavigation();
    void quitAsksFirst();
    void feedbackItemsSetTheKind();
};

void tst_PlenkCommands::goMenu_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<PlenkModule>("module");
    // The index is the position in the menu, and up to Settings the digit is one more: index 6 has
    // Ctrl+7.
    QTest::newRow("home") << 0 << u"Home"_s << u"Ctrl+1"_s << PlenkModule::home;
    QTest::newRow("spaces") << 1 << u"Spaces"_s << u"Ctrl+2"_s << PlenkModule::spaces;
    QTest::newRow("focus") << 2 << u"Focus"_s << u"Ctrl+3"_s << PlenkModule::focus;
    QTest::newRow("sounds") << 3 << u"Sounds"_s << u"Ctrl+4"_s << PlenkModule::sounds;
    QTest::newRow("system") << 4 << u"System"_s << u"Ctrl+5"_s << PlenkModule::system;
    QTest::newRow("shelf") << 5 << u"App shelf"_s << u"Ctrl+6"_s << PlenkModule::shelf;
    QTest::newRow("settings") << 6 << u"Settings"_s << u"Ctrl+7"_s << PlenkModule::settings;
    // The digits skip 8 here, so index 7 has Ctrl+9 and index 8 has Ctrl+0.
    QTest::newRow("solitaire") << 7 << u"Solitaire"_s << u"Ctrl+9"_s << PlenkModule::solitaire;
    QTest::newRow("minesweeper") << 8 << u"Minesweeper"_s << u"Ctrl+0"_s << PlenkModule::minesweeper;
    // The last two entries expect no shortcut, which reads back as empty text.
    QTest::newRow("utilities") << 9 << u"Utility drawer"_s << QString() << PlenkModule::utilities;
    QTest::newRow("coffee") << 10 << u"Coffee mug"_s << QString() << PlenkModule::coffee;
}

void tst_PlenkCommands::goMenu()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, shortcut);
    QFETCH(PlenkModule, module);
    Commands commands;
    auto *go = commands.menuBar.findChild<QMenu *>(u"menu.go"_s);
    QVERIFY(go);
    QCOMPARE(go->title(), u"&Go"_s);
    // One action for each row of the table. A separator would count as an action as well, and
    // checking the size first keeps at(index) in range.
    QCOMPARE(go->actions().size(), 11);
    QAction *action = go->actions().at(index);
    QCOMPARE(action->text(), title);
    // Portable text gives the same "Ctrl+1" form on every platform and in every language.
    QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);

    action->trigger();
    QCOMPARE(commands.fixture.store().selection(), module);
    QCOMPARE(commands.windowOpened, 1);
    action->trigger(); // already shown: the window still comes forward
    QCOMPARE(commands.windowOpened, 2);
}

void tst_PlenkCommands::nothingOnControlEight()
{
    Commands commands;
    const QKeySequence eight(Qt::CTRL | Qt::Key_8);
    // Walks every menu, not only Go, and a failure names the action that took the key.
    for (const QAction *action : commands.allActions())
        QVERIFY2(action->shortcut() != eight, qPrintable(action->text()));
    QCOMPARE(commands.commands.settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(commands.commands.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(commands.commands.sidebarAction()->shortcut(), QKeySequence(Qt::Key_F9));
}

void tst_PlenkCommands::welcomeDisablesNavigationItems()
{
    // Passing false starts the store with the welcome still showing.
    Commands commands(false);
    QVERIFY(commands.fixture.store().isShowingWelcome());
    QVERIFY(!commands.commands.settingsAction()->isEnabled());
    QVERIFY(!commands.commands.sidebarAction()->isEnabled());
    for (const QAction *action : commands.commands.goActions())
        QVERIFY(!action->isEnabled());
    QVERIFY(commands.commands.quitAction()->isEnabled());
    QVERIFY(commands.commands.feedbackAction()->isEnabled());
    QVERIFY(commands.commands.bugAction()->isEnabled());

    // Even when asked directly, nothing moves while the sheet shows.
    commands.commands.open(PlenkModule::focus);
    // The rail starts visible, so a toggle that got through would hide it and fail the check
    // below.
    commands.commands.toggleSidebar();
    QCOMPARE(commands.fixture.store().selection(), PlenkModule::home);
    QVERIFY(commands.fixture.store().navigation().isRailVisible());
    QCOMPARE(commands.windowOpened, 0);

    // The same QAction objects must become enabled again; the menus are not populated a second
    // time.
    commands.fixture.store().completeWelcome(commands.fixture.store().currentWelcomeDraft());
    QVERIFY(commands.commands.settingsAction()->isEnabled());
    for (const QAction *action : commands.commands.goActions())
        QVERIFY(action->isEnabled());
    commands.commands.settingsAction()->trigger();
    QCOMPARE(commands.fixture.store().selection(), PlenkModule::settings);
}

void tst_PlenkCommands::sidebarItemFollowsTheNavigation()
{
    Commands commands;
    QAction *sidebar = commands.commands.sidebarAction();
    DashboardNavigation &navigation = commands.fixture.store().navigation();
    // The text names what the next trigger will do, so a visible sidebar reads "Hide sidebar".
    QCOMPARE(sidebar->text(), u"Hide sidebar"_s);
    sidebar->trigger();
    QVERIFY(!navigation.isRailVisible());
    QCOMPARE(sidebar->text(), u"Show sidebar"_s);

    // Compact: the title tells the drawer's state.
    navigation.updateLayout(800);
    // The text is unchanged, but at this width it stands for the closed drawer, no longer for the
    // hidden rail.
    QCOMPARE(sidebar->text(), u"Show sidebar"_s);
    sidebar->trigger();
    QVERIFY(navigation.isDrawerOpen());
    QCOMPARE(sidebar->text(), u"Hide sidebar"_s);

    // A modal window or a sheet holds it.
    commands.blocked = true;
    // Without the block this trigger would close the drawer that the previous one opened.
    sidebar->trigger();
    QVERIFY(navigation.isDrawerOpen());
}

void tst_PlenkCommands::quitAsksFirst()
{
    Commands commands;
    commands.allowExit = false;
    commands.commands.quitAction()->trigger();
    // The refusal must stop the command before it reaches the quit callback.
    QCOMPARE(commands.quits, 0);
    commands.allowExit = true;
    commands.commands.quitAction()->trigger();
    QCOMPARE(commands.quits, 1);
    QCOMPARE(commands.exitQuestions, QStringList({u"quitting Plenk"_s, u"quitting Plenk"_s}));
    QCOMPARE(commands.commands.quitAction()->text(), u"Quit Plenk"_s);
}

void tst_PlenkCommands::feedbackItemsSetTheKind()
{
    Commands commands(false); // they stay available during the welcome
    QCOMPARE(commands.commands.feedbackAction()->text(), u"Leave feedback…"_s);
    QCOMPARE(commands.commands.bugAction()->text(), u"Report a bug…"_s);
    // Starting from bug makes the first item prove itself: if it left the kind alone, the first
    // recorded entry would be bug instead of feedback.
    commands.fixture.store().feedback().setKind(FeedbackKind::bug);
    commands.commands.feedbackAction()->trigger();
    commands.commands.bugAction()->trigger();
    // The kind is set before the window opens.
    QCOMPARE(commands.feedbackKinds, QList<FeedbackKind>({FeedbackKind::feedback, FeedbackKind::bug}));
}

QTEST_MAIN(tst_PlenkCommands)
#include "tst_plenkcommands.moc"
