/*
 * Real windows are shown here and asked to close, to prove that a refusal leaves them untouched
 * and that consent lets them go. Two tests use a bare window with a GuardView somewhere in its
 * content, one drives the alert boxes alone, and the last runs the whole shell while Pocket is
 * marked busy. An alert box holds up the code that raised it, so an AlertAnswerer has to exist
 * before the action under test; it watches from a timer, records what the box said and dismisses
 * it. Counters for questions, close events and quits then show which path was taken.
 */
#include "ShellFixture.h"

#include "app/DeferredServices.h"
#include "app/PlenkAppDelegate.h"
#include "app/QuitCoordinator.h"
#include "app/views/AppWindows.h"
#include "app/views/CompanionTray.h"
#include "app/views/DraftWindowCloseProtection.h"
#include "app/views/ExitAlertBox.h"
#include "app/views/MainWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace plenk;
using namespace Qt::StringLiterals;
using DraftWindowCloseProtection::GuardView;

namespace {

// A filter the window had before any guard: it must keep hearing everything the guard lets by.
struct EventRecorder final : QObject {
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        else if (event->type() == QEvent::Resize)
            ++resizes;
        // Returning false passes the event on, so the recorder counts without changing what the
        // window does.
        return false;
    }
    int closes = 0;
    int resizes = 0;
};

// A top-level window with content, as the main window has, and a guard in that content.
struct GuardedWindow {
    GuardedWindow()
    {
        // Qt calls the most recently installed filter first. Installing the recorder before the
        // guard exists lets a filter added later stop a close before it is counted here.
        window.installEventFilter(&recorder);
        content = new QWidget(&window);
        window.resize(240, 160);
        // The comma expression counts the question and then answers with allowClosing, so one
        // lambda serves both the refusing and the consenting half of a test. The guard's parent is
        // the content, not the window, which is what lets a test move it along with its content.
        guard = new GuardView([this] { return ++asked, allowClosing; }, content);
    }

    QWidget window;
    EventRecorder recorder;
    QWidget *content = nullptr;
    // Owned by its Qt parent. A test that deletes it or takes it out of the tree must see to its
    // lifetime itself.
    GuardView *guard = nullptr;
    bool allowClosing = false;
    int asked = 0;
};

// Answers every modal message box that comes up while it exists: writes down its texts and
// buttons, then lets `answer` dismiss it.
struct AlertAnswerer final : QObject {
    explicit AlertAnswerer(std::function<void(QMessageBox &)> answerWith)
        : answer(std::move(answerWith))
    {
        lookSoon();
    }
    void lookSoon()
    {
        // The timer has this object as its context, so a look still pending when the answerer is
        // destroyed is dropped. Timers keep firing in the nested event loop of a modal box, which
        // is how the box gets answered while its caller is blocked.
        QTimer::singleShot(10, this, [this] {
            // A modal widget of another type casts to null and is left alone; the search simply
            // goes on 10 ms later.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                lookSoon();
                return;
            }
            // Each button is written with its roles, as in "Keep editing (default) (escape)", so
            // one string comparison covers the labels and what Return and Escape will do.
            QStringList buttons;
            for (QAbstractButton *button : box->buttons())
                buttons.append(button->text() + (button == box->defaultButton() ? u" (default)"_s : QString())
                    + (button == box->escapeButton() ? u" (escape)"_s : QString()));
            // Recorded before the answer runs, because answering dismisses the box.
            seen.append(box->text() + u'|' + box->informativeText() + u'|' + buttons.join(u", "_s));
            answer(*box);
            // Looking again means that a second, unexpected box would be answered and recorded
            // too. Comparing `seen` with a list of one entry therefore also proves that there was
            // just one box.
            lookSoon();
        });
    }

    std::function<void(QMessageBox &)> answer;
    QStringList seen;
};

} // namespace

class tst_CloseGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedCloseLeavesTheWindowAsItWas();
    void guardLeavingItsWindowRestoresClosing_data();
    void guardLeavingItsWindowRestoresClosing();
    void alertBoxes_data();
    void alertBoxes();
    void everyWayOutAsksTheStore_data();
    void everyWayOutAsksTheStore();
};

