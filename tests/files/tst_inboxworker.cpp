/*
 * Runs InboxWorker against real files in a temporary folder, from connecting and listing it to
 * previewing, opening, renaming and moving its items and changing its access mode. Before each
 * test or data row, init makes a new folder, access provider and worker; cleanup then checks that
 * access was stopped as often as it was started. A test usually connects the folder, takes an item
 * from a listing, changes the disk or the item, and compares the outcome of the next worker call.
 * Outcomes are compared as short strings, which keeps failure messages readable. A hook passed to
 * the worker lets a test alter the disk while an operation is under way.
 */
#include "files/InboxWorker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;

namespace {

// The system provider, counting resolutions and the access bracket.
class CountingProvider final : public FileAccessProvider {
public:
    FilesResult<QByteArray> makeBookmark(const QUrl &url, FileAccessMode mode) override
    {
        return inner.makeBookmark(url, mode);
    }
    // Counted before forwarding, so failed resolutions count too. The rename test uses the number
    // to show that a read-only source is refused without any resolution.
    FilesResult<FileBookmarkResolution> resolveBookmark(const QByteArray &bookmark) override
    {
        ++resolves;
        return inner.resolveBookmark(bookmark);
    }
    // Grants access without asking the inner provider; only the balance with stopAccessing matters
    // to these tests.
    bool startAccessing(const QUrl &) override
    {
        ++starts;
        return true;
    }
    void stopAccessing(const QUrl &) override { ++stops; }
    SystemFileAccessProvider inner;
    // The counters are atomic so that calls made on a thread other than the test's can be counted
    // without a data race.
    std::atomic<int> resolves = 0;
    std::atomic<int> starts = 0;
    std::atomic<int> stops = 0;
};

// Stands in for the desktop's opener and launches nothing. The URL is recorded before the answer
// is given, so a refused open is recorded as well.
class FakeOpener final : public InboxItemOpening {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

// Blocks without running an event loop. The open calls return a coroutine task instead and go
// through QCoro::waitFor, which does run one.
template<typename T> T take(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// Turns an outcome into text: "ok", "inbox:N", "errno:N" or "files:N". The prefix keeps equal
// numbers from different enums apart, and an errno of 2 reads "errno:2". The kind is tested first
// because it tells which of the other fields holds the error.
template<typename T> QString failureOf(const InboxResult<T> &result)
{
    if (result)
        return QStringLiteral("ok");
    const InboxFailure &f = result.error();
    if (f.kind == InboxFailure::Kind::inbox)
        return QStringLiteral("inbox:%1").arg(int(f.inbox));
    if (f.files.kind == FileFailure::Kind::posix)
        return QStringLiteral("errno:%1").arg(f.files.posixError);
    return QStringLiteral("files:%1").arg(int(f.files.error));
}
// This and the overload below must produce the same format as failureOf, or the comparisons in the
// tests stop matching.
QString code(InboxError e)
{
    return QStringLiteral("inbox:%1").arg(int(e));
}
QString code(FilesError e)
{
    return QStringLiteral("files:%1").arg(int(e));
}

// A failed check in here returns from this helper only; the calling test is marked as failed but
// may carry on. An existing file is truncated and rewritten.
void write(const QString &path, const QByteArray &bytes = "content")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// UTIME_OMIT leaves the access time as it was. The last flag makes the call act on a link itself
// and not on its target.
void setModified(const QString &path, qint64 seconds, qint64 nanoseconds = 0)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QByteArray encode(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return buffer.data();
}

// A new QImage has uninitialised pixels, so the fill is what makes the encoded bytes repeatable.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Computes the CRC-32 that PNG chunks carry, one bit at a time. The term 0u - (crc & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
// The quint8 cast stops bytes above 127 from being sign-extended. Empty input gives 0.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims another size, with a valid checksum.
QByteArray pngClaiming(int width, int height)
{
    QByteArray png = encode(picture(4, 4), "png");
    // Writes the number with its highest byte first, as PNG stores it: 9000 becomes 00 00 23 28.
    auto put = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(value >> (24 - 8 * i));
    };
    put(16, quint32(width));
    put(20, quint32(height));
    // The checksum covers the four type bytes and the 13 data bytes of the header chunk, 17 from
    // offset 12, and is stored right after them at 29. It has to be computed after both sizes are
    // in place.
    put(29, crc32(png.mid(12, 17)));
    return png;
}

// A JPEG with an EXIF orientation tag (6: turned a quarter clockwise) right after its start.
QByteArray jpegWithOrientation6(int width, int height)
{
    const QByteArray jpeg = encode(picture(width, height), "jpeg");
    const QByteArray exif = QByteArray::fromHex("ffe10022"
                                                "457869660000"
                                                "4d4d002a00000008"
                                                "0001"
                                                "011200030000000100060000"
                                                "00000000");
    // The first two bytes are the JPEG start marker; the extra segment must follow it and come
    // before the image data.
    return jpeg.left(2) + exif + jpeg.mid(2);
}

// Returns the raw names as readdir yields them, unsorted and with hidden ones included. The
// listing limit applies in that order, which a sorted QDir listing would lose. Names stay as bytes
// because makeItem takes them that way.
QList<QByteArray> namesInDirectoryOrder(const QString &folder)
{
    QList<QByteArray> names;
    DIR *stream = ::opendir(QFile::encodeName(folder).constData());
    while (const dirent *entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(stream);
    return names;
}

} // namespace

class TestInboxWorker : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder that tests connect. Its parent is the temporary folder, so folders made beside it
    // lie outside the source but are still removed with it.
    QString m_folder;
    std::shared_ptr<CountingProvider> m_access;
    // Looked up by the worker's callback at each call, so a test can set it after the worker has
    // been built. Empty means that nothing happens.
    std::function<void(const QUrl &)> m_hook;
    std::unique_ptr<InboxWorker> m_worker;

