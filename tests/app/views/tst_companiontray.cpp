/*
 * A helper process plays the desktop's side of the tray, and the test steers it with one-line
 * commands on its standard input and reads its replies line by line. send() writes a command and
 * expect() runs the event loop until a matching line arrives, so the two are used in pairs. The
 * steps share one fixture, one set of windows and running counts of quits and registrations, and
 * each starts from the state the one before it left. main() first restarts the program inside a
 * private session bus, because the bus must be there before the application object is made.
 */
#include "ShellFixture.h"

#include "app/views/AppWindows.h"
#include "app/views/CompanionTray.h"
#include "app/views/MainWindow.h"
#include "focus/FocusSession.h"

#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdio>
#include <vector>
#include <unistd.h>

using namespace plenk;
using namespace Qt::StringLiterals;

// The tray against a stand-in watcher and host (fake_tray_host) in another process, on a
// session bus of this test's own: no other test may see the watcher, and Qt decides once per
// process whether a tray exists, so the steps below run in order over one set of windows.
class tst_CompanionTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void withoutWatcherClosingQuits();
    void lateWatcherGetsTheItemOnce();
    void toolTipCarriesTheStatus();
    void activateTogglesTheCompanion();
    void menuListsOpenAndQuit();
    void restartedWatcherGetsTheItemAgain();

private:
    void startHost();
    void send(const QByteArray &command);
    // The next line from the host starting with `prefix` (after it), or a failure.
    [[nodiscard]] QString expect(const QString &prefix);
    void closeMainWindow();

    std::unique_ptr<QProcess> m_host;
    // Lines read from the host but not yet consumed; expect() removes them up to and including its
    // match.
    QStringList m_lines;
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<AppWindows> m_windows;
    // Runs on through all steps: the first close without a tray makes it 1, and it has to stay
    // there once a tray exists.
    int m_quits = 0;
    int m_registrations = 0; // over every host process
};

void tst_CompanionTray::startHost()
{
    m_host = std::make_unique<QProcess>();
    // The host's error output goes straight to the test's own, which keeps its standard output
    // free for the replies that expect() reads.
    m_host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_host->start(QStringLiteral(FAKE_TRAY_HOST));
    QVERIFY(m_host->waitForStarted());
    // Lines left over from an earlier host must not satisfy a wait meant for the new one.
    // m_registrations is left alone, as it counts across hosts.
    m_lines.clear();
    // A bare "ready" leaves an empty string after the prefix, which differs from the "<nothing>"
    // that expect() returns when no such line came.
    QCOMPARE(expect(u"ready"_s), QString());
}

void tst_CompanionTray::send(const QByteArray &command)
{
    // The newline ends the command. QProcess buffers the write and sends it while the event loop
    // runs, which the following expect() sees to.
    m_host->write(command + '\n');
}

QString tst_CompanionTray::expect(const QString &prefix)
{
    // Waits with the event loop running: the host's calls into this process need answers.
    QString found;
    bool seen = false;
    const bool ok = QTest::qWaitFor(
        [&] {
            // canReadLine() holds back a line that has arrived only in part, and chopped(1)
            // removes its newline.
            while (m_host->canReadLine()) {
                m_lines << QString::fromUtf8(m_host->readLine()).chopped(1);
                // Counted as the line is read, whatever prefix is being waited for, so a
                // registration nobody expected still shows in the total.
                if (m_lines.last().startsWith(u"registered "))
                    ++m_registrations;
            }
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                if (m_lines.at(i).startsWith(u"error "))
                    qWarning() << "host:" << m_lines.at(i);
                if (m_lines.at(i).startsWith(prefix)) {
                    found = m_lines.at(i).mid(prefix.size()).trimmed();
                    // Drops the match and everything older. With "a", "tooltip X", "b" waiting,
                    // asking for "tooltip " returns "X" and leaves "b" for the next call.
                    m_lines.remove(0, i + 1);
                    seen = true;
                    return true;
                }
            }
            return false;
        },
        10000);
    if (!ok || !seen)
        qWarning() << "no" << prefix << "from the host; it said" << m_lines;
    return seen ? found : u"<nothing>"_s;
}

void tst_CompanionTray::closeMainWindow()
{
    MainWindow &window = m_windows->mainWindow();
    // An earlier step may have left the window hidden, so it is brought up before it is closed.
    // The close succeeds with or without a tray; what differs is whether the caller then finds one
    // more quit.
    m_windows->presentMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

void tst_CompanionTray::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("the tray needs an X display (run through scripts/run-tests)");
    // The host is running before the windows exist but announces neither watcher nor host until
    // told to, which gives the first step a desktop without a tray.
    startHost();
    m_fixture = std::make_unique<ShellFixture>();
    m_windows = std::make_unique<AppWindows>(m_fixture->store(), [this] { ++m_quits; });
    m_windows->start();
}

