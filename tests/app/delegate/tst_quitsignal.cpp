#include "focus/FocusRecoveryFileStorage.h"
#include "focus/FocusRecoverySnapshot.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// A whole Plenk process, ended by the system while a Focus session runs.
class tst_QuitSignal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sigtermPausesTheRunningSession();
    void sigtermWhoseSaveFailsExitsWithTheReason();
};

namespace {

QString runChild(
    const QString &mode, QProcess &child, QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
{
    child.setProgram(QStringLiteral(LIFE_CHILD));
    child.setArguments({mode});
    child.setProcessChannelMode(channels);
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

void tst_QuitSignal::sigtermWhoseSaveFailsExitsWithTheReason()
{
    const QString file = plenk::FocusRecoveryFileStorage::defaultFilePath(plenk::platform::AppPaths::fromEnvironment());
    QFile::remove(file); // the paused session of the test before would wait for a decision
    QProcess running;
    QCOMPARE(runChild(u"run"_s, running, QProcess::SeparateChannels), QString());
    QVERIFY(running.waitForReadyRead(60000));
    QCOMPARE(running.readLine().trimmed(), "running");

    // The data folder can no longer be written. Root writes through any mode, so there the
    // file is swapped for a folder, which no save may replace either.
    const QString folder = QFileInfo(file).absolutePath();
    if (::geteuid() == 0) {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }

    running.terminate();
    QVERIFY(running.waitForFinished(60000));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QCOMPARE(running.exitCode(), 1);
    QVERIFY2(running.readAllStandardError().contains("plenk: the Focus quit step failed: "), "no reason on stderr");
}

QTEST_GUILESS_MAIN(tst_QuitSignal)
#include "tst_quitsignal.moc"
