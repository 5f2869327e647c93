/*
 * Runs a child process on one storage folder, kills it after a random delay, then loads the same
 * folder in this process and compares the result with the last state the child printed. The rounds
 * share the folder and the known state, so each starts from what the previous kill left behind.
 * The counters tell at the end how often the kill fell before or after the step it interrupted.
 */
#include "collections/PocketWorker.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

QStringList idsOf(const QList<PocketItem> &items)
{
    QStringList ids;
    for (const PocketItem &item : items)
        ids.append(item.id.toString(QUuid::WithoutBraces));
    return ids;
}

} // namespace

class TestPocketCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A child adding and removing copies is killed at random moments. Each time the storage
    // loads again, the index holds the state before or after the interrupted step, "Trash" ends
    // empty, "Files" holds exactly the named copies at their sizes, and at most one index
    // temporary file was left.
    void killedWorkerLeavesBeforeOrAfter()
    {
        QTemporaryDir temporary;
        const QString root = QFileInfo(temporary.path()).canonicalFilePath() + u"/Pocket"_s;
        // Item ids in index order, kept across rounds: a child killed before it reports a complete
        // state prints nothing after "ready", and the result of the previous load then stays the
        // reference.
        QStringList state;
        int sawBefore = 0, sawAfter = 0, strayTemporaries = 0;
        for (int round = 0; round < 200; ++round) {
            QProcess child;
            child.start(QStringLiteral(POCKET_CHILD), {root});
            QVERIFY(child.waitForStarted());
            QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
            // A delay of 0 to 39,999 microseconds, counted from the child's first output, so the
            // kill lands at varying points of its work.
            QThread::usleep(QRandomGenerator::global()->bounded(40000));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // The last state the child reported complete.
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            QVERIFY(lines.size() >= 2 && lines.first() == "ready");
            // The piece after the last newline is empty or a line cut by the kill, so it is
            // skipped. From "ready\na b\na b c" only "a b" is taken.
            for (qsizetype i = 1; i + 1 < lines.size(); ++i)
                state = QString::fromLatin1(lines[i]).split(u' ', Qt::SkipEmptyParts);

            // Looked for before the load, because the end of the round demands that none remains
            // after it.
            const QStringList strays = QDir(root).entryList(
                {QString::fromLatin1(AtomicPocketIndexWriter::temporaryPrefix) + u'*'}, QDir::Files | QDir::Hidden);
            QVERIFY2(strays.size() <= 1, qPrintable(strays.join(u", ")));
            strayTemporaries += int(strays.size());

            PocketWorker worker(
                root, std::make_shared<SystemPocketSecurityScope>(), std::make_shared<AtomicPocketIndexWriter>());
            const auto loaded = worker.load();
            // error() may be read only when there is no value, hence the condition in the message.
            QVERIFY2(loaded, loaded ? "" : qPrintable(loaded.error().sentence()));
            const QStringList ids = idsOf(*loaded);
            if (ids == state) {
                ++sawBefore;
            } else if (state.size() < 4) {
                // Below four items the interrupted step is an addition at the end: from {a, b} the
                // index must hold {a, b, x}. The size goes first, since first(n) needs at least n
                // elements.
                QCOMPARE(ids.size(), state.size() + 1);
                QCOMPARE(ids.first(state.size()), state);
                ++sawAfter;
            } else {
                // With four or more, the step removes the oldest: {a, b, c, d} becomes {b, c, d}.
                QCOMPARE(ids, state.mid(1));
                ++sawAfter;
            }
            state = ids;

            QVERIFY(QDir(root + u"/Trash"_s)
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
            QStringList named;
            for (const PocketItem &item : *loaded) {
                named.append(*item.fileName);
                QCOMPARE(QFileInfo(root + u"/Files/"_s + *item.fileName).size(), item.byteCount);
            }
            // Index order is not name order, so the names are sorted to match the directory
            // listing.
            named.sort();
            QCOMPARE(QDir(root + u"/Files"_s)
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                named);
            QVERIFY(QDir(root)
                        .entryList({QString::fromLatin1(AtomicPocketIndexWriter::temporaryPrefix) + u'*'},
                            QDir::Files | QDir::Hidden)
                        .isEmpty());
        }
        qInfo("before %d times, after %d times; %d kills left an index temporary file", sawBefore, sawAfter,
            strayTemporaries);
    }
};

// The class is defined in a source file, so its moc output must be included after it for the
// meta-object to be compiled.
QTEST_GUILESS_MAIN(TestPocketCrash)
#include "tst_pocketcrash.moc"
