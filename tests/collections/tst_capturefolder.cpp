/*
 * Tests the reading of capture files and the keeping of access to their folder, on real files in
 * temporary directories. One group fills a folder and looks at what scanCaptureFolder returns:
 * packets, skipped and waiting counts, and whether a limit was hit. Another stores or creates a
 * folder connection and builds a CaptureFolderInbox over it, and the last follows a single chosen
 * file through review into Pocket. Some scan tests act in the middle of a read through the global
 * hook afterCaptureRead. Inbox and Pocket operations return futures, so those tests turn the event
 * loop until the future is finished.
 */
#include "collections/CaptureFolder.h"
#include "collections/CaptureFolderInbox.h"
#include "collections/PocketStore.h"
#include "collections/PocketWorker.h"
#include "files/FileAccess.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

CapturePacket note(const QUuid &id, qint64 milliseconds, const QString &text = u"A note"_s)
{
    return CapturePacket {u"plenk.capture"_s, 1, id, milliseconds, CaptureKind::note, text, {}, {}};
}

// A scan takes a capture only when its file name is built from the packet's own id in exactly this
// letter case; unusableFilesAreCountedAndLeft covers the deviations.
QString canonicalName(const QUuid &id)
{
    return platform::uuidText(id) + u".plenkcapture"_s;
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here marks the test as
// failed but the caller carries on. The file is closed when `file` goes out of scope, so its bytes
// are written out before the caller's next step.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void setModified(const QString &path, qint64 seconds)
{
    // The first entry is the access time, the second the modification time. With
    // AT_SYMLINK_NOFOLLOW a link would be stamped itself, not its target.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A file of `size` bytes that takes no disk space.
void sparseFile(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, size), 0);
    ::close(fd);
}

struct Folder {
    QTemporaryDir temporary;
    // Built from temporary, so the two members must keep this order. Captures is a subfolder so
    // that tests can put siblings beside it, such as a link or a Pocket, and still have them
    // removed with the temporary directory.
    QString path = QFileInfo(temporary.path()).canonicalFilePath() + u"/Captures"_s;
    Folder() { QDir().mkpath(path); }

    // A capture file under its canonical name (or `name`), modified at `seconds`.
    QString capture(const CapturePacket &packet, qint64 seconds = 1000, const QString &name = {})
    {
        const QString file = path + u'/' + (name.isEmpty() ? canonicalName(packet.id) : name);
        writeFile(file, packet.encode());
        // The time is set after writing, since the write itself would move it to now.
        setModified(file, seconds);
        return file;
    }
};

// The stop source of the running cancel test. The hook lambda there captures nothing, so it needs
// a global to reach it.
std::stop_source *scanStop = nullptr;

// Settings on disk, as the application keeps them.
struct Defaults {
    // Declared before store, so the store is destroyed first and the directory it lives in is
    // removed afterwards.
    QTemporaryDir temporary;
    std::unique_ptr<platform::UserDefaults> store = platform::UserDefaults::open(temporary.filePath(u"defaults.db"_s));
    platform::UserDefaults *get() const { return store.get(); }
    platform::UserDefaults *operator->() const { return store.get(); }
};

} // namespace

class TestCaptureFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and data row, also when it failed. A hook left in
    // place would act on the next test's scans and use pointers to locals that are gone.
    void cleanup()
    {
        capture::testing::afterCaptureRead = nullptr;
        scanStop = nullptr;
    }

    void newestFiftyByModification_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("limited");
        QTest::newRow("50") << 50 << false;
        QTest::newRow("51") << 51 << true;
    }
    void newestFiftyByModification()
    {
        QFETCH(int, count);
        QFETCH(bool, limited);
        Folder folder;
        QList<QUuid> ids;
        // With 51 files, i = 0 has the oldest modification time but the newest createdAt, so a
        // scan that picked its fifty by createdAt would drop the wrong one. The expected first
        // packet is then ids.at(1); with 50 files it is ids.at(0).
        for (int i = 0; i < count; ++i) {
            ids.append(platform::newUuid());
            // Modified in order of i; created in the opposite order.
            folder.capture(note(ids.last(), qint64(1000 - i)), 10000 + i);
        }
        const auto scan = scanCaptureFolder(folder.path);
        QVERIFY(scan);
        QCOMPARE(scan->isLimited, limited);
        QCOMPARE(scan->packets.size(), 50);
        QCOMPARE(scan->skippedCount, 0);
        // The oldest file is the one left out; packets come newest createdAt first.
        QCOMPARE(scan->packets.first().id, ids.at(count - 50));
        QCOMPARE(scan->packets.last().id, ids.last());
    }

    // Ten files of 12 MiB are more than one scan reads: eight make 96 MiB, and a ninth would bring
    // it to 108 MiB. The two left unread set isLimited and are not counted as skipped.
    void byteBudget()
    {
        Folder folder;
        for (int i = 0; i < 10; ++i) {
            const QString file = folder.path + u'/' + canonicalName(platform::newUuid());
            sparseFile(file, 12 * 1024 * 1024);
            setModified(file, 1000 + i);
        }
        int reads = 0;
        static int *counter = nullptr;
        counter = &reads;
        capture::testing::afterCaptureRead = [](int) { ++*counter; };
        const auto scan = scanCaptureFolder(folder.path);
        QVERIFY(scan);
        QCOMPARE(reads, 8);
        QVERIFY(scan->isLimited);
        QCOMPARE(scan->skippedCount, 8); // read, and not captures
        QVERIFY(scan->packets.isEmpty());
    }

    void entryLimit()
    {
        Folder folder;
        // None of these names belongs to a capture, so nothing is counted; the limit is reached by
        // the number of directory entries alone.
        for (int i = 0; i < 5000; ++i)
            writeFile(folder.path + u"/other-%1.txt"_s.arg(i), {});
        const auto scan = scanCaptureFolder(folder.path);
        QVERIFY(scan);
        QVERIFY(scan->isLimited);
        QCOMPARE(scan->skippedCount, 0);
        QCOMPARE(scan->waitingCount, 0);
    }

    // Eight entries are skipped: a lower-case name, a capital suffix, a name with another id, a
    // directory, a symbolic link, a FIFO, a file with two hard links and an empty file. Four more
    // are ignored: target.json, second, notes.plenkcapture and the hidden one.
    void unusableFilesAreCountedAndLeft()
    {
        Folder folder;
        const QUuid good = platform::newUuid();
        folder.capture(note(good, 5));
        const QUuid lower = platform::newUuid();
        folder.capture(note(lower, 1), 1000, canonicalName(lower).toLower());
        const QUuid capital = platform::newUuid();
        folder.capture(note(capital, 1), 1000, platform::uuidText(capital) + u".PLENKCAPTURE"_s);
        folder.capture(note(platform::newUuid(), 1), 1000, canonicalName(platform::newUuid()));
        QVERIFY(QDir(folder.path).mkdir(canonicalName(platform::newUuid())));
        QVERIFY(QFile::link(folder.capture(note(platform::newUuid(), 1), 1000, u"target.json"_s),
            folder.path + u'/' + canonicalName(platform::newUuid())));
        const QByteArray fifo = QFile::encodeName(folder.path + u'/' + canonicalName(platform::newUuid()));
        // Opening a FIFO for reading normally blocks until a writer comes, so a scan that did so
        // would hang here.
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        const QUuid linked = platform::newUuid();
        const QString twice = folder.capture(note(linked, 1));
        QCOMPARE(
            ::link(QFile::encodeName(twice).constData(), QFile::encodeName(folder.path + u"/second"_s).constData()), 0);
        writeFile(folder.path + u'/' + canonicalName(platform::newUuid()), {}); // empty
        // Ignored without being counted: not a UUID, hidden.
        folder.capture(note(platform::newUuid(), 1), 1000, u"notes.plenkcapture"_s);
        folder.capture(note(platform::newUuid(), 1), 1000, u"."_s + canonicalName(platform::newUuid()));

        const auto before = QDir(folder.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const auto scan = scanCaptureFolder(folder.path);
        QVERIFY(scan);
        QCOMPARE(scan->packets.size(), 1);
        QCOMPARE(scan->packets.first().id, good);
        QCOMPARE(scan->skippedCount, 8);
        QCOMPARE(scan->waitingCount, 0);
        QVERIFY(!scan->isLimited);
        QCOMPARE(QDir(folder.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    }

    void sizeEdges()
    {
        Folder folder;
        const QUuid exact = platform::newUuid();
        QByteArray bytes = note(exact, 1).encode();
        // Spaces after the packet do not disturb decoding, so the file is a valid capture of
        // exactly maxFileBytes.
        bytes += QByteArray(capture::maxFileBytes - bytes.size(), ' ');
        writeFile(folder.path + u'/' + canonicalName(exact), bytes);
        writeFile(folder.path + u'/' + canonicalName(platform::newUuid()), bytes + ' ');
        const auto scan = scanCaptureFolder(folder.path);
        QVERIFY(scan);
        QCOMPARE(scan->packets.size(), 1);
        QCOMPARE(scan->packets.first().id, exact);
        QCOMPARE(scan->skippedCount, 1);
    }

    void changedDuringReadIsNotTaken()
    {
        Folder folder;
        folder.capture(note(platform::newUuid(), 1));
        // Another writer appends while the scan reads.
        capture::testing::afterCaptureRead = [](int fd) {
            // Linux lists open descriptors as links under /proc/self/fd, so the hook can find the
            // file behind fd and append through a descriptor of its own.
            const QString self = QFile::decodeName(QByteArray("/proc/self/fd/") + QByteArray::number(fd));
            QFile file(QFile::symLinkTarget(self));
            QVERIFY(file.open(QIODevice::Append));
            file.write(" ");
        };
        const auto scan = scanCaptureFolder(folder.path);
        QVERIFY(scan);
        QVERIFY(scan->packets.isEmpty());
        // A file that is still changing counts as waiting, not as skipped.
        QCOMPARE(scan->waitingCount, 1);
    }

    void cancellingEndsTheScan()
    {
        Folder folder;
        for (int i = 0; i < 5; ++i)
            folder.capture(note(platform::newUuid(), i), 1000 + i);
        std::stop_source stop;
        scanStop = &stop;
        // The stop is requested after the first read, with files still to go, so the scan has to
        // notice it midway and return an error, not the packets it has so far.
        capture::testing::afterCaptureRead = [](int) { scanStop->request_stop(); };
        const auto scan = scanCaptureFolder(folder.path, stop.get_token());
        QVERIFY(!scan);
        QCOMPARE(scan.error(), CaptureFailure::cancelled());
    }

    void wrongFolder()
    {
        Folder folder;
        const QString file = folder.capture(note(platform::newUuid(), 1));
        QCOMPARE(scanCaptureFolder(file).error().error, CaptureError::invalidSelection);
        const QString link = folder.path + u"-link"_s;
        QVERIFY(QFile::link(folder.path, link));
        QCOMPARE(scanCaptureFolder(link).error().error, CaptureError::invalidSelection);
        QCOMPARE(scanCaptureFolder(u"relative"_s).error().error, CaptureError::invalidSelection);
    }

    void restore_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("connected");
        const auto value = [](const QString &name, const QByteArray &bookmark, bool enabled = true) {
            return CaptureFolderConnection {name, bookmark, enabled}.encode();
        };
        QTest::newRow("valid") << value(u"Captures"_s, "bookmark") << true;
        QTest::newRow("disabled") << value(u"Captures"_s, "bookmark", false) << true;
        // Builds a connection one byte over the limit. The added text goes before the closing
        // brace, and its fixed part, eight characters before the run of x and one quote after it,
        // is the 9 subtracted.
        QByteArray large = value(u"Captures"_s, "bookmark");
        large.insert(large.size() - 1,
            ",\"pad\":\"" + QByteArray(capture::maxConnectionBytes + 1 - large.size() - 9, 'x') + '"');
        QCOMPARE(large.size(), capture::maxConnectionBytes + 1);
        QTest::newRow("1,048,577 bytes") << large << false;
        QByteArray fits = large;
        // The text ends in x, quote and brace, so the third byte from the end is one x of the
        // padding.
        fits.remove(fits.size() - 3, 1);
        QTest::newRow("1,048,576 bytes") << fits << true;
        QTest::newRow("empty bookmark") << value(u"Captures"_s, {}) << false;
        // In Base64 both long bookmarks take 699,052 characters, well below the limit for the
        // whole value, so it is the bookmark's own limit that separates this row from the next.
        QTest::newRow("bookmark 524,289")
            << value(u"Captures"_s, QByteArray(capture::maxBookmarkBytes + 1, 'b')) << false;
        QTest::newRow("bookmark 524,288") << value(u"Captures"_s, QByteArray(capture::maxBookmarkBytes, 'b')) << true;
        QTest::newRow("trailing space") << value(u"Captures "_s, "bookmark") << false;
        QTest::newRow("not JSON") << QByteArray("{") << false;
        QTest::newRow("enabled as text") << QByteArray(
            R"({"bookmark":"Ym9va21hcms=","isEnabled":"true","name":"Captures"})")
                                         << false;
        QTest::newRow("unpadded Base64") << QByteArray(
            R"({"bookmark":"Ym9va21hcms","isEnabled":true,"name":"Captures"})")
                                         << false;
    }
    void restore()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, connected);
        const Defaults defaults;
        // Stored before the inbox is built, because the constructor is what restores the
        // connection.
        QVERIFY(defaults->setValue(capture::folderDefaultsKey, QCborValue(stored)));
        CaptureFolderInbox inbox(defaults.get(), std::make_shared<SystemFileAccessProvider>(),
            std::make_shared<SystemPocketSecurityScope>());
        QCOMPARE(inbox.connection().has_value(), connected);
        if (connected) {
            QVERIFY(inbox.errorMessage().isNull());
            QCOMPARE(inbox.connection()->encode().size() <= stored.size(), true);
            QCOMPARE(*CaptureFolderConnection::decode(stored), *inbox.connection());
        } else {
            QCOMPARE(inbox.errorMessage(),
                u"Saved capture-folder access could not be read. Choose the folder again to reconnect it."_s);
        }
        // Restoring only reads: the stored bytes stay as they were, also when they were refused.
        QCOMPARE(defaults->dataValue(capture::folderDefaultsKey), stored);
    }

    // A missing value is not an error, unlike one that is there but cannot be read.
    void nothingStored()
    {
        const Defaults defaults;
        CaptureFolderInbox inbox(defaults.get(), std::make_shared<SystemFileAccessProvider>(),
            std::make_shared<SystemPocketSecurityScope>());
        QVERIFY(!inbox.connection());
        QVERIFY(inbox.errorMessage().isNull());
    }

    void connectThenRestoreLongName()
    {
        QTemporaryDir temporary;
        // 239 letters, a space and 10 more letters make 250 characters, within the 255 bytes that
        // common Linux file systems allow for a name. A cut to 240 would end on the space, and a
        // name with a trailing space is refused on restore, hence the 239 letters expected below.
        QString name = QString(239, u'a') + u' ' + QString(10, u'b');
        QCOMPARE(name.size(), 250);
        const QString path = QFileInfo(temporary.path()).canonicalFilePath() + u'/' + name;
        QVERIFY(QDir().mkpath(path));
        const QUuid id = platform::newUuid();
        writeFile(path + u'/' + canonicalName(id), note(id, 1).encode());

        const Defaults defaults;
        const auto provider = std::make_shared<SystemFileAccessProvider>();
        const auto scope = std::make_shared<SystemPocketSecurityScope>();
        {
            CaptureFolderInbox inbox(defaults.get(), provider, scope);
            QSignalSpy busy(&inbox, &CaptureFolderInbox::isBusyChanged);
            auto connecting = inbox.connectFolder(path);
            QVERIFY(inbox.isBusy());
            QTRY_VERIFY(connecting.isFinished());
            QVERIFY(!inbox.isBusy());
            QCOMPARE(busy.count(), 2);
            QVERIFY(inbox.errorMessage().isNull());
            QVERIFY(inbox.connection());
            QCOMPARE(inbox.connection()->name, QString(239, u'a'));
            QCOMPARE(inbox.packets().size(), 1);
        }
        // The first inbox is gone by now, so this one knows the folder only from the settings.
        CaptureFolderInbox restored(defaults.get(), provider, scope);
        QVERIFY(restored.errorMessage().isNull());
        QVERIFY(restored.connection());
        auto rescanning = restored.rescan();
        QTRY_VERIFY(rescanning.isFinished());
        QVERIFY(restored.errorMessage().isNull());
        QCOMPARE(restored.packets().size(), 1);
        QCOMPARE(restored.packets().first().id, id);

        // The folder replaced by another one: the saved access no longer holds.
        QVERIFY(QDir(path).removeRecursively());
        // The path is the same but the directory is new: access is bound to the folder that was
        // chosen, not to its path.
        QVERIFY(QDir().mkpath(path));
        rescanning = restored.rescan();
        QTRY_VERIFY(rescanning.isFinished());
        QCOMPARE(restored.errorMessage(), capture::savedAccessSentence);

        restored.forget();
        QVERIFY(!restored.connection());
        QVERIFY(!defaults->dataValue(capture::folderDefaultsKey));
    }

    void chosenFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error"); // -1: reviewed
        const QByteArray capture = note(QUuid(u"0E6F2A0C-8A71-4B0B-9C3E-2C9A55F1D001"_s), 1).encode();
        // Unlike in a folder scan, a chosen file may have any base name, and the case of its
        // suffix does not matter.
        QTest::newRow("any name") << u"My note.plenkcapture"_s << capture << -1;
        QTest::newRow("capital suffix") << u"My note.PlenkCapture"_s << capture << -1;
        QTest::newRow("json suffix") << u"My note.json"_s << capture << int(CaptureError::invalidSelection);
        QTest::newRow("too large") << u"big.plenkcapture"_s << QByteArray(capture::maxFileBytes + 1, ' ')
                                   << int(CaptureError::tooLarge);
        QTest::newRow("not a capture") << u"x.plenkcapture"_s << QByteArray("[]") << int(CaptureError::invalidPacket);
    }
    void chosenFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        QTemporaryDir temporary;
        const QString path = QFileInfo(temporary.path()).canonicalFilePath() + u'/' + name;
        writeFile(path, bytes);
        SystemPocketSecurityScope scope;
        const auto review = importCaptureFile(scope, path);
        if (error < 0) {
            QVERIFY(review);
            QCOMPARE(review->sourceName, name);
            QVERIFY(!review->previewData);
        } else {
            QCOMPARE(review.error(), CaptureError(error));
        }
        QCOMPARE(QFile(path).size(), bytes.size());
    }

    // The target is a valid capture, so the link alone is the reason for the refusal.
    void chosenLinkIsRefused()
    {
        Folder folder;
        const QString target = folder.capture(note(platform::newUuid(), 1));
        const QString link = folder.path + u"/link.plenkcapture"_s;
        QVERIFY(QFile::link(target, link));
        SystemPocketSecurityScope scope;
        QCOMPARE(importCaptureFile(scope, link).error(), CaptureError::invalidSelection);
    }

    void keptCaptureGoesToPocket()
    {
        Folder folder;
        const QUuid id = platform::newUuid();
        const QString file = folder.capture(note(id, 1700000000000, u"Keep me"_s), 1000, u"keep.plenkcapture"_s);
        const Defaults defaults;
        CaptureFolderInbox inbox(defaults.get(), std::make_shared<SystemFileAccessProvider>(),
            std::make_shared<SystemPocketSecurityScope>());
        auto importing = inbox.importFile(file);
        QTRY_VERIFY(importing.isFinished());
        QVERIFY(inbox.review());
        PocketStore pocket(folder.temporary.path() + u"/Pocket"_s, std::make_shared<SystemPocketSecurityScope>(),
            std::make_shared<AtomicPocketIndexWriter>());
        auto loading = pocket.load();
        QTRY_VERIFY(loading.isFinished());
        QSignalSpy imported(&pocket, &PocketStore::captureImported);
        auto keeping = inbox.keep(pocket, inbox.review()->packet);
        QTRY_VERIFY(keeping.isFinished());
        QVERIFY(inbox.errorMessage().isNull());
        QVERIFY(!inbox.review());
        QCOMPARE(pocket.items().size(), 1);
        QCOMPARE(pocket.items().first().title, u"Keep me"_s);
        QCOMPARE(imported.count(), 1);
        // The signal's second argument tells whether the item was already in Pocket; false means
        // it was added now.
        QCOMPARE(imported.first().at(1).toBool(), false);

        // For an id already in Pocket the content decides: an equal packet is reported as already
        // there, while one with other text is a conflict and adds no item.
        keeping = inbox.keep(pocket, note(id, 1700000000000, u"Keep me"_s));
        QTRY_VERIFY(keeping.isFinished());
        QCOMPARE(imported.last().at(1).toBool(), true);
        keeping = inbox.keep(pocket, note(id, 1700000000000, u"Changed"_s));
        QTRY_VERIFY(keeping.isFinished());
        QCOMPARE(inbox.errorMessage(), captureErrorSentence(CaptureError::conflict));
        QCOMPARE(pocket.items().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCaptureFolder)
#include "tst_capturefolder.moc"