    QString path(const QString &name) const { return m_folder + u'/' + name; }
    // Connects a folder and returns the source. The check sits in a lambda because the macro's
    // bare return would not compile in a function that returns a value. On failure the test is
    // marked as failed and goes on with a default source.
    InboxSource connect(const QString &folder, InboxSourceKind kind = InboxSourceKind::downloads,
        FileAccessMode mode = FileAccessMode::fullAccess)
    {
        auto made = take(m_worker->makeSource(kind, QUrl::fromLocalFile(folder), mode));
        [&] { QVERIFY2(made, qPrintable(failureOf(made))); }();
        return made.value_or(InboxSource {});
    }
    InboxListing list(const InboxSource &source)
    {
        auto listed = take(m_worker->list(source));
        [&] { QVERIFY2(listed, qPrintable(failureOf(listed))); }();
        return listed.value_or(InboxListing {});
    }
    // Makes a new listing on each call, so the item describes the file as it is at that moment.
    // Tests that need an outdated item must therefore fetch it before they change the file.
    InboxItem item(const InboxSource &source, const QString &name)
    {
        for (const InboxItem &i : list(source).items) {
            if (i.name == name)
                return i;
        }
        [&] { QFAIL(qPrintable(u"not listed: " + name)); }();
        return {};
    }
    QStringList names(const InboxListing &listing)
    {
        QStringList out;
        for (const InboxItem &i : listing.items)
            out.append(i.name);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The temporary folder may sit below a link (/tmp on some systems): use its real path.
        const QString base = QFileInfo(m_dir->path()).canonicalFilePath();
        // Built on the canonical path, because tests compare URLs from the worker with paths made
        // from this one.
        m_folder = base + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(m_folder));
        // Shared with the worker, so the counters can still be read once the worker is gone.
        m_access = std::make_shared<CountingProvider>();
        m_hook = {};
        m_worker = std::make_unique<InboxWorker>(m_access, [this](const QUrl &u) {
            if (m_hook)
                m_hook(u);
        });
    }
    void cleanup()
    {
        // The worker is destroyed before the counts are compared, so access that it gives up only
        // on destruction is included.
        m_worker.reset();
        QCOMPARE(m_access->starts.load(), m_access->stops.load());
    }

