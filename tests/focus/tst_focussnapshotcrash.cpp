#include "FocusCrashSnapshots.h"

#include "focus/FocusRecoveryFileStorage.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace plenk;
using namespace Qt::StringLiterals;

class tst_FocusSnapshotCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesAOrB();
};

// A writer killed at any moment leaves the old or the new snapshot, never a torn one, and at
// most the one temporary file it was writing.
void tst_FocusSnapshotCrash::killedWriterLeavesAOrB()
{
    QTemporaryDir root;
    const QString folder = root.path() + u"/Focus"_s;
    const QString file = folder + u"/session.json"_s;
    const FocusRecoverySnapshot a = focus_crash::snapshotA();
    const FocusRecoverySnapshot b = focus_crash::snapshotB();
    int sawA = 0, sawB = 0, killsLeavingATemporaryFile = 0;

    for (int round = 0; round < 200; ++round) {
        QProcess child;
        child.start(QStringLiteral(FOCUS_CHILD), {u"write-alternating"_s, file});
        QVERIFY(child.waitForStarted());
        QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        FocusRecoveryFileStorage storage(file);
        const auto bytes = storage.read();
        QVERIFY(bytes.has_value());
        QVERIFY(bytes->has_value());
        const auto snapshot = FocusRecoverySnapshot::decode(**bytes);
        QVERIFY2(snapshot.has_value(), (*bytes)->constData());
        QVERIFY(*snapshot == a || *snapshot == b);
        (*snapshot == a ? sawA : sawB)++;

        const QStringList strays
            = QDir(folder).entryList({u".focus-*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System);
        QVERIFY2(strays.size() <= 1, qPrintable(strays.join(u", ")));
        killsLeavingATemporaryFile += int(strays.size());
        // The store never removes a crash's temporary file; the harness does, to count each kill alone.
        for (const QString &stray : strays)
            QVERIFY(QFile::remove(folder + u'/' + stray));
    }
    qInfo("A %d times, B %d times; %d kills left a temporary file", sawA, sawB, killsLeavingATemporaryFile);
}

QTEST_GUILESS_MAIN(tst_FocusSnapshotCrash)
#include "tst_focussnapshotcrash.moc"
