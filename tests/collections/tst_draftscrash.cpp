#include "collections/DraftCrashEnvelopes.h"
#include "collections/LocalDrafts.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace plenk;
using namespace Qt::StringLiterals;

class TestDraftsCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A child committing envelopes A and B in turn is killed at random moments. Each time, a new
    // store loads A or B from the file (nothing before the first commit), with at most one
    // temporary file left beside it.
    void killedCommitLeavesAOrB()
    {
        QTemporaryDir temporary;
        const QString folder = QFileInfo(temporary.path()).canonicalFilePath() + u"/Drafts"_s;
        const QString file = folder + u"/drafts.json"_s;
        const DraftEnvelope a = crash_envelopes::a();
        const DraftEnvelope b = crash_envelopes::b();
        int seenA = 0, seenB = 0, strays = 0;
        for (int round = 0; round < 200; ++round) {
            QProcess child;
            child.start(QStringLiteral(DRAFTS_CHILD), {file});
            QVERIFY(child.waitForStarted());
            QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
            QThread::usleep(QRandomGenerator::global()->bounded(50000));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const QStringList left = QDir(folder).entryList(
                {QString::fromLatin1(DraftFileStorage::temporaryPrefix) + u'*'}, QDir::Files | QDir::Hidden);
            QVERIFY2(left.size() <= 1, qPrintable(left.join(u", ")));
            strays += int(left.size());
            for (const QString &name : left)
                QVERIFY(QFile::remove(folder + u'/' + name));

            LocalDrafts drafts(std::make_unique<DraftFileStorage>(file));
            QVERIFY(drafts.isAvailable());
            if (!QFileInfo::exists(file)) {
                QCOMPARE(seenA + seenB, 0);
                continue;
            }
            if (drafts.durable() == a) {
                ++seenA;
            } else {
                QCOMPARE(drafts.durable(), b);
                ++seenB;
            }
        }
        qInfo() << "A:" << seenA << "B:" << seenB << "stray temporary files:" << strays;
        // Which one a kill leaves depends on the disk's pace; both are proof, neither alone is wrong.
        QVERIFY(seenA + seenB > 0);
    }
};

QTEST_GUILESS_MAIN(TestDraftsCrash)
#include "tst_draftscrash.moc"
