/*
 * Tests writeFileDurably on real files in temporary folders: replacing, refusing to replace, and a
 * caller's last check that can still cancel the write. After success and failure alike, the tests
 * look at the file's bytes and count the folder's files, so a leftover temporary file is caught as
 * well as wrong content.
 */
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace plenk::platform;

class tst_DurableFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replacesAndCleansUp();
    void noReplaceKeepsTheFirst();
    void lastCheckRunsBeforeTheRename_data();
    void lastCheckRunsBeforeTheRename();
};

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also proves that
// the file exists.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void tst_DurableFile::replacesAndCleansUp()
{
    QTemporaryDir dir;
    // The canonical path has symbolic links resolved, so the refusal of a linked folder further
    // down is not met by accident when the temporary path itself contains a link.
    const QString folder = QDir(dir.path()).canonicalPath();
    QVERIFY(writeFileDurably(folder, QStringLiteral("a.json"), "one").ok());
    QVERIFY(writeFileDurably(folder, QStringLiteral("a.json"), "two").ok());
    QFile f(folder + u"/a.json");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("two"));
    // Masks out the other bits: neither the group nor others may read the file.
    QCOMPARE(QFileInfo(f).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Hidden files are listed too, since a temporary name can start with a dot, as the .t- prefix
    // used below does.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

    const auto missing = writeFileDurably(folder + u"/nowhere", QStringLiteral("a.json"), "x");
    QVERIFY(!missing.ok());
    QCOMPARE(missing.step, DurableWriteResult::Step::openFolder);
    // A symbolic link in place of the folder is refused.
    QVERIFY(QFile::link(folder, folder + u"-link"));
    QVERIFY(!writeFileDurably(folder + u"-link", QStringLiteral("b.json"), "x").ok());
    // The link sits beside the temporary folder, not inside it, so QTemporaryDir would not remove
    // it. This deletes the link and leaves its target alone.
    QFile::remove(folder + u"-link");
}

void tst_DurableFile::noReplaceKeepsTheFirst()
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    QVERIFY(writeFileDurably(folder, QStringLiteral("keep.json"), "first", ReplaceMode::noReplace).ok());
    const auto second = writeFileDurably(folder, QStringLiteral("keep.json"), "second", ReplaceMode::noReplace);
    QVERIFY(!second.ok());
    QCOMPARE(second.error, EEXIST);
    QFile f(folder + u"/keep.json");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("first"));
    // The refused write must also have removed its own temporary file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_DurableFile::lastCheckRunsBeforeTheRename_data()
{
    QTest::addColumn<bool>("passes");
    QTest::newRow("passes") << true;
    QTest::newRow("refuses") << false;
}

void tst_DurableFile::lastCheckRunsBeforeTheRename()
{
    QFETCH(bool, passes);
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString path = folder + u"/session.json";
    QVERIFY(writeFileDurably(folder, QStringLiteral("session.json"), "old").ok());

    // The callback only records what it sees, and the comparisons follow after the call. QCOMPARE
    // leaves a function with a plain return, which does not fit a lambda returning bool. If the
    // callback never ran, the starting values would fail those comparisons.
    QByteArray seenAtCheck;
    qsizetype filesAtCheck = 0;
    const auto result = writeFileDurably(
        folder, QStringLiteral("session.json"), "new", ReplaceMode::replace, QStringLiteral(".t-"), [&] {
            // The new bytes are on disk beside the file, which still holds the old ones.
            seenAtCheck = contents(path);
            filesAtCheck = QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
            return passes;
        });
    QCOMPARE(seenAtCheck, QByteArray("old"));
    // One is session.json with the old bytes, the other the temporary file waiting to be renamed.
    QCOMPARE(filesAtCheck, 2);
    QCOMPARE(result.ok(), passes);
    if (!passes) {
        QCOMPARE(result.step, DurableWriteResult::Step::lastCheck);
        QCOMPARE(result.error, ECANCELED);
    }
    // A refused check leaves the old content in place, and in both cases the count below drops
    // from two files back to one.
    QCOMPARE(contents(path), passes ? QByteArray("new") : QByteArray("old"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QTEST_GUILESS_MAIN(tst_DurableFile)
#include "tst_durablefile.moc"
