/*
 * Runs focus sessions on the real boot-time clock with real recovery files. One test keeps a
 * one-second session in this process until its own deadline completes it. The other two start a
 * child program twice on one temporary data folder: the first run leaves a saved session by being
 * killed or by quitting, the second prints what it offers. The tests split that output at spaces,
 * so the order of the child's words matters.
 */
#include "focus/FocusClock.h"
#include "focus/FocusRecoveryFileStorage.h"
#include "focus/FocusSession.h"
#include "platform/Clocks.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_FocusSessionLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completesOnItsOwnThroughTheBootTimeClock();
    void killedSessionIsOfferedAsInterrupted();
    void quitSessionIsOfferedAsPaused();
};

namespace {

// Runs the child with its own data folder; returns its first line of output.
QString runChild(const QString &dataHome, const QString &mode, bool killAfterFirstLine = false)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(FOCUS_CHILD), {mode});
    if (!child.waitForStarted())
        return {};
    if (killAfterFirstLine) {
        // One read may bring only part of a line, so wait until a whole one is buffered. The kill
        // has to come after it, as the line is the sign that the session has started.
        while (!child.canReadLine() && child.waitForReadyRead(30000)) { }
        const QString line = QString::fromUtf8(child.readLine()).trimmed();
        child.kill(); // SIGKILL: nothing gets a chance to save
        child.waitForFinished(30000);
        return line;
    }
    child.waitForFinished(30000);
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

} // namespace

void tst_FocusSessionLive::completesOnItsOwnThroughTheBootTimeClock()
{
    QTemporaryDir root;
    const QString file = root.path() + u"/Focus/session.json"_s;
    const SystemFocusClock clock;
    FocusSession session(
        1.0, FocusSession::sampleSystemClock(clock), std::make_unique<FocusRecoveryFileStorage>(file), {}, {});
    session.setDisplayVisible(false); // nothing on screen: only the deadline loop runs
    session.start();
    QCOMPARE(session.phase(), FocusSession::Phase::running);
    // The macro runs the event loop while it waits, which the session's timers need.
    QTRY_COMPARE_WITH_TIMEOUT(session.phase(), FocusSession::Phase::completed, 1500);

    const auto bytes = FocusRecoveryFileStorage(file).read();
    const auto saved = FocusRecoverySnapshot::decode(bytes.value().value());
    QVERIFY(saved.has_value());
    QCOMPARE(saved->phase, FocusRecoveryPhase::completed);
    QVERIFY(!saved->completionAcknowledged);
}

void tst_FocusSessionLive::killedSessionIsOfferedAsInterrupted()
{
    QTemporaryDir dataHome;
    const QString started = runChild(dataHome.path(), u"session-start"_s, true);
    QVERIFY2(started.startsWith(u"started "_s), qPrintable(started));
    const double deadline = started.mid(8).toDouble();

    // The child reads the clock somewhere between these two samples, so its remaining time must
    // lie between deadline - after and deadline - before. With a deadline of 5000, before 3600 and
    // after 3600.4, that is 1399.6 to 1400; the extra millisecond absorbs rounding in the printed
    // numbers.
    const double before = platform::bootTimeSeconds().value();
    const QStringList report = runChild(dataHome.path(), u"session-report"_s).split(u' ');
    const double after = platform::bootTimeSeconds().value();
    QCOMPARE(report.value(0), u"offer"_s);
    QCOMPARE(report.value(1), u"interrupted"_s);
    // The time since the kill is deducted: the offer ends at the deadline of the killed run.
    const double remaining = report.value(2).toDouble();
    QVERIFY2(remaining <= deadline - before + 1e-3 && remaining >= deadline - after - 1e-3,
        qPrintable(u"%1 outside [%2, %3]"_s.arg(remaining).arg(deadline - after).arg(deadline - before)));
    QVERIFY(remaining < 1500.0);
}

void tst_FocusSessionLive::quitSessionIsOfferedAsPaused()
{
    QTemporaryDir dataHome;
    QCOMPARE(runChild(dataHome.path(), u"session-start-quit"_s), u"quit 1"_s);
    const QStringList report = runChild(dataHome.path(), u"session-report"_s).split(u' ');
    QCOMPARE(report.value(0), u"offer"_s);
    QCOMPARE(report.value(1), u"paused"_s);
    const double remaining = report.value(2).toDouble();
    // A paused session loses no time between the two runs; the ten seconds only allow for a slow
    // start and quit.
    QVERIFY(remaining > 1490.0 && remaining <= 1500.0);
}

QTEST_GUILESS_MAIN(tst_FocusSessionLive)
#include "tst_focussessionlive.moc"