    // Two limits are at work: 2,000 entries examined and 200 items returned. With 3,000 files both
    // apply, and the entries left out are not counted as skipped. Exactly 2,000 entries are not
    // truncated, and one more is. In that last row either a hidden or a visible file may be the
    // one cut off, giving 11 items and 1,989 skipped or 10 and 1,990, so -1 turns the exact counts
    // off.
    void listingLimits_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("dotFiles");
        QTest::addColumn<int>("expectedItems");
        QTest::addColumn<int>("expectedSkipped");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("3000 files") << 3000 << 0 << 200 << 0 << true;
        QTest::newRow("150 files") << 150 << 0 << 150 << 0 << false;
        QTest::newRow("2000 entries, mostly hidden") << 10 << 1990 << 10 << 1990 << false;
        QTest::newRow("2001 entries") << 11 << 1990 << -1 << -1 << true;
    }
    void listingLimits()
    {
        QFETCH(int, files);
        QFETCH(int, dotFiles);
        QFETCH(int, expectedItems);
        QFETCH(int, expectedSkipped);
        QFETCH(bool, truncated);
        const InboxSource source = connect(m_folder);
        // The step 7919 shares no factor with 100,000, so these offsets do not repeat within the
        // 3,000 files. File 1 gets 7,919 seconds and file 13 gets 102,947 % 100,000 = 2,947, which
        // makes the later file the older one.
        for (int i = 0; i < files; ++i) {
            const QString name = path(QStringLiteral("f%1.bin").arg(i));
            write(name);
            // Distinct times, scattered so that directory order is not time order.
            setModified(name, 1'700'000'000 + (i * 7919) % 100'000, i);
        }
        for (int i = 0; i < dotFiles; ++i)
            write(path(QStringLiteral(".h%1").arg(i)));
        const InboxListing listing = list(source);
        QCOMPARE(listing.truncated, truncated);
        if (expectedItems >= 0) {
            QCOMPARE(listing.items.size(), expectedItems);
            QCOMPARE(listing.skippedCount, expectedSkipped);
        }
        // The items are the newest of the first 2,000 entries in directory order, newest first.
        QList<InboxItem> examined;
        // Read after the listing with no change to the folder in between, so both see the same
        // order.
        const QList<QByteArray> order = namesInDirectoryOrder(m_folder);
        // The cut comes before hidden names are dropped, since they use up the entry limit too.
        // The minimum is needed because first() must not be asked for more elements than there
        // are.
        for (const QByteArray &name : order.first(std::min<qsizetype>(order.size(), InboxWorker::entryLimit))) {
            if (!name.startsWith('.'))
                examined.append(InboxWorker::makeItem(name, source, QUrl::fromLocalFile(m_folder),
                    ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                                    .value());
        }
        // Needs no rule for ties, as the visible files all have different times.
        std::sort(examined.begin(), examined.end(),
            [](const InboxItem &a, const InboxItem &b) { return a.modified > b.modified; });
        examined.resize(std::min<qsizetype>(examined.size(), InboxWorker::itemLimit));
        QStringList expected;
        for (const InboxItem &i : examined)
            expected.append(i.name);
        QCOMPARE(names(listing), expected);
    }

    // "newer" is ahead by a single nanosecond and must come first. The others tie and are ordered
    // by name without regard to case, with "File" before "file" when only case differs, and with
    // digits compared as numbers, so "file2" precedes "file10".
    void equalTimesInNameOrder()
    {
        const InboxSource source = connect(m_folder);
        const QStringList all {QStringLiteral("file10"), QStringLiteral("banana"), QStringLiteral("file"),
            QStringLiteral("file2"), QStringLiteral("Apple"), QStringLiteral("File"), QStringLiteral("newer")};
        for (const QString &name : all) {
            write(path(name));
            setModified(path(name), 1'700'000'000, name == u"newer" ? 1 : 0);
        }
        QCOMPARE(names(list(source)),
            (QStringList {QStringLiteral("newer"), QStringLiteral("Apple"), QStringLiteral("banana"),
                QStringLiteral("File"), QStringLiteral("file"), QStringLiteral("file2"), QStringLiteral("file10")}));
    }

    void entriesThatAreSkipped()
    {
        write(path(QStringLiteral("keep.txt")));
        write(path(QStringLiteral("shot.PNG")), encode(picture(2, 2), "png"));
        write(path(QStringLiteral(".hidden")));
        QVERIFY(QDir().mkdir(path(QStringLiteral("sub"))));
        QVERIFY(QFile::link(path(QStringLiteral("keep.txt")), path(QStringLiteral("link.txt"))));
        // An ordinary blocking open of a pipe for reading waits for a writer, so a listing that
        // tried it would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
        // Two names for one file: both are listed, but neither may be modified.
        write(path(QStringLiteral("linked")));
        QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("linked"))).constData(),
                     QFile::encodeName(path(QStringLiteral("linked2"))).constData()),
            0);
        // A name that is not UTF-8 cannot be named again.
        {
            // The byte 0xff never occurs in UTF-8. The file is created through the system call so
            // that this exact byte reaches the disk.
            const QByteArray raw = QFile::encodeName(m_folder) + "/bad\xff";
            const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }

        const InboxSource downloads = connect(m_folder);
        InboxListing listing = list(downloads);
        QStringList got = names(listing);
        // Sorted because this test is about which entries appear, not their order.
        got.sort();
        QCOMPARE(got,
            (QStringList {QStringLiteral("keep.txt"), QStringLiteral("linked"), QStringLiteral("linked2"),
                QStringLiteral("shot.PNG")}));
        QCOMPARE(listing.skippedCount, 5); // hidden, folder, link, pipe, bad name
        for (const InboxItem &i : listing.items) {
            // The prefix matches linked and linked2 alone; link.txt is a symbolic link and was
            // already skipped.
            QCOMPARE(i.canModify, !i.name.startsWith(u"linked"));
            QCOMPARE(i.isImage, i.name == u"shot.PNG");
            QVERIFY(i.isDownloaded);
            QCOMPARE(i.url, QUrl::fromLocalFile(path(i.name)));
            QCOMPARE(i.sourceID, downloads.root.id);
        }

        // Screenshots keep images only.
        const InboxSource shots = connect(m_folder, InboxSourceKind::screenshots);
        listing = list(shots);
        QCOMPARE(names(listing), QStringList {QStringLiteral("shot.PNG")});
        // The five from before plus keep.txt, linked and linked2, which are not images.
        QCOMPARE(listing.skippedCount, 8);
    }

    // The folder is gone altogether, which gives unavailable. A new folder at the same path gives
    // a different error, as accessChanges shows at its end.
    void removedSourceIsUnavailable()
    {
        const InboxSource source = connect(m_folder);
        QVERIFY(QDir(m_folder).removeRecursively());
        QCOMPARE(failureOf(take(m_worker->list(source))), code(FilesError::unavailable));
    }

    void renames()
    {
        write(path(QStringLiteral("a.txt")), "A");
        write(path(QStringLiteral("b.txt")), "B");
        const InboxSource source = connect(m_folder);
        const InboxItem a = item(source, QStringLiteral("a.txt"));

        // Read-only refuses before anything is resolved.
        InboxSource readOnly = source;
        readOnly.root.mode = FileAccessMode::readOnly;
        // Taken after connecting and listing, which may resolve the bookmark themselves.
        const int resolves = m_access->resolves;
        QCOMPARE(failureOf(take(m_worker->rename(readOnly, a, QStringLiteral("c.txt")))), code(FilesError::readOnly));
        QCOMPARE(m_access->resolves.load(), resolves);

        // The name is taken, so the rename is refused; the content of b.txt is read further down
        // to show that it was not overwritten.
        QCOMPARE(failureOf(take(m_worker->rename(source, a, QStringLiteral("b.txt")))), code(FilesError::collision));
        // A slash, an embedded null character, 256 characters and the parent folder name are all
        // refused. The length limit is 255, and the last rename in this test shows that a name of
        // exactly that length passes.
        for (const QString &bad : QStringList {QStringLiteral("a/b"), QString(QStringLiteral("x") + QChar(0) + u'y'),
                 QString(256, u'n'), QStringLiteral("..")})
            QCOMPARE(failureOf(take(m_worker->rename(source, a, bad))), code(FilesError::invalidName));
        // Renaming to the current name succeeds and changes nothing, so it must not be reported as
        // a collision with itself.
        QCOMPARE(take(m_worker->rename(source, a, QStringLiteral("a.txt"))), InboxResult<void> {});
        QCOMPARE(
            QDir(m_folder).entryList(QDir::Files), (QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QFile b(path(QStringLiteral("b.txt")));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("B"));

        QCOMPARE(take(m_worker->rename(source, a, QString(255, u'n'))), InboxResult<void> {});
        QVERIFY(QFile::exists(path(QString(255, u'n'))) && !QFile::exists(path(QStringLiteral("a.txt"))));
    }

    // The second name of "two" lies outside the connected folder, so it cannot be noticed by
    // comparing listed files; the item is still marked as not modifiable, and both rename and move
    // refuse it.
    void hardLinksAndMoves()
    {
        write(path(QStringLiteral("one")));
        write(path(QStringLiteral("two")));
        QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("two"))).constData(),
                     QFile::encodeName(m_dir->path() + QStringLiteral("/two-link")).constData()),
            0);
        const QString elsewhere = QFileInfo(m_dir->path()).canonicalFilePath() + QStringLiteral("/Elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        const InboxSource source = connect(m_folder);
        const InboxItem one = item(source, QStringLiteral("one"));
        const InboxItem two = item(source, QStringLiteral("two"));
        QVERIFY(!two.canModify);
        QCOMPARE(failureOf(take(m_worker->rename(source, two, QStringLiteral("x")))), code(InboxError::hardLink));
        QCOMPARE(
            failureOf(take(m_worker->move(source, two, QUrl::fromLocalFile(elsewhere)))), code(InboxError::hardLink));
        // Moving into the folder the item is already in meets the item's own name, which counts as
        // a collision.
        QCOMPARE(
            failureOf(take(m_worker->move(source, one, QUrl::fromLocalFile(m_folder)))), code(FilesError::collision));
        // The destination is written with a trailing "/.." and still accepted; the file ends up in
        // the parent folder.
        QCOMPARE(failureOf(take(m_worker->move(source, one, QUrl::fromLocalFile(m_folder + QStringLiteral("/.."))))),
            QStringLiteral("ok"));
        QVERIFY(QFile::exists(m_dir->path() + QStringLiteral("/one")));
    }

    void moveAcrossDrives()
    {
        QTemporaryDir shm(QStringLiteral("/dev/shm/plenk-inbox-XXXXXX"));
        struct stat here {
        }, there {};
        // The device numbers are compared last, once both stat calls have filled them in. If they
        // are equal, a move would be an ordinary rename and the test would prove nothing, so it is
        // skipped.
        if (!shm.isValid() || ::stat(QFile::encodeName(m_folder).constData(), &here) != 0
            || ::stat(QFile::encodeName(shm.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            QSKIP("no second file system at /dev/shm");
        write(path(QStringLiteral("big.iso")), "data");
        const InboxSource source = connect(m_folder);
        const InboxItem big = item(source, QStringLiteral("big.iso"));
        QCOMPARE(failureOf(take(m_worker->move(source, big, QUrl::fromLocalFile(shm.path())))),
            code(InboxError::crossVolume));
        // The refusal must leave the file in place and no partial copy at the destination.
        QVERIFY(QFile::exists(path(QStringLiteral("big.iso"))));
        QVERIFY(QDir(shm.path()).isEmpty());
    }

    // The target's path stays the same while what it leads to changes. A link in its place is
    // reported as unavailable, another real folder as a changed parent.
    void destinationSwappedAfterValidation_data()
    {
        QTest::addColumn<bool>("withLink");
        QTest::addColumn<QString>("expected");
        QTest::newRow("link") << true << code(FilesError::unavailable);
        QTest::newRow("another folder") << false << code(FilesError::changedParent);
    }
    void destinationSwappedAfterValidation()
    {
        QFETCH(bool, withLink);
        QFETCH(QString, expected);
        const QString base = QFileInfo(m_dir->path()).canonicalFilePath();
        const QString target = base + QStringLiteral("/Target");
        const QString decoy = base + QStringLiteral("/Decoy");
        QVERIFY(QDir().mkpath(target) && QDir().mkpath(decoy));
        write(path(QStringLiteral("f.txt")));
        const InboxSource source = connect(m_folder);
        const InboxItem f = item(source, QStringLiteral("f.txt"));
        bool swapped = false;
        // Runs when the worker calls back and acts once, on the destination only, so a call for
        // another folder passes through. It captures locals by reference, which works because take
        // waits for the move to end before they go out of scope.
        m_hook = [&](const QUrl &url) {
            if (swapped || url.toLocalFile() != target)
                return;
            swapped = true;
            // The original folder is moved aside and not deleted, so the test can later check that
            // the file did not follow it there.
            QVERIFY(QDir().rename(target, base + QStringLiteral("/Moved")));
            // The replacement takes the path the move was given: either a link to Decoy or a new
            // empty folder.
            if (withLink)
                QVERIFY(QFile::link(decoy, target));
            else
                QVERIFY(QDir().mkdir(target));
        };
        QCOMPARE(failureOf(take(m_worker->move(source, f, QUrl::fromLocalFile(target)))), expected);
        QVERIFY(QFile::exists(path(QStringLiteral("f.txt"))));
        // Neither the link's target nor the original folder may have received the file.
        QVERIFY(QDir(decoy).isEmpty() && QDir(base + QStringLiteral("/Moved")).isEmpty());
    }

    // Crosses four operations with two kinds of change, eight rows in all. Each operation gets an
    // item that was listed before the change.
    void changedAfterListing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("replace"); // otherwise renamed
        for (const char *op : {"preview", "open", "rename", "move"}) {
            QTest::addRow("%s renamed", op) << QString::fromLatin1(op) << false;
            QTest::addRow("%s replaced", op) << QString::fromLatin1(op) << true;
        }
    }
    void changedAfterListing()
    {
        QFETCH(QString, operation);
        QFETCH(bool, replace);
        write(path(QStringLiteral("f.txt")), "first");
        const QString destination = QFileInfo(m_dir->path()).canonicalFilePath() + QStringLiteral("/Dest");
        QVERIFY(QDir().mkpath(destination));
        const InboxSource source = connect(m_folder);
        // Fetched before the change below; fetched later it would match the new file and nothing
        // would be outdated.
        const InboxItem f = item(source, QStringLiteral("f.txt"));
        if (replace) {
            // The second file is made while the first still exists, so the two cannot have the
            // same inode number. Removing first could let the system use the number again.
            const QString other = path(QStringLiteral("other"));
            write(other, "second");
            QVERIFY(QFile::remove(path(QStringLiteral("f.txt"))));
            QVERIFY(QFile::rename(other, path(QStringLiteral("f.txt"))));
        } else {
            QVERIFY(QFile::rename(path(QStringLiteral("f.txt")), path(QStringLiteral("g.txt"))));
        }
        auto opener = std::make_shared<FakeOpener>();
        QString got;
        if (operation == u"preview") {
            got = failureOf(take(m_worker->preview(source, f)));
        } else if (operation == u"open") {
            got = failureOf(QCoro::waitFor(m_worker->open(source, f, opener)).result);
        } else if (operation == u"rename") {
            got = failureOf(take(m_worker->rename(source, f, QStringLiteral("h.txt"))));
        } else {
            got = failureOf(take(m_worker->move(source, f, QUrl::fromLocalFile(destination))));
        }
        // After a rename either error is accepted, since nothing is left at the item's path. After
        // a replacement a file with the right name is there, so only the stale item error will do.
        QVERIFY2(got == code(InboxError::staleItem) || got == code(FilesError::outsideRoot), qPrintable(got));
        if (replace)
            QCOMPARE(got, code(InboxError::staleItem));
        // Whatever the operation, it must have had no effect: nothing opened, nothing moved and
        // nothing renamed.
        QVERIFY(opener->opened.isEmpty());
        QVERIFY(QDir(destination).isEmpty());
        QVERIFY(!QFile::exists(path(QStringLiteral("h.txt"))));

        // An item that claims another folder or source is outside the root.
        InboxItem foreign = item(source, replace ? QStringLiteral("f.txt") : QStringLiteral("g.txt"));
        // The item was listed again just before, so its identity is current and the URL is the
        // only part that is wrong.
        foreign.url = QUrl::fromLocalFile(destination + u'/' + foreign.name);
        QCOMPARE(failureOf(take(m_worker->preview(source, foreign))), code(FilesError::outsideRoot));
    }

    void open()
    {
        write(path(QStringLiteral("doc.txt")));
        const InboxSource source = connect(m_folder);
        const InboxItem doc = item(source, QStringLiteral("doc.txt"));
        auto opener = std::make_shared<FakeOpener>();
        QCOMPARE(failureOf(QCoro::waitFor(m_worker->open(source, doc, opener)).result), QStringLiteral("ok"));
        QCOMPARE(opener->opened, QList<QUrl> {QUrl::fromLocalFile(path(QStringLiteral("doc.txt")))});
        // An opener that answers no and a missing opener lead to the same error. The item can be
        // used again, as opening does not change the file.
        opener->answer = false;
        QCOMPARE(failureOf(QCoro::waitFor(m_worker->open(source, doc, opener)).result), code(InboxError::openFailed));
        QCOMPARE(failureOf(QCoro::waitFor(m_worker->open(source, doc, nullptr)).result), code(InboxError::openFailed));
    }

    // A row with a sentence expects a preview that explains why nothing is shown; this is a
    // successful result, not a failure. A row with an empty sentence expects a picture of the
    // given size.
    void previews_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sentence"); // empty: a picture or text is expected
        QTest::addColumn<QSize>("pictureSize");
        const QString tooLarge
            = QStringLiteral("This image cannot be previewed here. Previews support images up to 40 megapixels.");
        QByteArray big = encode(picture(8, 8), "png");
        // Zeros after a complete PNG bring the file to one byte more than 10 x 1,048,576, so its
        // length is the only thing against it.
        big.append(QByteArray(10'485'761 - big.size(), '\0'));
        QTest::newRow("over 10 MB") << QStringLiteral("big.png") << big
                                    << QStringLiteral("Images up to 10 MB can be previewed here.") << QSize();
        // 9,000 x 5,000 is 45 million pixels, over the 40 million allowed. The file itself is
        // tiny, so the refusal has to come from the size in the header.
        QTest::newRow("claims 9000x5000")
            << QStringLiteral("huge.png") << pngClaiming(9000, 5000) << tooLarge << QSize();
        // The longer side is brought down to 800, and the other follows: 2,000 x 800 / 3,000 =
        // 533.
        QTest::newRow("3000x2000") << QStringLiteral("wide.png") << encode(picture(3000, 2000), "png") << QString()
                                   << QSize(800, 533);
        // The stored 300 x 200 picture is turned to 200 x 300. It is below 800 on both sides and
        // is not enlarged.
        QTest::newRow("exif 6") << QStringLiteral("photo.jpg") << jpegWithOrientation6(300, 200) << QString()
                                << QSize(200, 300);
        QTest::newRow("svg") << QStringLiteral(
            "vector.svg") << QByteArray("<svg xmlns=\"http:\x2f\x2fwww.w3.org/2000/svg\" width=\"10\" height=\"10\"/>")
                             << tooLarge << QSize();
        QByteArray noise(4096, Qt::Uninitialized);
        // The fixed seed gives the same noise in each run. The count is in 32-bit words, so 4,096
        // bytes take 1,024.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QTest::newRow("noise as jpg") << QStringLiteral("noise.jpg") << noise << tooLarge << QSize();
        const QByteArray whole = encode(picture(64, 64), "png");
        // Half a file still begins as a PNG does, and it gets a different sentence from the noise
        // above.
        QTest::newRow("truncated png") << QStringLiteral("cut.png") << whole.left(whole.size() / 2)
                                       << QStringLiteral("This image could not be previewed.") << QSize();
        // The length is given because otherwise the array would end at the null byte and hold just
        // "ab".
        QTest::newRow("nul") << QStringLiteral("notes.txt") << QByteArray("ab\0cd", 5)
                             << QStringLiteral("This file is not UTF-8 text. Its details are available here.")
                             << QSize();
        // The last byte would begin a three-byte UTF-8 character, but the file ends there. It is
        // refused as not being text, unlike a character that the preview limit itself cuts in two,
        // which textPreviews covers.
        QTest::newRow("latin1") << QStringLiteral("old.md") << QByteArray("caf\xe9")
                                << QStringLiteral("This file is not UTF-8 text. Its details are available here.")
                                << QSize();
        QTest::newRow("details only")
            << QStringLiteral("archive.zip") << QByteArray("PK")
            << QStringLiteral("This item has details only. Local text and common images support previews.") << QSize();
    }
    void previews()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sentence);
        QFETCH(QSize, pictureSize);
        write(path(name), bytes);
        const InboxSource source = connect(m_folder);
        const auto preview = take(m_worker->preview(source, item(source, name)));
        QVERIFY2(preview, qPrintable(failureOf(preview)));
        if (!sentence.isEmpty()) {
            // The index is checked first, because std::get throws when the variant holds another
            // alternative.
            QCOMPARE(preview->value.index(), 3u);
            QCOMPARE(std::get<FilePreview::Unavailable>(preview->value).sentence, sentence);
            return;
        }
        QCOMPARE(preview->value.index(), 1u);
        const QByteArray png = std::get<FilePreview::Image>(preview->value).bytes;
        // The preview is delivered as PNG whatever the source format was, the JPEG row included.
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png, "png").size(), pictureSize);
    }

    void textPreviews()
    {
        // A log whose 262,144th byte starts a three-byte character.
        QByteArray log(262'142, 'a');
        // A cut after 262,144 bytes would keep two of this character's three bytes. The preview
        // must drop the partial character and end at 262,142 bytes.
        log.append("\xe2\x82\xac"); // bytes 262,143 to 262,145
        log.append(QByteArray(300'000 - log.size(), 'b'));
        write(path(QStringLiteral("app.log")), log);
        write(path(QStringLiteral("x.conf")), "key = värde\n");
        const InboxSource source = connect(m_folder);

        auto preview = take(m_worker->preview(source, item(source, QStringLiteral("app.log"))));
        QVERIFY(preview);
        auto text = std::get<FilePreview::Text>(preview->value);
        QVERIFY(text.truncated);
        // Measured in bytes again after conversion. A replacement character in place of the broken
        // one would take three bytes and make this 262,145.
        QCOMPARE(text.text.toUtf8().size(), 262'142);
        QCOMPARE(text.text.toUtf8(), log.left(262'142));

        preview = take(m_worker->preview(source, item(source, QStringLiteral("x.conf"))));
        QVERIFY(preview);
        text = std::get<FilePreview::Text>(preview->value);
        QCOMPARE(text.text, QStringLiteral("key = värde\n"));
        QVERIFY(!text.truncated);
        // Names are judged by their extension without regard to case; no file needs to exist for
        // these calls.
        QVERIFY(InboxWorker::isTextName(QStringLiteral("X.CONF")) && InboxWorker::isTextName(QStringLiteral("a.json")));
        QVERIFY(
            !InboxWorker::isTextName(QStringLiteral("a.png")) && InboxWorker::isImageName(QStringLiteral("a.WEBP")));
        QVERIFY(
            !InboxWorker::isImageName(QStringLiteral("noext")) && !InboxWorker::isImageName(QStringLiteral("a.zzqx")));
    }

    // Raising the mode to full access needs the folder to be chosen again, and it must be the same
    // folder. The result keeps the source's id, path and kind, so it still stands for the same
    // source. Going down to read-only needs no new choice.
    void accessChanges()
    {
        const InboxSource source = connect(m_folder, InboxSourceKind::downloads, FileAccessMode::readOnly);
        QCOMPARE(failureOf(take(m_worker->updateAccess(source, FileAccessMode::fullAccess, std::nullopt))),
            code(FilesError::reauthorizationRequired));
        const QString other = QFileInfo(m_dir->path()).canonicalFilePath() + QStringLiteral("/Other");
        QVERIFY(QDir().mkpath(other));
        QCOMPARE(
            failureOf(take(m_worker->updateAccess(source, FileAccessMode::fullAccess, QUrl::fromLocalFile(other)))),
            code(FilesError::wrongFolder));
        const auto full
            = take(m_worker->updateAccess(source, FileAccessMode::fullAccess, QUrl::fromLocalFile(m_folder)));
        QVERIFY(full);
        QCOMPARE(full->root.mode, FileAccessMode::fullAccess);
        QCOMPARE(full->root.id, source.root.id);
        QCOMPARE(full->root.path, source.root.path);
        QCOMPARE(full->kind, source.kind);
        const auto renewed = take(m_worker->updateAccess(*full, FileAccessMode::readOnly, std::nullopt));
        QVERIFY(renewed);
        QCOMPARE(renewed->root.mode, FileAccessMode::readOnly);
        // The renewed source must work for a real listing, not just carry the new mode.
        QVERIFY(take(m_worker->list(*renewed)));
        // A folder put in the place of the connected one is not that folder.
        QVERIFY(QDir(m_folder).removeRecursively() && QDir().mkpath(m_folder));
        // The path exists again, so comparing paths would not notice the change; the listing must
        // report a stale bookmark.
        QCOMPARE(failureOf(take(m_worker->list(*renewed))), code(FilesError::staleBookmark));
    }
};

// Unlike the model test, this one starts the application object that goes with the Qt modules in
// use, as it works with images.
QTEST_MAIN(TestInboxWorker)
#include "tst_inboxworker.moc"
