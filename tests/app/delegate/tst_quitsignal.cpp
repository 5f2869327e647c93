#include "focus/FocusRecoveryFileStorage.h"
#include "focus/FocusRecoverySnapshot.h"
#include "platform/AppPaths.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// A whole Plenk process, ended by the system while a Focus session runs.
class tst_QuitSignal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sigtermPausesTheRunningSession();
};

namespace {

QString runChild(const QString &mode, QProcess &child)
{
    child.setProgram(QStringLiteral(LIFE_CHILD));
    child.setArguments({mode});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    return child.waitForStarted() ? QString() : child.errorString();
}

} // namespace

void tst_QuitSignal::sigtermPausesTheRunningSession()
{
    QProcess running;
    QCOMPARE(runChild(u"run"_s, running), QString());
    QVERIFY(running.waitForReadyRead(60000));
    QCOMPARE(running.readLine().trimmed(), "running");

    running.terminate(); // SIGTERM
    QVERIFY(running.waitForFinished(60000));
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QCOMPARE(running.exitCode(), 0);

    plenk::FocusRecoveryFileStorage storage(
        plenk::FocusRecoveryFileStorage::defaultFilePath(plenk::platform::AppPaths::fromEnvironment()));
    const auto bytes = storage.read();
    QVERIFY(bytes && *bytes);
    const auto snapshot = plenk::FocusRecoverySnapshot::decode(**bytes);
    QVERIFY(snapshot);
    QCOMPARE(snapshot->phase, plenk::FocusRecoveryPhase::paused);

    // The next launch offers it as paused.
    QProcess next;
    QCOMPARE(runChild(u"inspect"_s, next), QString());
    QVERIFY(next.waitForFinished(60000));
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(next.readAllStandardOutput().trimmed(), "paused");
}

QTEST_GUILESS_MAIN(tst_QuitSignal)
#include "tst_quitsignal.moc"
