/*
 * Runs the inspection of a chosen file, folder or launcher against real files in a temporary
 * folder, and then the worker that turns an inspection into a resource. The fixtures are written
 * once before the tests, and each table row names one by URL with the kind asked for. Other tests
 * add files of their own where they delete them or lock them. The worker test swaps in a counting
 * access provider and a made-up inspection to see the order of its steps.
 */
#include "collections/DeskResourceInspection.h"
#include "files/FileAccess.h"

#include "../shelf/ShelfEntryFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

const int accepted = -1;

// The mode is set after the bytes are written. That makes it exact whatever the umask is, and lets
// a mode without read permission be set on a finished file. A fixture that cannot be opened stops
// the whole run.
QString writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0640)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write a fixture");
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// Counts the access brackets and can refuse them.
class CountingAccess final : public FileAccessProvider {
public:
    bool refuse = false;
    int started = 0;
    int stopped = 0;
    FilesResult<QByteArray> makeBookmark(const QUrl &, FileAccessMode) override { return QByteArray("bookmark"); }
    FilesResult<FileBookmarkResolution> resolveBookmark(const QByteArray &) override
    {
        return std::unexpected(FileFailure::posix(ENOENT));
    }
    bool startAccessing(const QUrl &) override
    {
        // Counted before the answer, so a refused start is counted as well.
        ++started;
        return !refuse;
    }
    void stopAccessing(const QUrl &) override { ++stopped; }
};

} // namespace

class TstDeskResourceInspection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void inspect_data();
    void inspect();
    void desktopEntry();
    void deletedFileIsMissing();
    void unreadableNeedsAccess();
    void worker();

private:
    QTemporaryDir m_dir;
    QString m_base;
};

void TstDeskResourceInspection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The system's temporary folder may itself lie behind a symbolic link. Paths with a linked
    // parent are refused, so without the canonical path good fixtures would fail too.
    m_base = QDir(m_dir.path()).canonicalPath();
    QDir(m_base).mkpath(u"folder/inner"_s);
    QDir(m_base).mkpath(u"real"_s);
    writeFile(m_base + u"/real/doc.txt"_s, "hello");
    QVERIFY(QFile::link(m_base + u"/real"_s, m_base + u"/linked"_s));
    QVERIFY(QFile::link(m_base + u"/real/doc.txt"_s, m_base + u"/doc-link.txt"_s));
    writeFile(m_base + u"/plain.txt"_s, "text\n");
    writeFile(m_base + u"/one"_s, "x");
    writeFile(m_base + u"/empty.txt"_s, "");
    writeFile(m_base + u"/script"_s, "#!/bin/sh\necho\n");
    writeFile(m_base + u"/mz.dat"_s, "MZ\x90\x00");
    // The literal is split because a hex escape takes every hex digit after it, and the E of ELF
    // would become part of \x7f.
    writeFile(m_base + u"/elf.dat"_s,
        QByteArray("\x7f"
                   "ELF\x02\x01\x01",
            7));
    writeFile(m_base + u"/macho.dat"_s, QByteArray("\xcf\xfa\xed\xfe", 4));
    // Harmless name and harmless text, so only the execute bit for others can cause the refusal.
    writeFile(m_base + u"/others-exec.txt"_s, "text\n", 0641);
    writeFile(m_base + u"/setup.deb"_s, "!<arch>\n");
    writeFile(m_base + u"/Setup.DMG"_s, "data");
    // No interpreter line and no execute bit: here the extension alone has to decide.
    // shell-content.txt is the reverse case, where only the content gives it away.
    writeFile(m_base + u"/tool.sh"_s, "echo\n");
    writeFile(m_base + u"/launcher.desktop"_s, "[Desktop Entry]\nType=Application\nName=X\nExec=x\n");
    writeFile(m_base + u"/shell-content.txt"_s, "#! /bin/bash\n");
    // Opening a FIFO for reading normally waits for a writer, and there is none. The inspection
    // has to refuse it without hanging.
    QVERIFY(::mkfifo(QFile::encodeName(m_base + u"/fifo"_s).constData(), 0600) == 0);
}