void tst_CloseGuard::refusedCloseLeavesTheWindowAsItWas()
{
    GuardedWindow guarded;
    guarded.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guarded.window));
    QVERIFY(guarded.guard->isVisible()); // shown with its window, yet taking no room
    QCOMPARE(guarded.guard->size(), QSize(0, 0));

    QVERIFY(!guarded.window.close());
    QVERIFY(guarded.window.isVisible());
    QCOMPARE(guarded.asked, 1);
    QCOMPARE(guarded.recorder.closes, 0); // refused before anything else saw it
    // Everything but closing still reaches the window and its own filters.
    const int resizes = guarded.recorder.resizes;
    // The count taken before this is a baseline: showing the window may already have delivered
    // resize events, so a rise is tested and not a fixed number.
    guarded.window.resize(300, 200);
    QTRY_COMPARE(guarded.window.size(), QSize(300, 200));
    QVERIFY(guarded.recorder.resizes > resizes);

    // The same guard now consents. It is asked afresh on each attempt, hence 2 questions in all,
    // while the recorder hears just the one close that was let through.
    guarded.allowClosing = true;
    QVERIFY(guarded.window.close());
    QVERIFY(!guarded.window.isVisible());
    QCOMPARE(guarded.asked, 2);
    QCOMPARE(guarded.recorder.closes, 1);
}

void tst_CloseGuard::guardLeavingItsWindowRestoresClosing_data()
{
    // The test treats values of 2 and above as "now in another window" and expects that window to
    // be guarded. A new row has to be numbered to match.
    QTest::addColumn<int>("how");
    QTest::newRow("guard deleted") << 0;
    QTest::newRow("guard taken out of any window") << 1;
    QTest::newRow("guard moved to another window") << 2;
    QTest::newRow("its content moved to another window") << 3;
}

void tst_CloseGuard::guardLeavingItsWindowRestoresClosing()
{
    QFETCH(int, how);
    GuardedWindow guarded;
    guarded.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guarded.window));
    // Locals are destroyed in reverse order: the orphan, then this window with whatever was moved
    // into it, then `guarded`. The guard's callback writes to `guarded`, so the guard must not
    // outlive it.
    QWidget other;
    std::unique_ptr<GuardView> orphan;
    switch (how) {
    case 0:
        delete guarded.guard;
        break;
    case 1:
        // Ownership is taken before the parent is removed, since a widget without a parent is
        // deleted by nobody else.
        orphan.reset(guarded.guard);
        guarded.guard->setParent(nullptr);
        break;
    case 2:
        guarded.guard->setParent(&other);
        break;
    case 3:
        guarded.content->setParent(&other);
        break;
    }
    if (how >= 2) {
        // Shown in its new window, which it guards from then on.
        other.show();
        // Qt hides a widget when its parent changes, so moved content is shown again. In the row
        // that moves the guard alone, the content is still visible in the old window.
        guarded.content->show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(!other.close());
        QCOMPARE(guarded.asked, 1);
        QVERIFY(other.isVisible());
    }
    // The old window closes without asking, and its own filter is still there.
    QVERIFY(guarded.window.close());
    // allowClosing is false throughout, so a guard still attached to the old window would have
    // refused. The single question in the last two rows came from closing the other window.
    QCOMPARE(guarded.asked, how >= 2 ? 1 : 0);
    QCOMPARE(guarded.recorder.closes, 1);
}

void tst_CloseGuard::alertBoxes_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("press"); // a button's object name, or a key
    QTest::addColumn<bool>("triesAgain");
    QTest::addColumn<QString>("buttons");

    // Keep editing is both the default and the escape button, so neither a stray Return nor Escape
    // can choose another save.
    const QString unsavedButtons = u"Keep editing (default) (escape), Try saving again"_s;
    QTest::newRow("busy") << true << u"Return"_s << false << u"Keep Plenk open (default) (escape)"_s;
    QTest::newRow("unsaved, Return") << false << u"Return"_s << false << unsavedButtons;
    QTest::newRow("unsaved, Escape") << false << u"Escape"_s << false << unsavedButtons;
    QTest::newRow("unsaved, Keep editing") << false << u"exitAlert.keepEditing"_s << false << unsavedButtons;
    QTest::newRow("unsaved, Try saving again") << false << u"exitAlert.tryAgain"_s << true << unsavedButtons;
}