void tst_CompanionTray::cleanupTestCase()
{
    // The windows work on the fixture's store, so they go first. After a skip all three pointers
    // are still null, and the host is tested for that.
    m_windows.reset();
    m_fixture.reset();
    if (m_host) {
        // End of input tells the host to finish; it is killed if it has not done so within 5
        // seconds.
        m_host->closeWriteChannel();
        if (!m_host->waitForFinished(5000))
            m_host->kill();
    }
}

void tst_CompanionTray::withoutWatcherClosingQuits()
{
    QVERIFY(!m_windows->tray().icon());
    closeMainWindow();
    QCOMPARE(m_quits, 1);
    QVERIFY(!m_fixture->store().keepsRunningWhenClosed());
}

void tst_CompanionTray::lateWatcherGetsTheItemOnce()
{
    // A watcher without a host is no tray yet.
    send("watch");
    QCOMPARE(expect(u"watching"_s), QString());
    QVERIFY(!m_windows->tray().icon());

    send("host");
    const QString item = expect(u"registered "_s);
    QVERIFY(!item.isEmpty() && item != u"<nothing>"); // the bus name of the item's connection
    QVERIFY(m_windows->tray().icon());
    QVERIFY(m_fixture->store().keepsRunningWhenClosed());

    // A later round trip brings no second registration.
    send("tooltip");
    // The replies come down one pipe in order, so a second registration sent before this answer
    // would have been read and counted by now.
    QVERIFY(expect(u"tooltip "_s).size() > 0);
    QCOMPARE(m_registrations, 1);

    closeMainWindow();
    // The 1 is the quit from the previous step; this close added none.
    QCOMPARE(m_quits, 1); // still running
}

void tst_CompanionTray::toolTipCarriesTheStatus()
{
    FocusSession &focus = m_fixture->store().focus();
    send("tooltip");
    QCOMPARE(expect(u"tooltip "_s), u"Plenk companion. "_s + focusMenuBarStatusText(focus, false));

    focus.start();
    // Worked out before the request, because expect() runs the event loop and the session could
    // tick while it waits.
    const QString running = u"Plenk companion. "_s + focusMenuBarStatusText(focus, false);
    send("tooltip");
    QCOMPARE(expect(u"tooltip "_s), running);
    // The session is shared with the later steps, so it is put back to rest.
    focus.reset();
}

void tst_CompanionTray::activateTogglesTheCompanion()
{
    QWidget &companion = m_windows->tray().companionWindow();
    QVERIFY(!companion.isVisible());
    send("activate");
    QCOMPARE(expect(u"activated"_s), QString());
    // The host's reply and the window's appearance are separate events, so the visibility is
    // waited for.
    QTRY_VERIFY(companion.isVisible());
    QVERIFY(m_fixture->store().companionIsVisible());

    send("activate");
    QCOMPARE(expect(u"activated"_s), QString());
    QTRY_VERIFY(!companion.isVisible());
    QVERIFY(!m_fixture->store().companionIsVisible());
}

void tst_CompanionTray::menuListsOpenAndQuit()
{
    send("menu");
    QCOMPARE(expect(u"menu "_s), u"Open Plenk|Quit"_s);
}

void tst_CompanionTray::restartedWatcherGetsTheItemAgain()
{
    // Ending the process takes its watcher off the bus. The new one goes through the same two
    // commands, and the total of 2 means one registration for each host.
    m_host->closeWriteChannel();
    QVERIFY(m_host->waitForFinished(5000));
    startHost();
    send("watch");
    QCOMPARE(expect(u"watching"_s), QString());
    send("host");
    const QString item = expect(u"registered "_s);
    QVERIFY(!item.isEmpty() && item != u"<nothing>");
    send("tooltip");
    QVERIFY(expect(u"tooltip "_s).startsWith(u"Plenk companion. "));
    QCOMPARE(m_registrations, 2);
}

// Runs itself again inside a session bus of its own, one that activates no services.
int main(int argc, char *argv[])
{
    // The variable marks the inner run. Without it the program would start itself again without
    // end.
    if (!qEnvironmentVariableIsSet("PLENK_TRAY_TEST_BUS")) {
        qputenv("PLENK_TRAY_TEST_BUS", "1");
        std::vector<char *> args {const_cast<char *>("dbus-run-session"),
            const_cast<char *>("--config-file=" PRIVATE_BUS_CONFIG), const_cast<char *>("--")};
        // The program's own name and arguments follow the "--", so options given to the outer run
        // reach the inner one.
        args.insert(args.end(), argv, argv + argc);
        // execvp reads the list up to a null pointer.
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        // A successful execvp never returns, so getting here means that dbus-run-session could not
        // be started.
        perror("dbus-run-session");
        return 1;
    }
    QApplication app(argc, argv);
    // The steps close the main window again and again, and Qt would otherwise take the last closed
    // window as a request to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    tst_CompanionTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_companiontray.moc"