void TstDeskResourceInspection::inspect_data()
{
    QTest::addColumn<QString>("url"); // "@" stands for the fixture folder
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expected");

    const int file = int(DeskResourceKind::file);
    const int folder = int(DeskResourceKind::folder);
    const auto unsupported = int(DeskResourceError::unsupportedFile);
    const auto invalid = int(DeskResourceError::invalidSelection);

    QTest::newRow("text file") << u"file://@/plain.txt"_s << file << accepted;
    QTest::newRow("mode 0640") << u"file://@/real/doc.txt"_s << file << accepted;
    QTest::newRow("one byte") << u"file://@/one"_s << file << accepted;
    // An empty file is a valid document, so a check of the first bytes has to cope with finding
    // none.
    QTest::newRow("empty") << u"file://@/empty.txt"_s << file << accepted;
    QTest::newRow("localhost") << u"file://localhost@/plain.txt"_s << file << accepted;
    QTest::newRow("other host") << u"file://box@/plain.txt"_s << file << invalid;
    QTest::newRow("script without extension") << u"file://@/script"_s << file << unsupported;
    QTest::newRow("MZ") << u"file://@/mz.dat"_s << file << unsupported;
    QTest::newRow("ELF") << u"file://@/elf.dat"_s << file << unsupported;
    QTest::newRow("Mach-O") << u"file://@/macho.dat"_s << file << unsupported;
    QTest::newRow("mode 0641") << u"file://@/others-exec.txt"_s << file << unsupported;
    QTest::newRow(".deb") << u"file://@/setup.deb"_s << file << unsupported;
    QTest::newRow("extension in capitals") << u"file://@/Setup.DMG"_s << file << unsupported;
    QTest::newRow(".sh") << u"file://@/tool.sh"_s << file << unsupported;
    QTest::newRow("desktop entry as a file") << u"file://@/launcher.desktop"_s << file << unsupported;
    QTest::newRow("shell script by content") << u"file://@/shell-content.txt"_s << file << unsupported;
    QTest::newRow("directory as a file") << u"file://@/folder"_s << file << unsupported;
    QTest::newRow("FIFO") << u"file://@/fifo"_s << file << unsupported;
    // Neither a linked parent nor a linked file is followed, although both lead to a real file
    // that is accepted under its own path.
    QTest::newRow("symlinked parent") << u"file://@/linked/doc.txt"_s << file << invalid;
    QTest::newRow("symlink itself") << u"file://@/doc-link.txt"_s << file << invalid;
    QTest::newRow("dot dot") << u"file://@/folder/../plain.txt"_s << file << invalid;
    QTest::newRow("link kind") << u"file://@/plain.txt"_s << int(DeskResourceKind::link) << invalid;
    QTest::newRow("web address") << u"https://example.com/"_s << file << invalid;
    QTest::newRow("missing") << u"file://@/nothing.txt"_s << file << int(DeskResourceError::missing);
    // A path that goes on below a regular file counts as missing, just like a name that does not
    // exist.
    QTest::newRow("under a file") << u"file://@/plain.txt/x"_s << file << int(DeskResourceError::missing);
    QTest::newRow("folder") << u"file://@/folder"_s << folder << accepted;
    // The mismatch is reported differently each way: a file taken as a folder is an invalid
    // selection, a folder taken as a file is unsupported.
    QTest::newRow("file as folder") << u"file://@/plain.txt"_s << folder << invalid;
    QTest::newRow("linked folder") << u"file://@/linked"_s << folder << invalid;
    QTest::newRow("app outside the applications folders")
        << u"file://@/launcher.desktop"_s << int(DeskResourceKind::app) << invalid;
}

void TstDeskResourceInspection::inspect()
{
    QFETCH(QString, url);
    QFETCH(int, kind);
    QFETCH(int, expected);
    const QUrl address(url.replace(u'@', m_base));
    const auto result = inspectDeskResource(address, DeskResourceKind(kind));
    if (expected == accepted) {
        QVERIFY2(result, qPrintable(deskResourceErrorMessage(result.error())));
        QCOMPARE(result->location, address.path());
        QCOMPARE(result->name, address.path().section(u'/', -1));
        // The accepted rows are files and folders, which carry no bundle identifier; desktopEntry
        // covers an app.
        QVERIFY(!result->bundleIdentifier);
    } else {
        QVERIFY(!result);
        QCOMPARE(int(result.error()), expected);
    }
}

// A launcher in an applications folder is accepted as an app. Its name is Tool and not the file
// name, which serves as the identifier instead.
void TstDeskResourceInspection::desktopEntry()
{
    ShelfEntryFolders folders;
    const QString path = folders.write(folders.home + u"/org.example.Tool.desktop"_s, ShelfEntryFolders::entry());
    const auto result = inspectDeskResource(QUrl::fromLocalFile(path), DeskResourceKind::app);
    QVERIFY(result);
    QCOMPARE(*result, (DeskInspection {u"Tool"_s, path, u"org.example.Tool.desktop"_s}));
    // Chosen as a document it stays a launcher.
    QCOMPARE(inspectDeskResource(QUrl::fromLocalFile(path), DeskResourceKind::file).error(),
        DeskResourceError::unsupportedFile);
    QVERIFY(QFile::remove(path));
    QCOMPARE(inspectDeskResource(QUrl::fromLocalFile(path), DeskResourceKind::app).error(), DeskResourceError::missing);
}