void tst_CloseGuard::alertBoxes()
{
    QFETCH(bool, busy);
    QFETCH(QString, press);
    QFETCH(bool, triesAgain);
    QFETCH(QString, buttons);

    QWidget parent;
    parent.show();
    MessageBoxExitAlertPresenter presenter(&parent);
    // The answerer is made before the presenter is called: showUnsaved returns the user's choice,
    // so it cannot come back until something has answered the box.
    AlertAnswerer alerts([press](QMessageBox &box) {
        // The two keys test the button roles through the dialog's own key handling; any other
        // value is taken as the object name of a button to click.
        if (press == u"Return")
            QTest::keyClick(&box, Qt::Key_Return);
        else if (press == u"Escape")
            QTest::keyClick(&box, Qt::Key_Escape);
        else
            box.findChild<QPushButton *>(press)->click();
    });
    const ExitAlert alert {u"Message."_s, u"Information."_s};
    // A busy alert offers no choice, so `triesAgain` has no part in that row.
    if (busy)
        presenter.showBusy(alert);
    else
        QCOMPARE(presenter.showUnsaved(alert) == ExitAlertPresenter::UnsavedChoice::tryAgain, triesAgain);
    QCOMPARE(alerts.seen, QStringList {u"Message.|Information.|"_s + buttons});
}

void tst_CloseGuard::everyWayOutAsksTheStore_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("action");
    QTest::newRow("Ctrl+Q") << 0 << u"quitting Plenk"_s;
    QTest::newRow("the companion's Quit") << 1 << u"quitting Plenk"_s;
    QTest::newRow("closing the main window") << 2 << u"closing this window"_s;
    QTest::newRow("termination request") << 3 << u"quitting Plenk"_s;
}

void tst_CloseGuard::everyWayOutAsksTheStore()
{
    QFETCH(int, way);
    QFETCH(QString, action);

    ShellFixture fixture;
    int quits = 0;
    // The callback counts requests to quit in place of ending the process, so the test can go on
    // after one.
    AppWindows windows(fixture.store(), [&quits] { ++quits; });
    windows.connectDelegate(fixture.app->delegate());
    windows.start();
    MainWindow &main = windows.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    fixture.store().deferred().pocket().setBusy(true); // a Pocket operation under way

    AlertAnswerer alerts([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
    switch (way) {
    case 0:
        QTest::keySequence(&main, QKeySequence(Qt::CTRL | Qt::Key_Q));
        break;
    case 1:
        // click() needs an enabled button, not a visible one, so the companion window is not
        // opened first.
        windows.tray().companionWindow().findChild<QAbstractButton *>(u"companion.quit"_s)->click();
        break;
    case 2:
        QVERIFY(!main.close());
        break;
    case 3:
        QCOMPARE(fixture.app->delegate().applicationShouldTerminate(), PlenkAppDelegate::TerminateReply::cancel);
        break;
    }
    // The row's action completes the sentence: for a closed window it reads "Please wait for it to
    // finish before closing this window." The other three ways say "quitting Plenk".
    QCOMPARE(alerts.seen,
        QStringList {u"Plenk is finishing your current action.|Please wait for it to finish before "_s + action
            + u". Your editor stays open.|Keep Plenk open (default) (escape)"_s});
    QCOMPARE(quits, 0);
    QVERIFY(main.isVisible());

    // Once Pocket is done, the same way out goes ahead without an alert.
    fixture.store().deferred().pocket().setBusy(false);
    if (way == 2) {
        QVERIFY(main.close());
        QCOMPARE(quits, 1); // no tray icon here: closing quits
    } else if (way == 3) {
        // Only the delegate's answer matters here: the application's own coordinator would end
        // the test's event loops once the Focus step replies.
        QObject::disconnect(&fixture.app->delegate(), nullptr, &fixture.app->quitCoordinator(), nullptr);
        QCOMPARE(fixture.app->delegate().applicationShouldTerminate(), PlenkAppDelegate::TerminateReply::later);
        // The reply `later` leaves the outcome open, so the test waits until the delegate has
        // stopped terminating before the fixture goes away.
        QTRY_VERIFY(!fixture.app->delegate().isTerminating());
    } else {
        // Ctrl+Q and the companion's Quit both finish through the main window's quit action here,
        // and the quit is counted before trigger() returns.
        windows.mainWindow().commands()->quitAction()->trigger();
        QCOMPARE(quits, 1);
    }
    // Still the one alert from the busy round: the second attempt raised none.
    QCOMPARE(alerts.seen.size(), 1);
}

QTEST_MAIN(tst_CloseGuard)
#include "tst_closeguard.moc"
