/*
 * Runs the worker against real temporary folders: connecting, listing, renaming, creating, moving,
 * copying, trashing and undoing. init() builds a small tree, a worker around a counting access
 * provider and a steppable trash, and a connected root with full access; cleanup() then demands as
 * many access stops as starts. Tests usually read an entry first, alter the disk, and check that
 * the worker notices. Hooks that run before an entry is read or after an item is trashed place
 * such changes in the middle of an operation. Refusals are checked for their error and mostly for
 * leaving the tree as it was.
 */
#include "files/FilesWorker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;

namespace {

// The system provider, counting the access bracket so every path can be held to one stop per start.
class CountingProvider final : public FileAccessProvider {
public:
    FilesResult<QByteArray> makeBookmark(const QUrl &url, FileAccessMode mode) override
    {
        return inner.makeBookmark(url, mode);
    }
    FilesResult<FileBookmarkResolution> resolveBookmark(const QByteArray &bookmark) override
    {
        return inner.resolveBookmark(bookmark);
    }
    bool startAccessing(const QUrl &) override
    {
        // Counts and agrees without asking the inner provider, so the tests see the pairing of
        // calls and nothing else.
        ++starts;
        return true;
    }
    void stopAccessing(const QUrl &) override { ++stops; }
    SystemFileAccessProvider inner;
    // Atomic because the worker may call from another thread than the one that compares the
    // totals.
    std::atomic<int> starts = 0;
    std::atomic<int> stops = 0;
};

// A trash that runs a step after each item it trashed.
class SteppingTrash final : public FileTrashProviding {
public:
    explicit SteppingTrash(std::shared_ptr<FileTrashProviding> inner)
        : m_inner(std::move(inner))
    {
    }
    FilesResult<Trashed> trashItem(int parentFd, const QByteArray &name, const QUrl &url) override
    {
        auto result = m_inner->trashItem(parentFd, name, url);
        // Runs before the result goes back to the worker, whether or not trashing succeeded. A
        // test can thus change the disk between two items of one batch.
        if (afterEach)
            afterEach();
        return result;
    }
    // This call and the two batch calls pass straight through, so the real trash still sees where
    // a batch begins and ends.
    void forgetRestored(const QString &infoPath) override { m_inner->forgetRestored(infoPath); }
    void beginBatch() override { m_inner->beginBatch(); }
    void endBatch() override { m_inner->endBatch(); }
    // Empty unless a test sets it. makeWorker() creates a new trash, so it has to be set after
    // that call.
    std::function<void()> afterEach;

private:
    std::shared_ptr<FileTrashProviding> m_inner;
};

// Reduces a tree to one value made of relative names and the contents of regular files.
// Permissions, times and identities are left out, so tests that care about those compare them
// separately.
QByteArray digestOfTree(const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(
        path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext())
        names.append(it.next());
    // The iterator promises no order, so without sorting the same tree could give two digests.
    names.sort();
    for (const QString &name : names) {
        // Cutting off the leading path lets two copies in different places match: "/deep/x" is
        // what remains for both tree and sub/tree.
        hash.addData(QStringView(name).mid(path.size()).toUtf8());
        QFile file(name);
        if (QFileInfo(name).isFile() && file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

// Waits for the worker and copies the result. Not for a cancelled future, which may hold no
// result; listingCancelled() waits by hand for that reason.
template<typename T> T take(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// Turns any failure into text that a data row can hold. The "errno:" prefix keeps a system error
// apart from a files error with the same number: ENAMETOOLONG is "errno:36" on Linux.
QString errorOf(const FileFailure &failure)
{
    if (failure.kind == FileFailure::Kind::posix)
        return QStringLiteral("errno:%1").arg(failure.posixError);
    if (failure.kind == FileFailure::Kind::cancelled)
        return QStringLiteral("cancelled");
    return QString::number(int(failure.error));
}

// Must give the same text as the last line of errorOf(), since the tests compare the two.
QString code(FilesError error)
{
    return QString::number(int(error));
}

} // namespace

class TestFilesWorker : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;
    QString m_root;
    std::shared_ptr<CountingProvider> m_access;
    std::shared_ptr<SteppingTrash> m_trash;
    // Looked up at each call, so a test may set it after the worker exists. Empty means that every
    // read goes ahead.
    FilesWorker::BeforeReadEntry m_hook;
    std::unique_ptr<FilesWorker> m_worker;
    FileRoot m_full;

    QString path(const QString &relative) const { return m_root + u'/' + relative; }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
    static void write(const QString &file, const QByteArray &bytes = "content")
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A snapshot with the identity the item has now. Where the order matters, tests take it before
    // they change the disk.
    FileEntry entry(const QString &relative) const { return readEntry(url(relative)).value(); }
    // Inside the temporary folder, so the user's own trash is never touched.
    QString homeTrash() const { return m_base + QStringLiteral("/data/Trash"); }

    void makeWorker(std::function<std::optional<QString>(quint64)> topdir = {})
    {
        // The old worker goes first, so it is not left running while its trash is exchanged.
        m_worker.reset();
        // By default no device has a top folder, which leaves the home trash as the one place to
        // go.
        m_trash = std::make_shared<SteppingTrash>(std::make_shared<SystemFileTrashProvider>(
            homeTrash(), topdir ? topdir : [](quint64) { return std::optional<QString>(); }));
        // An empty FilesResult<void> counts as success, so a test without a hook reads everything.
        m_worker = std::make_unique<FilesWorker>(
            m_access, m_trash, [this](const QUrl &u) { return m_hook ? m_hook(u) : FilesResult<void> {}; });
    }
    // Passes no known roots, so the overlap check cannot refuse. Tests about overlap call
    // connectRoot() themselves.
    FileRoot connect(const QString &folder, FileAccessMode mode = FileAccessMode::fullAccess)
    {
        return take(m_worker->connectRoot(QUrl::fromLocalFile(folder), mode, {})).value();
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // connectRoot() resolves links in the parent path, so the base must be resolved too or the
        // path comparisons would fail.
        m_base = QDir(m_dir->path()).canonicalPath();
        m_root = m_base + QStringLiteral("/R");
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/sub")));
        write(path(QStringLiteral("a.txt")), "alpha");
        write(path(QStringLiteral("sub/b.txt")), "beta");
        m_access = std::make_shared<CountingProvider>();
        // Cleared before connecting, so a hook left by the previous test, with references to its
        // dead locals, cannot run.
        m_hook = {};
        makeWorker();
        m_full = connect(m_root);
    }
    void cleanup()
    {
        // The worker is destroyed before the totals are read. Each test thereby also checks that
        // its refusals and cancellations gave their access back.
        m_worker.reset();
        QCOMPARE(m_access->stops.load(), m_access->starts.load());
    }

    void connecting()
    {
        QCOMPARE(m_full.path, m_root);
        QCOMPARE(m_full.name, QStringLiteral("R"));
        const QList<FileRoot> roots {m_full};
        // Connecting the same folder again is an update, not a second root: the id stays and the
        // new mode applies.
        const auto again = take(m_worker->connectRoot(QUrl::fromLocalFile(m_root), FileAccessMode::readOnly, roots));
        QCOMPARE(again.value().id, m_full.id);
        QCOMPARE(again->mode, FileAccessMode::readOnly);
        // Overlap is refused both ways, first for a folder inside a connected one and then for a
        // folder around it.
        QVERIFY(take(m_worker->connectRoot(url(QStringLiteral("sub")), FileAccessMode::fullAccess, roots))
                    .error()
                    .is(FilesError::overlappingRoot));
        QVERIFY(take(m_worker->connectRoot(QUrl::fromLocalFile(m_base), FileAccessMode::fullAccess, roots))
                    .error()
                    .is(FilesError::overlappingRoot));
        // A link as the chosen folder itself is refused, while a link further up the path is
        // followed and the real path stored: linkR/sub becomes R/sub.
        QVERIFY(QFile::link(m_root, m_base + QStringLiteral("/linkR")));
        QVERIFY(take(m_worker->connectRoot(
                         QUrl::fromLocalFile(m_base + QStringLiteral("/linkR")), FileAccessMode::fullAccess, {}))
                    .error()
                    .is(FilesError::linkTraversal));
        const auto throughLink = take(m_worker->connectRoot(
            QUrl::fromLocalFile(m_base + QStringLiteral("/linkR/sub")), FileAccessMode::fullAccess, {}));
        QCOMPARE(throughLink.value().path, path(QStringLiteral("sub")));
    }

    void accessModes()
    {
        // Full access needs a folder the user has just picked. It is refused without one even
        // though this root already has that mode.
        QVERIFY(take(m_worker->changeAccessMode(m_full, FileAccessMode::fullAccess, std::nullopt))
                    .error()
                    .is(FilesError::reauthorizationRequired));
        // The picked folder must be the root itself; one inside it does not do.
        QVERIFY(take(m_worker->changeAccessMode(m_full, FileAccessMode::fullAccess, url(QStringLiteral("sub"))))
                    .error()
                    .is(FilesError::wrongFolder));
        // Giving up rights needs no new choice of folder, and the root keeps its id.
        const auto readOnly = take(m_worker->changeAccessMode(m_full, FileAccessMode::readOnly, std::nullopt));
        QCOMPARE(readOnly.value().mode, FileAccessMode::readOnly);
        QCOMPARE(readOnly->id, m_full.id);
        // The refusal comes from the mode in the root value passed in, not from permissions on
        // disk: the folder is still writable.
        QVERIFY(take(m_worker->rename(*readOnly, entry(QStringLiteral("a.txt")), QStringLiteral("b")))
                    .error()
                    .is(FilesError::readOnly));
    }

    void replacedRootIsStale()
    {
        // Moved aside, not deleted: while the old folder exists, the new one cannot be given its
        // inode number and pass for it.
        QVERIFY(QDir().rename(m_root, m_base + QStringLiteral("/old")));
        QVERIFY(QDir().mkdir(m_root));
        const auto listed = take(m_worker->list(m_full, QUrl::fromLocalFile(m_root), {}));
        QVERIFY(listed.error().is(FilesError::staleBookmark));
        QVERIFY(QDir().rmdir(m_root));
        // With nothing at the path the answer differs: unavailable, not stale, because there is no
        // other folder to confuse it with.
        QVERIFY(take(m_worker->list(m_full, QUrl::fromLocalFile(m_root), {})).error().is(FilesError::unavailable));
    }

    void listingReportsInSteps_data()
    {
        QTest::addColumn<bool>("hooked");
        QTest::newRow("with a hook") << true;
        // As the service runs: a report's entries are made after its system calls.
        QTest::newRow("without a hook") << false;
    }
    void listingReportsInSteps()
    {
        QFETCH(bool, hooked);
        // Replaces the worker made by init() with one that has no hook. The connected root is a
        // plain value and works with either.
        if (!hooked)
            m_worker = std::make_unique<FilesWorker>(m_access, m_trash);
        const QString folder = path(QStringLiteral("many"));
        QVERIFY(QDir().mkdir(folder));
        // More than the listing reads ahead of its reports: some go out while it reads, the last
        // ones after it has read everything.
        constexpr int files = 700;
        // Every tenth name has characters that matter in a URL. For i = 20 the file is "%41 #?20":
        // arg() fills %1 and leaves %41, which a careless URL would decode to "A", with the text
        // after # lost.
        for (int i = 0; i < files; ++i)
            write(folder + (i % 10 ? QStringLiteral("/f%1") : QStringLiteral("/%41 #?%1")).arg(i));
        // Two skipped: a pipe and a name that is not UTF-8.
        QCOMPARE(::mkfifo((folder + QStringLiteral("/fifo")).toUtf8().constData(), 0600), 0);
        // The byte e9 on its own is not UTF-8. QFile would encode a QString, so the file is made
        // with the raw system call.
        const QByteArray latin1 = folder.toUtf8() + "/caf\xe9";
        // A failed open gives -1, and closing that fails too, so one check covers both calls.
        QVERIFY(::close(::open(latin1.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        QList<FileListing> reports;
        const auto listed = take(
            m_worker->list(m_full, QUrl::fromLocalFile(folder), [&](const FileListing &l) { reports.append(l); }));
        ::unlink(latin1.constData());
        QVERIFY(listed);
        QCOMPARE(listed->entries.size(), files);
        // 700 files and the two oddities make 702 scanned. Skipped items count as scanned, so
        // progress adds up.
        QCOMPARE(listed->scannedCount, files + 2);
        QCOMPARE(listed->skippedCount, 2);
        QVERIFY(listed->isComplete);
        QList<int> scanned;
        QList<FileEntry> delivered;
        for (const FileListing &report : reports) {
            scanned.append(report.scannedCount);
            // Entries in a report are just the new ones, while its two counts are running totals.
            // Adding up the counts, or replacing the entries, would be wrong.
            delivered.append(report.entries);
            // Each report accounts for every item scanned so far: shown or skipped.
            QCOMPARE(delivered.size() + report.skippedCount, report.scannedCount);
            QCOMPARE(report.directoryIdentity, listed->directoryIdentity);
        }
        QList<int> steps;
        // Gives 0, 64, 128 and so on up to 640, as 704 is past 702; the total is then added as the
        // last step. So an empty report comes first and a partial one last.
        for (int n = 0; n <= files + 2; n += 64)
            steps.append(n);
        steps.append(files + 2);
        QCOMPARE(scanned, steps);
        // The final result repeats every entry in the order of the reports, so a caller can use
        // either.
        QCOMPARE(delivered, listed->entries);
        QVERIFY(reports.last().isComplete);
        // The second report, at 64 scanned, must not yet claim to be the end.
        QVERIFY(!reports[1].isComplete);
        QCOMPARE(reports.last().skippedCount, 2);
        // Every entry is the item's own, as a single read of it gives.
        for (const FileEntry &e : std::as_const(listed->entries)) {
            // For the names with % and # this holds only if the URL was built from the raw name
            // with proper encoding.
            QCOMPARE(e.url, QUrl::fromLocalFile(folder + u'/' + e.name));
            QCOMPARE(e, readEntry(e.url).value());
        }
    }

    void listingShowsLinksAndSkipsWhatItCannotName()
    {
        // Points out of the root on purpose: listed as a link it is harmless, followed it would
        // show a file that was never shared.
        QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), path(QStringLiteral("link"))));
        QCOMPARE(::mkfifo(path(QStringLiteral("fifo")).toUtf8().constData(), 0600), 0);
        const QByteArray latin1 = path(QString()).toUtf8() + "caf\xe9";
        QVERIFY(::close(::open(latin1.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        // Valid UTF-8, but decoding drops a leading byte order mark: the text would name another item.
        const QByteArray marked = path(QString()).toUtf8()
            + "\xef\xbb\xbf"
              "a.txt";
        // The name above is written as two literals because a hex escape swallows every hex digit
        // after it, and the "a" of "a.txt" is one.
        QVERIFY(::close(::open(marked.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        write(path(QStringLiteral("gone")));
        // Deletes the file after the folder scan found its name but before its details are read.
        // Such an item is skipped and does not fail the listing.
        m_hook = [this](const QUrl &u) {
            if (u.fileName() == u"gone")
                QFile::remove(u.toLocalFile());
            return FilesResult<void> {};
        };
        const auto listed = take(m_worker->list(m_full, QUrl::fromLocalFile(m_root), {}));
        ::unlink(latin1.constData()); // names the temporary folder's clean-up cannot spell
        ::unlink(marked.constData());
        QVERIFY(listed);
        QStringList names;
        for (const FileEntry &e : listed->entries)
            names.append(e.name + u':' + fileEntryKindText(e.kind));
        names.sort();
        QCOMPARE(names,
            (QStringList {QStringLiteral("a.txt:file"), QStringLiteral("link:link"), QStringLiteral("sub:folder")}));
        // Seven names: a.txt, sub, link, the pipe, the two that cannot be spelled, and gone. The
        // last four are skipped, which leaves three entries.
        QCOMPARE(listed->scannedCount, 7);
        QCOMPARE(listed->skippedCount, 4);
        // The link was listed, never followed.
        QCOMPARE(
            take(m_worker->list(m_full, url(QStringLiteral("link")), {})).error().error, FilesError::linkTraversal);
    }

    // Two outcomes to keep apart: the folder's path leads nowhere, or it leads to another folder.
    void listedFolderChangesMidway_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("expected");
        QTest::newRow("moved away") << false << code(FilesError::staleItem);
        QTest::newRow("replaced") << true << code(FilesError::changedParent);
    }
    void listedFolderChangesMidway()
    {
        QFETCH(bool, replace);
        QFETCH(QString, expected);
        const QString folder = path(QStringLiteral("sub"));
        // Acts as the first entry is about to be read, when the folder has already been opened and
        // checked.
        m_hook = [&](const QUrl &) {
            // Once the folder has moved away for good, further calls find nothing to do.
            if (QFileInfo::exists(folder)) {
                QDir().rename(folder, path(QStringLiteral("elsewhere")));
                if (replace)
                    QDir().mkdir(folder);
            }
            return FilesResult<void> {};
        };
        const auto listed = take(m_worker->list(m_full, QUrl::fromLocalFile(folder), {}));
        QCOMPARE(errorOf(listed.error()), expected);
    }

    void listingFolderSwappedForOutsideLink()
    {
        // The checked folder becomes a link to an outside tree while the listing runs: no entry
        // read after the swap comes from outside.
        const QString outside = m_base + QStringLiteral("/outside");
        QVERIFY(QDir().mkdir(outside));
        // Seventy on each side, more than the 64 of one report step, so a listing that carried on
        // would deliver a report with entries read after the swap.
        for (int i = 0; i < 70; ++i)
            write(outside + QStringLiteral("/secret%1").arg(i));
        const QString folder = path(QStringLiteral("sub"));
        for (int i = 0; i < 70; ++i)
            write(folder + QStringLiteral("/own%1").arg(i));
        m_hook = [&](const QUrl &) {
            // Swaps once. From then on the path is a link and the hook lets reads go ahead.
            if (!QFileInfo(folder).isSymLink()) {
                QDir().rename(folder, path(QStringLiteral("was")));
                QFile::link(outside, folder);
            }
            return FilesResult<void> {};
        };
        // Collected from the reports, because the final result is an error and carries no entries.
        // Anything leaked would have to show up here.
        QList<FileEntry> seen;
        const auto listed = take(
            m_worker->list(m_full, QUrl::fromLocalFile(folder), [&](const FileListing &l) { seen.append(l.entries); }));
        // A check of the path when reading is done finds the link, so the listing fails although
        // its start was fine.
        QCOMPARE(errorOf(listed.error()), code(FilesError::linkTraversal));
        for (const FileEntry &e : seen)
            QVERIFY2(!e.name.startsWith(QStringLiteral("secret")), qPrintable(e.name));
    }

    void listingCancelled()
    {
        for (int i = 0; i < 10; ++i)
            write(path(QStringLiteral("c%1").arg(i)));
        // The hook may run before the assignment below has finished. Waiting on the semaphore
        // keeps it from cancelling a future that is not there yet.
        QSemaphore assigned;
        QFuture<FilesResult<FileListing>> future;
        int hooked = 0;
        m_hook = [&](const QUrl &) {
            if (++hooked == 1) {
                assigned.acquire();
                future.cancel();
            }
            return FilesResult<void> {};
        };
        future = m_worker->list(m_full, QUrl::fromLocalFile(m_root), {});
        assigned.release();
        future.waitForFinished();
        QVERIFY(future.isCanceled());
        // Twelve items wait to be read, but the cancel during the first one stops the rest. The
        // plain counter is read after the future has finished.
        QCOMPARE(hooked, 1);
    }

    void renaming_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("expected"); // "ok", "same" or an error
        QTest::newRow("plain") << "a.txt"
                               << "c.txt"
                               << "ok";
        QTest::newRow("folder") << "sub"
                                << "sub2"
                                << "ok";
        // Renaming to the present name succeeds without doing anything.
        QTest::newRow("same name") << "a.txt"
                                   << "a.txt"
                                   << "same";
        // The target is a folder, and it must not be replaced or moved into.
        QTest::newRow("taken") << "a.txt"
                               << "sub" << code(FilesError::collision);
        QTest::newRow("slash") << "a.txt"
                               << "x/y" << code(FilesError::invalidName);
        // A C call would end this name at the zero character and create "a" instead, so it is
        // refused beforehand.
        QTest::newRow("nul") << "a.txt" << QStringLiteral("a") + QChar(0) + u'b' << code(FilesError::invalidName);
        QTest::newRow("dot dot") << "a.txt"
                                 << ".." << code(FilesError::invalidName);
        // "é" takes two bytes in UTF-8: 127 of them and an "x" make 255, the most a name may have
        // on common Linux file systems.
        QTest::newRow("255 bytes") << "a.txt" << QString(127, u'é') + u'x' << "ok";
        // 128 times two is 256 bytes though just 128 characters. The limit is left to the system,
        // so its own error comes back and not invalidName.
        QTest::newRow("256 bytes") << "a.txt" << QString(128, u'é') << QStringLiteral("errno:%1").arg(ENAMETOOLONG);
        // An "e" with a separate accent mark has to be stored as typed, not joined into the single
        // letter.
        QTest::newRow("other spelling") << "a.txt" << QStringLiteral("e\u0301") << "ok";
    }
    void renaming()
    {
        QFETCH(QString, item);
        QFETCH(QString, newName);
        QFETCH(QString, expected);
        const QByteArray before = digestOfTree(m_root);
        const FileEntry original = entry(item);
        const auto outcome = take(m_worker->rename(m_full, original, newName));
        if (expected == u"same") {
            QVERIFY(outcome);
            // Nothing changed, so there is nothing to undo; callers must not expect a record after
            // every success.
            QVERIFY(!outcome->undoRecord);
            QCOMPARE(digestOfTree(m_root), before);
            return;
        }
        if (expected != u"ok") {
            QCOMPARE(errorOf(outcome.error()), expected);
            QCOMPARE(digestOfTree(m_root), before);
            return;
        }
        QVERIFY(outcome);
        // Checks the reported place as well as the disk, since the caller goes on with this URL.
        QCOMPARE(*outcome->destinationURL, url(newName));
        QVERIFY(QFileInfo::exists(path(newName)) && !QFileInfo::exists(path(item)));
        QVERIFY(take(m_worker->undo(m_full, *outcome->undoRecord)));
        QCOMPARE(digestOfTree(m_root), before);
        // The digest would match for a copy too. The same identity shows that the very item went
        // there and back.
        QCOMPARE(entry(item).identity, original.identity);
    }

    void hardLinksAndStaleItems()
    {
        // The second name lies outside the root. Changing an item that is also reachable from
        // elsewhere is refused.
        QCOMPARE(::link(path(QStringLiteral("a.txt")).toUtf8().constData(),
                     (m_base + QStringLiteral("/outside-link")).toUtf8().constData()),
            0);
        QVERIFY(take(m_worker->rename(m_full, entry(QStringLiteral("a.txt")), QStringLiteral("z")))
                    .error()
                    .is(FilesError::hardLink));
        // Taken before the file is replaced, so it has the right name but the identity of a file
        // that no longer exists.
        FileEntry seen = entry(QStringLiteral("sub/b.txt"));
        QVERIFY(QFile::remove(path(QStringLiteral("sub/b.txt"))));
        write(path(QStringLiteral("sub/b.txt")));
        QVERIFY(take(m_worker->rename(m_full, seen, QStringLiteral("z"))).error().is(FilesError::staleItem));
        // An entry without an identity cannot be checked against the disk, so it is treated as
        // stale and not let through.
        seen.identity.reset();
        QVERIFY(take(m_worker->rename(m_full, seen, QStringLiteral("z"))).error().is(FilesError::staleItem));
        // The connected folder is not an item inside itself; renaming it would break the root.
        QVERIFY(take(m_worker->rename(m_full, readEntry(QUrl::fromLocalFile(m_root)).value(), QStringLiteral("z")))
                    .error()
                    .is(FilesError::rootMutation));
    }

    void creatingFolders()
    {
        // The last argument is the identity expected of the parent; left empty, that check does
        // not apply.
        QVERIFY(take(m_worker->createFolder(m_full, QUrl::fromLocalFile(m_root), QStringLiteral("new"), {})));
        QVERIFY(QFileInfo(path(QStringLiteral("new"))).isDir());
        QVERIFY(take(m_worker->createFolder(m_full, QUrl::fromLocalFile(m_root), QStringLiteral("new"), {}))
                    .error()
                    .is(FilesError::collision));
        // A made-up identity, so the parent seems to have been exchanged since the user looked at
        // it.
        const FileItemIdentity other {1, 2, 3, 4};
        QVERIFY(take(m_worker->createFolder(m_full, url(QStringLiteral("sub")), QStringLiteral("x"), other))
                    .error()
                    .is(FilesError::changedParent));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("sub/x"))));
        // 255 one-byte letters still fit; with one more the system refuses the name.
        const QString longName = QString(255, u'n');
        QVERIFY(take(m_worker->createFolder(m_full, QUrl::fromLocalFile(m_root), longName, {})));
        QCOMPARE(
            errorOf(take(m_worker->createFolder(m_full, QUrl::fromLocalFile(m_root), longName + u'n', {})).error()),
            QStringLiteral("errno:%1").arg(ENAMETOOLONG));
    }

    void movingAndCopying()
    {
        // The last argument chooses between copy (true) and move (false). A folder can go neither
        // into itself nor below itself.
        QVERIFY(take(m_worker->transfer(m_full, entry(QStringLiteral("sub")), url(QStringLiteral("sub")), false))
                    .error()
                    .is(FilesError::recursiveDestination));
        // Moving an item to the folder it is already in meets its own name there, and is reported
        // as a collision.
        QVERIFY(take(m_worker->transfer(m_full, entry(QStringLiteral("a.txt")), QUrl::fromLocalFile(m_root), false))
                    .error()
                    .is(FilesError::collision));
        const FileEntry a = entry(QStringLiteral("a.txt"));
        const auto moved = take(m_worker->transfer(m_full, a, url(QStringLiteral("sub")), false));
        QCOMPARE(moved.value().destinationURL, url(QStringLiteral("sub/a.txt")));
        QCOMPARE(moved->undoRecord->kind, FileUndoRecord::Kind::move);
        // A move is undone with the record and the root alone, and the item comes back with its
        // old identity.
        QVERIFY(take(m_worker->undo(m_full, *moved->undoRecord)));
        QCOMPARE(entry(QStringLiteral("a.txt")).identity, a.identity);

        QVERIFY(QDir().mkpath(path(QStringLiteral("tree/deep"))));
        write(path(QStringLiteral("tree/deep/x")), QByteArray(300000, 'x'));
        // Not the mode a new file usually gets, so a copy that ignored permissions would be
        // noticed.
        QCOMPARE(::chmod(path(QStringLiteral("tree/deep/x")).toUtf8().constData(), 0640), 0);
        const auto copied
            = take(m_worker->transfer(m_full, entry(QStringLiteral("tree")), url(QStringLiteral("sub")), true));
        QVERIFY(copied);
        // Copies give no undo record: undoing one would mean deleting files.
        QVERIFY(!copied->undoRecord);
        QCOMPARE(digestOfTree(path(QStringLiteral("sub/tree"))), digestOfTree(path(QStringLiteral("tree"))));
        QCOMPARE(QFileInfo(path(QStringLiteral("sub/tree/deep/x"))).permissions(),
            QFileInfo(path(QStringLiteral("tree/deep/x"))).permissions());
        QCOMPARE(QFileInfo(path(QStringLiteral("sub/tree/deep/x"))).lastModified(),
            QFileInfo(path(QStringLiteral("tree/deep/x"))).lastModified());

        // One link deep inside is enough to refuse the whole copy. The pipe below does the same
        // with another error.
        QVERIFY(QFile::link(QStringLiteral("/etc"), path(QStringLiteral("tree/deep/l"))));
        QVERIFY(take(m_worker->transfer(m_full, entry(QStringLiteral("tree")), url(QStringLiteral("sub/tree")), true))
                    .error()
                    .is(FilesError::unsupportedCopy));
        QVERIFY(QFile::remove(path(QStringLiteral("tree/deep/l"))));
        QCOMPARE(::mkfifo(path(QStringLiteral("tree/deep/f")).toUtf8().constData(), 0600), 0);
        QVERIFY(take(m_worker->transfer(m_full, entry(QStringLiteral("tree")), url(QStringLiteral("sub/tree")), true))
                    .error()
                    .is(FilesError::unsupportedItem));
        // Both refused copies aimed at this folder, and it still holds just "deep": no half-made
        // "tree" stays behind.
        QCOMPARE(
            QDir(path(QStringLiteral("sub/tree"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList {QStringLiteral("deep")});
    }

    // Makes the system refuse a write halfway through by lowering the file size limit. SIGXFSZ is
    // ignored because its default action ends the process; ignored, the write fails with EFBIG and
    // the worker can clean up.
    void copyCutShortLeavesNothing()
    {
        write(path(QStringLiteral("big")), QByteArray(2 * 1024 * 1024, 'b'));
        const QStringList before = QDir(path(QStringLiteral("sub"))).entryList(QDir::AllEntries | QDir::Hidden);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // The soft limit alone is lowered, to 1 MiB for a 2 MiB file. The hard limit stays, since
        // a normal process could not raise that again.
        small.rlim_cur = 1024 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // Kept in a variable so the limit is restored before any check can leave the method.
        // Otherwise later tests would be held to 1 MiB as well.
        const auto copied
            = take(m_worker->transfer(m_full, entry(QStringLiteral("big")), url(QStringLiteral("sub")), true));
        ::setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(errorOf(copied.error()), QStringLiteral("errno:%1").arg(EFBIG));
        // The part already written has been removed, and no temporary name is left either.
        QCOMPARE(QDir(path(QStringLiteral("sub"))).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void trashAndUndo_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("file") << "a.txt";
        QTest::newRow("tree") << "sub";
        // The record's name adds the ten bytes of ".trashinfo", 265 in all, so the name in the
        // trash has to be shortened while undo still brings back the full one.
        QTest::newRow("255-byte name") << QString(127, u'é') + u'x';
        QTest::newRow("odd name") << "a b%#?.txt";
    }
    void trashAndUndo()
    {
        QFETCH(QString, item);
        // Two rows use items made by init(); the other two need their file created first, before
        // the digest is taken.
        if (!QFileInfo::exists(path(item)))
            write(path(item), "named");
        const QByteArray digest = digestOfTree(m_root);
        const QFileInfo info(path(item));
        const FileEntry seen = entry(item);
        const auto result = take(m_worker->perform(m_full, {seen}, {FileBatchAction::Kind::trash, {}}));
        QVERIFY(result);
        // value() gives an empty outcome if the list is empty, so the checks below fail instead of
        // reading outside it.
        const FileItemOutcome outcome = result->outcomes.value(0);
        QVERIFY2(!outcome.errorMessage, qPrintable(outcome.errorMessage.value_or(QString())));
        QVERIFY(outcome.undoRecord);
        QVERIFY(!QFileInfo::exists(path(item)));
        const QString trashed = outcome.destinationURL->toLocalFile();
        QVERIFY(trashed.startsWith(homeTrash() + QStringLiteral("/files/")));
        const QString infoPath = outcome.undoRecord->trashInfoPath;
        // An item and its record share one name, with the suffix added. That pairing is how the
        // trash connects the two.
        QCOMPARE(infoPath,
            homeTrash() + QStringLiteral("/info/") + QFileInfo(trashed).fileName() + QStringLiteral(".trashinfo"));
        QFile infoFile(infoPath);
        QVERIFY(infoFile.open(QIODevice::ReadOnly));
        const QByteArray text = infoFile.readAll();
        // Also pins the layout down: three lines in this order, a date without a zone, and a final
        // line break.
        const QRegularExpression shape(QStringLiteral(
            "^\\[Trash Info\\]\nPath=([^\n]+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"));
        const auto match = shape.match(QString::fromUtf8(text));
        QVERIFY2(match.hasMatch(), text.constData());
        // The stored path is percent-encoded UTF-8. Decoding it must give the original bytes, also
        // for a "%" that belongs to the name.
        QCOMPARE(QByteArray::fromPercentEncoding(match.captured(1).toLatin1()), path(item).toUtf8());
        // In "a b%#?.txt" the space must be written as %20 and the # as %23.
        QVERIFY(!match.captured(1).contains(u' ') && !match.captured(1).contains(u'#'));

        QVERIFY(take(m_worker->undo(m_full, *outcome.undoRecord)));
        QCOMPARE(digestOfTree(m_root), digest);
        const QFileInfo back(path(item));
        QCOMPARE(entry(item).identity, seen.identity);
        QCOMPARE(back.permissions(), info.permissions());
        QCOMPARE(back.lastModified(), info.lastModified());
        // The record goes with the item; one left behind would list something the trash no longer
        // has.
        QVERIFY(!QFileInfo::exists(infoPath));
    }

    void trashKeepsOthersApart()
    {
        // An orphan in files/ (no record) and another program's entries stay as they are.
        QVERIFY(QDir().mkpath(homeTrash() + QStringLiteral("/files")));
        QVERIFY(QDir().mkpath(homeTrash() + QStringLiteral("/info")));
        write(homeTrash() + QStringLiteral("/files/a.txt"), "orphan");
        write(homeTrash() + QStringLiteral("/files/b.txt"), "theirs");
        write(homeTrash() + QStringLiteral("/info/b.txt.trashinfo"), "[Trash Info]\nPath=/x/b.txt\n");
        const QByteArray before = digestOfTree(homeTrash());
        write(path(QStringLiteral("b.txt")), "ours b");
        const auto result = take(m_worker->perform(m_full,
            {entry(QStringLiteral("a.txt")), entry(QStringLiteral("b.txt"))}, {FileBatchAction::Kind::trash, {}}));
        // The name is taken in files/, so a number goes in before the extension: a.txt becomes
        // a.2.txt. This holds with a record, as for b.txt, and without one.
        QCOMPARE(result.value().outcomes[0].destinationURL->fileName(), QStringLiteral("a.2.txt"));
        QCOMPARE(result->outcomes[1].destinationURL->fileName(), QStringLiteral("b.2.txt"));
        // Shows that a name tried and given up left no record. Such a record would have tied the
        // orphan to our path.
        QVERIFY(!QFileInfo::exists(homeTrash() + QStringLiteral("/info/a.txt.trashinfo")));
        for (const FileItemOutcome &o : result->outcomes)
            QVERIFY(take(m_worker->undo(m_full, *o.undoRecord)));
        // Undo took away exactly what trashing had added.
        QCOMPARE(digestOfTree(homeTrash()), before);

        // The same name twice.
        write(path(QStringLiteral("sub/a.txt")), "second");
        const auto first
            = take(m_worker->perform(m_full, {entry(QStringLiteral("a.txt"))}, {FileBatchAction::Kind::trash, {}}));
        const auto second
            = take(m_worker->perform(m_full, {entry(QStringLiteral("sub/a.txt"))}, {FileBatchAction::Kind::trash, {}}));
        QCOMPARE(first.value().outcomes[0].destinationURL->fileName(), QStringLiteral("a.2.txt"));
        // The orphan holds a.txt and the first item a.2.txt, so the next free number is 3.
        QCOMPARE(second.value().outcomes[0].destinationURL->fileName(), QStringLiteral("a.3.txt"));
    }

    void trashBatchWritesEveryRecord()
    {
        // Several items at once skip the flush per record: each still has its whole record, the
        // batch holds no descriptor afterwards, and each comes back.
        const QStringList names {QStringLiteral("a.txt"), QStringLiteral("c d.txt"), QStringLiteral("sub")};
        write(path(names[1]), "gamma");
        const QByteArray digest = digestOfTree(m_root);
        QList<FileEntry> entries;
        for (const QString &name : names)
            entries.append(entry(name));
        // Listing the folder opens a descriptor itself, but it does so in both counts, so their
        // difference still shows a leak.
        const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
        const auto before = openDescriptors();
        const auto result = take(m_worker->perform(m_full, entries, {FileBatchAction::Kind::trash, {}}));
        QCOMPARE(openDescriptors(), before);
        QCOMPARE(result.value().outcomes.size(), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            const FileItemOutcome &outcome = result->outcomes[i];
            QVERIFY(outcome.undoRecord);
            QFile record(outcome.undoRecord->trashInfoPath);
            QVERIFY(record.open(QIODevice::ReadOnly));
            const QByteArray text = record.readAll();
            // Slashes stay as they are and the rest is encoded, so "c d.txt" is written as
            // "c%20d.txt".
            const QByteArray head
                = "[Trash Info]\nPath=" + path(names[i]).toUtf8().toPercentEncoding("/") + "\nDeletionDate=";
            QVERIFY2(text.startsWith(head), text.constData());
            // The line break comes last in the record, so finding it means the date line was not
            // cut short.
            QVERIFY(text.endsWith('\n'));
        }
        for (const FileItemOutcome &outcome : result->outcomes)
            QVERIFY(take(m_worker->undo(m_full, *outcome.undoRecord)));
        QCOMPARE(digestOfTree(m_root), digest);
        QCOMPARE(QDir(homeTrash() + QStringLiteral("/info")).count(), 2); // "." and ".."
    }

    // On other devices an item goes to the shared .Trash/uid, or to .Trash-uid when the shared one
    // cannot be used. It can be used only as a real folder with the sticky bit, which keeps users
    // from removing each other's items.
    void trashOnAnotherDevice_data()
    {
        QTest::addColumn<QString>("shared"); // what "$topdir/.Trash" is
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("none") << ""
                              << ".Trash-%1";
        QTest::newRow("sticky") << "sticky"
                                << ".Trash/%1";
        QTest::newRow("not sticky") << "plain"
                                    << ".Trash-%1";
        QTest::newRow("a link") << "link"
                                << ".Trash-%1";
        // Without a top folder there is no trash on the item's device, and the item must be
        // refused, not copied over to the home trash.
        QTest::newRow("no trash at all") << "no topdir"
                                         << "";
    }
    void trashOnAnotherDevice()
    {
        QFETCH(QString, shared);
        QFETCH(QString, expectedFolder);
        // Memory-backed on usual Linux systems, which gives a second device without mounting
        // anything.
        QTemporaryDir shm(QStringLiteral("/dev/shm/plenk-files-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no /dev/shm");
        struct stat a {
        }, b {};
        ::stat("/dev/shm", &a);
        ::stat(m_base.toUtf8().constData(), &b);
        // On the same device the home trash would be used, and the test would prove nothing.
        if (a.st_dev == b.st_dev)
            QSKIP("/dev/shm is on the test folder's device");
        const QString top = shm.path();
        // The mode is set with chmod, because the umask would take bits from a mode given on
        // creation. Sticky and plain differ in that one bit.
        if (shared == u"sticky" || shared == u"plain") {
            QVERIFY(QDir().mkdir(top + QStringLiteral("/.Trash")));
            ::chmod((top + QStringLiteral("/.Trash")).toUtf8().constData(), shared == u"sticky" ? 01777 : 0777);
        } else if (shared == u"link") {
            QVERIFY(QDir().mkdir(top + QStringLiteral("/elsewhere")));
            ::chmod((top + QStringLiteral("/elsewhere")).toUtf8().constData(), 01777);
            QVERIFY(QFile::link(top + QStringLiteral("/elsewhere"), top + QStringLiteral("/.Trash")));
        }
        // Must come before connect(), which uses the worker made here. The root from init() plays
        // no part in this test.
        makeWorker([&](quint64) { return shared == u"no topdir" ? std::nullopt : std::optional<QString>(top); });
        QVERIFY(QDir().mkpath(top + QStringLiteral("/D/in")));
        write(top + QStringLiteral("/D/in/x y"), "far");
        const FileRoot far = connect(top + QStringLiteral("/D"));
        const auto seen = readEntry(QUrl::fromLocalFile(top + QStringLiteral("/D/in/x y"))).value();
        const auto result = take(m_worker->perform(far, {seen}, {FileBatchAction::Kind::trash, {}}));
        const FileItemOutcome outcome = result.value().outcomes[0];
        if (expectedFolder.isEmpty()) {
            QCOMPARE(outcome.errorMessage, filesErrorSentence(FilesError::crossVolume));
            // A refused item stays where it was.
            QVERIFY(QFileInfo::exists(top + QStringLiteral("/D/in/x y")));
            return;
        }
        const QString folder = top + u'/' + expectedFolder.arg(::geteuid());
        QCOMPARE(outcome.destinationURL->toLocalFile(), folder + QStringLiteral("/files/x y"));
        QFile info(folder + QStringLiteral("/info/x y.trashinfo"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        // On such a device the path is stored relative to the top folder, "D/in/x%20y", so it
        // stays right if the device is mounted elsewhere.
        QVERIFY(info.readAll().startsWith("[Trash Info]\nPath=D/in/x%20y\nDeletionDate="));
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        // In the link row this folder would exist if the link had been followed.
        QVERIFY(!QFileInfo::exists(top + QStringLiteral("/elsewhere/%1").arg(::geteuid())));
        QVERIFY(take(m_worker->undo(far, *outcome.undoRecord)));
        QVERIFY(QFileInfo::exists(top + QStringLiteral("/D/in/x y")));
    }

    void batches()
    {
        const FileBatchAction trash {FileBatchAction::Kind::trash, {}};
        QVERIFY(take(m_worker->perform(m_full, {}, trash)).error().is(FilesError::noSelection));
        const FileEntry a = entry(QStringLiteral("a.txt"));
        // The same item twice is refused as a whole, with the same error as too many items.
        QVERIFY(take(m_worker->perform(m_full, {a, a}, trash)).error().is(FilesError::tooManyItems));
        QVERIFY(take(m_worker->perform(m_full, QList<FileEntry>(501, a), trash)).error().is(FilesError::tooManyItems));
        // All three calls were refused before anything was touched.
        QVERIFY(QFileInfo::exists(path(QStringLiteral("a.txt"))));

        write(path(QStringLiteral("c.txt")));
        const QList<FileEntry> three {a, entry(QStringLiteral("sub/b.txt")), entry(QStringLiteral("c.txt"))};
        // The middle entry now describes a file that is gone, while its name leads to another one.
        QVERIFY(QFile::remove(path(QStringLiteral("sub/b.txt"))));
        write(path(QStringLiteral("sub/b.txt")), "replaced");
        // The batch itself succeeds. Each item has its own outcome, so a failure in the middle
        // does not stop the third.
        const auto result = take(m_worker->perform(m_full, three, trash));
        QCOMPARE(result.value().outcomes.size(), 3);
        QVERIFY(result->outcomes[0].undoRecord && !result->outcomes[0].errorMessage);
        QCOMPARE(result->outcomes[1].errorMessage, filesErrorSentence(FilesError::staleItem));
        // Outcomes keep the order of the request and carry the entry they were asked for, so a
        // caller can match them up.
        QCOMPARE(result->outcomes[1].source, three[1]);
        QVERIFY(result->outcomes[2].undoRecord);
        // The new file under the old name was not thrown away in place of the stale one.
        QVERIFY(QFileInfo::exists(path(QStringLiteral("sub/b.txt"))));
    }

    void rootRemovedDuringBatch()
    {
        write(path(QStringLiteral("c.txt")));
        const QList<FileEntry> items {entry(QStringLiteral("a.txt")), entry(QStringLiteral("c.txt"))};
        // Moves the whole root right after the first item has gone, so the second starts without
        // its folder. The batch must therefore check the root per item and not just once.
        m_trash->afterEach = [this] { QDir().rename(m_root, m_base + QStringLiteral("/moved")); };
        const auto result = take(m_worker->perform(m_full, items, {FileBatchAction::Kind::trash, {}}));
        QVERIFY(result.value().outcomes[0].undoRecord);
        QCOMPARE(result->outcomes[1].errorMessage, filesErrorSentence(FilesError::unavailable));
        // The second item went along with the moved folder, and the worker did not reach it there.
        QVERIFY(QFileInfo::exists(m_base + QStringLiteral("/moved/c.txt")));
    }

    void undoRefusals()
    {
        const FileEntry a = entry(QStringLiteral("a.txt"));
        const auto renamed = take(m_worker->rename(m_full, a, QStringLiteral("b.txt"))).value();
        // Takes the name the item has to return to. Undo must refuse and not overwrite the
        // newcomer.
        write(path(QStringLiteral("a.txt")), "taken");
        QVERIFY(take(m_worker->undo(m_full, *renamed.undoRecord)).error().is(FilesError::collision));
        // Access may be reduced after the change was made. Undo obeys the mode it is given now,
        // not the one the record was made under.
        FileRoot readOnly = m_full;
        readOnly.mode = FileAccessMode::readOnly;
        QVERIFY(take(m_worker->undo(readOnly, *renamed.undoRecord)).error().is(FilesError::readOnly));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("b.txt"))));

        // Out of the trash by other means: the record no longer leads to the item.
        const auto trashed
            = take(m_worker->perform(m_full, {entry(QStringLiteral("b.txt"))}, {FileBatchAction::Kind::trash, {}}));
        const FileUndoRecord record = *trashed.value().outcomes[0].undoRecord;
        // The record still exists, but no file is left at the place it names.
        QVERIFY(QFile::rename(record.currentURL.toLocalFile(), m_base + QStringLiteral("/rescued")));
        const auto refused = take(m_worker->undo(m_full, record));
        QVERIFY(!refused);
        QVERIFY(QFileInfo::exists(m_base + QStringLiteral("/rescued")));
        // Undo did not create anything under the old name to make up for the missing item.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("b.txt"))));
    }
};

QTEST_GUILESS_MAIN(TestFilesWorker)
#include "tst_filesworker.moc"
