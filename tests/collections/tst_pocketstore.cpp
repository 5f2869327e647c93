/*
 * Drives PocketStore through its asynchronous calls and checks the items, busy flag and messages
 * it shows once a call has finished. Each fixture has its own folder and an index writer that can
 * be held back, which makes the moments between two writes observable. A store must be loaded
 * before it accepts additions, so most tests begin with a load.
 */
#include "app/DeferredServices.h"
#include "collections/PocketStore.h"
#include "collections/PocketWorker.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Processes events while waiting, for up to 20 seconds, so that results queued for this thread can
// arrive; blocking on the future would hold them up.
void waitFor(const QFuture<void> &future)
{
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
}

// Each index write waits for a permit, so a test decides when the worker may go on.
class GatedIndexWriter final : public PocketIndexWriting {
public:
    // Plentiful at the start, so writes pass without delay until a test takes the permits away.
    QSemaphore permits {1000};
    PocketResult<void> replaceIndex(
        const QString &path, const QByteArray &bytes, const std::optional<QByteArray> &expected) override
    {
        // The permit is not given back, so the number of permits released is the number of index
        // writes let through.
        permits.acquire();
        return AtomicPocketIndexWriter().replaceIndex(path, bytes, expected);
    }
};

// The order of the members matters: the root is derived from the temporary folder, and the store
// needs both root and writer. Destruction runs in reverse, so the store goes before the folder it
// works in. "Pocket" itself is not created here, which lets a test check that constructing the
// store makes no folder.
struct Fixture {
    QTemporaryDir temporary;
    QString root = QFileInfo(temporary.path()).canonicalFilePath() + u"/Pocket"_s;
    std::shared_ptr<GatedIndexWriter> writer = std::make_shared<GatedIndexWriter>();
    PocketStore store {root, std::make_shared<SystemPocketSecurityScope>(), writer};
};

} // namespace

class TestPocketStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Building the services must not touch the disk. The paths come from the environment, so the
    // test needs one in which these folders do not exist yet.
    void deferredServicesCreateNoFolder()
    {
        const auto defaults = platform::UserDefaults::inMemory();
        const auto services = DeferredServices::make(*defaults);
        const QString root = pocketRootPath(platform::AppPaths::fromEnvironment());
        QCOMPARE(services->pocket().rootPath(), root);
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(!services->pocket().hasLoaded());
        QVERIFY(services->pocket().items().isEmpty());
        // The saved desks load from the settings alone, making no recovery folder.
        QVERIFY(services->desks().desks().isEmpty());
        QVERIFY(!services->desks().recovery());
        QVERIFY(!QFileInfo::exists(platform::AppPaths::fromEnvironment().dataRoot + u"/SavedDesksRecovery"));
    }

    void setterGivenTheCurrentValueEmitsNothing()
    {
        Fixture f;
        QSignalSpy busy(&f.store, &PocketStore::isBusyChanged);
        f.store.setBusy(false);
        QCOMPARE(busy.count(), 0);
        f.store.setBusy(true);
        f.store.setBusy(true);
        QCOMPARE(busy.count(), 1);
        // Writing through the meta-object property must reach the same setter behaviour, so this
        // real change brings the count to 2.
        QVERIFY(f.store.setProperty("isBusy", false));
        QCOMPARE(busy.count(), 2);
    }

    void busyStaysUntilTheItemsAreApplied()
    {
        Fixture f;
        QVERIFY(!QFileInfo::exists(f.root));
        // Items and busy seen together by an observer of busy: the items come first.
        QList<qsizetype> itemsWhenIdle;
        connect(&f.store, &PocketStore::isBusyChanged, this, [&](bool busy) {
            if (!busy)
                itemsWhenIdle.append(f.store.items().size());
        });
        waitFor(f.store.load());
        QVERIFY(f.store.hasLoaded());
        // The first addition writes the empty index, then the one naming its copy.
        f.writer->permits.acquire(f.writer->permits.available());
        // Enough for the first addition alone; the second needs one more and stays blocked until
        // the later release.
        f.writer->permits.release(2);
        const QFuture<void> first = f.store.addData("one", PocketKind::file, u"One"_s, u"txt"_s);
        const QFuture<void> second = f.store.addData("two", PocketKind::file, u"Two"_s, u"txt"_s);
        QVERIFY(f.store.isBusy());
        waitFor(first);
        QCOMPARE(f.store.items().size(), 1);
        QVERIFY(f.store.isBusy()); // the second call is still in flight
        f.writer->permits.release(1);
        waitFor(second);
        QVERIFY(!f.store.isBusy());
        QCOMPARE(f.store.items().size(), 2);
        // The 0 comes from the end of the load, the 2 from the end of both additions. A 1 would
        // mean that busy dropped between overlapping calls, or before the items were applied.
        QCOMPARE(itemsWhenIdle, (QList<qsizetype> {0, 2}));
        QCOMPARE(f.store.statusMessage(), u"Added to Pocket."_s);
        QVERIFY(f.store.errorMessage().isNull());
    }

    void failuresShowTheirSentenceAndKeepTheItems()
    {
        Fixture f;
        // An addition before the first load is refused and does not trigger a load by itself.
        waitFor(f.store.addData("x", PocketKind::file, u"x"_s, u"bin"_s));
        QCOMPARE(f.store.errorMessage(), pocketErrorSentence(PocketError::notLoaded));
        QVERIFY(!f.store.hasLoaded());
        waitFor(f.store.load());
        waitFor(f.store.addData("x", PocketKind::file, u"x"_s, u"bin"_s));
        const QList<PocketItem> before = f.store.items();
        // The index disappears behind the store's back. The removal must then fail as changed
        // storage, and the items in memory must stay as they were.
        QVERIFY(QFile::remove(f.root + u"/index.json"_s));
        waitFor(f.store.remove(before.first().id));
        QCOMPARE(f.store.errorMessage(), pocketErrorSentence(PocketError::changedStorage));
        QCOMPARE(f.store.items(), before);

        // The lines of addFiles are kept for display.
        Fixture g;
        waitFor(g.store.load());
        waitFor(g.store.addFiles({u"/nonexistent/file.txt"_s}));
        // A failure line shows just the file name, without its folder, followed by the sentence
        // for the error.
        QCOMPARE(
            g.store.failureLines(), QStringList {u"file.txt: "_s + pocketErrorSentence(PocketError::invalidSelection)});
        QCOMPARE(g.store.statusMessage(), u"Added 0 files to Pocket."_s);
    }

    void savedDraftBecomesAnItemOnce()
    {
        Fixture f;
        waitFor(f.store.load());
        PocketDraft draft {QUuid::createUuid(), PocketKind::link, u"https://example.com"_s, 1.0, 2.0, 1};
        waitFor(f.store.saveDraft(draft));
        QCOMPARE(f.store.items().size(), 1);
        // The item takes over the draft's id, which is how a later save of the same draft is
        // recognised.
        QCOMPARE(f.store.items().first().id, draft.id);
        QVERIFY(f.store.errorMessage().isNull());

        // Same id, different text: the save must report a conflict and leave the stored item with
        // its first text.
        draft.text = u"https://example.org"_s;
        waitFor(f.store.saveDraft(draft));
        QCOMPARE(f.store.errorMessage(), draftErrorMessage(DraftError::destinationConflict));
        QCOMPARE(f.store.items().first().text, u"https://example.com"_s);
    }
};

QTEST_GUILESS_MAIN(TestPocketStore)
#include "tst_pocketstore.moc"
