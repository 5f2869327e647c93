/*
 * Crash test for importing captures: a child process is killed in the middle of its work again and
 * again on the same three paths, and after each kill this process opens what it left behind.
 * Pocket, the capture files and the settings file are not reset between rounds, so damage from one
 * round would also carry into later ones. The parent reads only after the child has ended, so the
 * two do not work on the files at the same time.
 */
#include "collections/CaptureFolderInbox.h"
#include "collections/PocketWorker.h"
#include "files/FileAccess.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace plenk;
using namespace Qt::StringLiterals;

class TestCaptureCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A child importing captures into Pocket and rewriting the capture-folder connection is
    // killed at random moments. Each time Pocket loads, every listed capture's copy equals its
    // payload byte for byte and importing it again finds it already there, and the connection
    // restores as one of the two written.
    void killedImportLeavesPocketAndConnectionWhole()
    {
        QTemporaryDir temporary;
        const QString base = QFileInfo(temporary.path()).canonicalFilePath();
        const QString root = base + u"/Pocket"_s;
        const QString captures = base + u"/Captures"_s;
        const QString settings = base + u"/settings.db"_s;
        QVERIFY(QDir().mkpath(captures));
        int imported = 0;
        for (int round = 0; round < 200; ++round) {
            QProcess child;
            child.start(QStringLiteral(CAPTURE_CHILD), {root, captures, settings});
            QVERIFY(child.waitForStarted());
            QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
            // The wait is 0 to 29,999 microseconds after the first output, so the kills fall at
            // varying points of the child's work.
            QThread::usleep(QRandomGenerator::global()->bounded(30000));
            child.kill(); // SIGKILL
            // Waiting for the end comes before the load: until the process is gone, it could still
            // write to the files checked below.
            QVERIFY(child.waitForFinished(30000));
            // A child that gave up with an exit code of its own ends as NormalExit, which fails
            // here instead of passing for a kill.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());

            PocketWorker worker(
                root, std::make_shared<SystemPocketSecurityScope>(), std::make_shared<AtomicPocketIndexWriter>());
            const auto loaded = worker.load();
            QVERIFY2(loaded, loaded ? "" : qPrintable(loaded.error().sentence()));
            for (const PocketItem &item : *loaded) {
                QFile file(captures + u'/' + platform::uuidText(item.id) + u".plenkcapture"_s);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const auto packet = CapturePacket::decode(file.readAll());
                QVERIFY(packet);
                QFile copy(root + u"/Files/"_s + *item.fileName);
                QVERIFY(copy.open(QIODevice::ReadOnly));
                QCOMPARE(copy.readAll(), *packet->payload);
                const auto again = worker.importCapture(*packet);
                QVERIFY2(again, again ? "" : qPrintable(again.error().sentence()));
                QVERIFY(again->second);
            }
            imported += int(loaded->size());

            {
                const auto defaults = platform::UserDefaults::open(settings);
                const CaptureFolderInbox inbox(defaults.get(), std::make_shared<SystemFileAccessProvider>(),
                    std::make_shared<SystemPocketSecurityScope>());
                QVERIFY(inbox.errorMessage().isNull());
                QVERIFY(inbox.connection());
                QVERIFY(inbox.connection()->name == u"A"_s || inbox.connection()->name == u"B"_s);
            }
        }
        // Without this, 200 rounds that each loaded an empty Pocket would skip the inner loop and
        // pass without having compared a single copy.
        QVERIFY(imported > 0);
    }
};

QTEST_GUILESS_MAIN(TestCaptureCrash)
#include "tst_capturecrash.moc"