// The same URL is accepted first and missing after the deletion, so an earlier answer must not be
// reused.
void TstDeskResourceInspection::deletedFileIsMissing()
{
    const QString path = writeFile(m_base + u"/soon-gone.txt"_s, "x");
    const QUrl url = QUrl::fromLocalFile(path);
    QVERIFY(inspectDeskResource(url, DeskResourceKind::file));
    QVERIFY(QFile::remove(path));
    QCOMPARE(inspectDeskResource(url, DeskResourceKind::file).error(), DeskResourceError::missing);
}

// Lack of permission must be told apart from a missing file. Root passes the permission bits, so
// the test would prove nothing there.
void TstDeskResourceInspection::unreadableNeedsAccess()
{
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    const QString path = writeFile(m_base + u"/locked.txt"_s, "x", 0200);
    QCOMPARE(
        inspectDeskResource(QUrl::fromLocalFile(path), DeskResourceKind::file).error(), DeskResourceError::needsAccess);
    // The file is written before its folder is closed, since mode 0 blocks the way to everything
    // inside. The mode is given back at the end so that the temporary folder can be removed.
    QDir(m_base).mkpath(u"closed"_s);
    writeFile(m_base + u"/closed/inside.txt"_s, "x");
    ::chmod(QFile::encodeName(m_base + u"/closed"_s).constData(), 0);
    QCOMPARE(inspectDeskResource(QUrl::fromLocalFile(m_base + u"/closed/inside.txt"_s), DeskResourceKind::file).error(),
        DeskResourceError::needsAccess);
    ::chmod(QFile::encodeName(m_base + u"/closed"_s).constData(), 0700);
}

void TstDeskResourceInspection::worker()
{
    // The test keeps its own share of the provider, so it can read the counts and switch the
    // refusal while the worker uses it.
    auto access = std::make_shared<CountingAccess>();
    DeskResourceWorker worker(access);
    const QUrl plain = QUrl::fromLocalFile(m_base + u"/plain.txt"_s);

    // Takes the path that returns a future; result() waits for it to finish. The later calls use
    // makeResourceNow, which gives the result directly.
    auto made = worker.makeResource(plain, DeskResourceKind::file).result();
    QVERIFY(made);
    QCOMPARE(made->location, plain.path());
    QCOMPARE(made->bookmarkData, QByteArray("bookmark"));
    QVERIFY(made->isValid());
    QCOMPARE(access->started, 1);
    QCOMPARE(access->stopped, 1);

    // A link is refused before any access starts.
    QCOMPARE(worker.makeResourceNow(plain, DeskResourceKind::link).error().error, DeskResourceError::invalidSelection);
    QCOMPARE(access->started, 1);

    // A failed inspection still stops the access.
    QCOMPARE(worker.makeResourceNow(QUrl::fromLocalFile(m_base + u"/script"_s), DeskResourceKind::file).error().error,
        DeskResourceError::unsupportedFile);
    // Two starts and two stops by now: the first file and the script. The link added to neither.
    QCOMPARE(access->stopped, 2);

    access->refuse = true;
    QCOMPARE(worker.makeResourceNow(plain, DeskResourceKind::file).error().error, DeskResourceError::needsAccess);

    // A name too long for a resource is refused after the inspection.
    access->refuse = false;
    DeskResourceWorker longNames(access, [](const QUrl &url, DeskResourceKind) {
        return std::expected<DeskInspection, DeskResourceError>(DeskInspection {QString(181, u'n'), url.path(), {}});
    });
    QCOMPARE(
        longNames.makeResourceNow(plain, DeskResourceKind::file).error().error, DeskResourceError::invalidSelection);

    // The system bookmark of a real file.
    DeskResourceWorker system;
    const auto real = system.makeResourceNow(plain, DeskResourceKind::folder);
    QCOMPARE(real.error().error, DeskResourceError::invalidSelection);
    // The content of a real bookmark depends on the system, so the test only asks that there is
    // one and that it is not empty.
    const auto realFile = system.makeResourceNow(plain, DeskResourceKind::file);
    QVERIFY(realFile && realFile->bookmarkData && !realFile->bookmarkData->isEmpty());
}

QTEST_GUILESS_MAIN(TstDeskResourceInspection)
#include "tst_deskresourceinspection.moc"
