/*
 * Runs the bounded file reader, the comparisons built on the same rules, the path tests and the
 * folder maker against real files, links, directories and a FIFO. Before each test or data row,
 * init makes a fresh temporary folder, and the tests build their paths from its resolved name. The
 * read tests also demand that comparing a file gives the same verdict as reading it, errors
 * included. One test uses a hook, run between chunks, to change a file in the middle of a read.
 */
#include "platform/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace plenk::platform;

namespace {

// Hands the path back so that a test can create and name a file in one line. A failed open gives
// an empty string instead of a test failure.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

} // namespace

class tst_LocalFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readBounded_data();
    void readBounded();
    void fifoDoesNotHang();
    void changeDuringReadIsRefused();
    void plainRegularAndFolderTests();
    void ensureFolderIsPrivate();
    void ensureFolderRefuses();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root; // resolved, so the no-link path test holds for the temporary folder
};

// Qt Test calls this before every data row too, so rows can reuse names such as "file". Replacing
// the pointer deletes the previous folder with all it holds.
void tst_LocalFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = QDir(m_dir->path()).canonicalPath();
}

// The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99, and an empty file
// passes with 0.
void tst_LocalFiles::readBounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("expectedError"); // -1: success
    QTest::addColumn<bool>("allowHardLinks");
    QTest::newRow("at the limit") << "file" << qint64(100) << -1 << false;
    QTest::newRow("one byte over") << "file" << qint64(99) << int(LocalFileError::fileTooLarge) << false;
    QTest::newRow("empty") << "empty" << qint64(0) << -1 << false;
    QTest::newRow("symlink") << "symlink" << qint64(1000) << int(LocalFileError::invalidSelection) << false;
    QTest::newRow("second hard link") << "hardlink" << qint64(1000) << int(LocalFileError::invalidSelection) << false;
    QTest::newRow("directory") << "directory" << qint64(1000) << int(LocalFileError::invalidSelection) << false;
    // No branch of the test handles this kind, so nothing is created at the path.
    QTest::newRow("missing") << "missing" << qint64(1000) << int(LocalFileError::missing) << false;
    QTest::newRow("second hard link allowed") << "hardlink" << qint64(1000) << -1 << true;
    QTest::newRow("symlink with hard links allowed")
        << "symlink" << qint64(1000) << int(LocalFileError::invalidSelection) << true;
    QTest::newRow("larger than a buffer") << "big" << qint64(200000) << -1 << false;
}

void tst_LocalFiles::readBounded()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QFETCH(int, expectedError);
    QFETCH(bool, allowHardLinks);
    const QString target = m_root + u"/file";
    const QByteArray hundred(100, 'a');
    QString path = target;
    if (kind == u"file") {
        writeFile(target, hundred);
    } else if (kind == u"empty") {
        writeFile(target, {});
    } else if (kind == u"big") {
        writeFile(target, QByteArray(150000, 'b'));
    } else if (kind == u"symlink") {
        writeFile(target, hundred);
        path = m_root + u"/link";
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"hardlink") {
        writeFile(target, hundred);
        // The path read is still the first name. The second name raises the link count of the same
        // inode to 2, which is what gets the file refused unless hard links are allowed.
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(m_root + u"/second").constData()), 0);
    } else if (kind == u"directory") {
        QVERIFY(QDir().mkdir(target));
    }
    const BoundedReadOptions options {.allowHardLinks = allowHardLinks};
    const auto result = readBoundedFile(path, limit, options);
    if (expectedError < 0) {
        QVERIFY(result.has_value());
        QCOMPARE(result->size(), QFileInfo(target).size());
        // The comparison piece by piece agrees with the read, to the last byte.
        QVERIFY(boundedFileEquals(path, *result, limit, options));
        QVERIFY(!boundedFileEquals(path, QByteArray(*result + 'x'), limit, options));
        if (!result->isEmpty()) {
            QByteArray changed = *result;
            // Flipping the lowest bit turns a final 'a' (0x61) into 0x60. The size stays equal, so
            // only a comparison that reaches the last byte can notice.
            changed.back() = char(changed.back() ^ 1);
            QVERIFY(!boundedFileEquals(path, changed, limit, options));
            QVERIFY(!boundedFileEquals(path, result->chopped(1), limit, options));
            // Told apart from several candidates at once, of the same size or not.
            QCOMPARE(boundedFileMatch(path, {changed, *result, result->chopped(1), *result}, limit, options), 0b1010u);
            // The mask has one bit per candidate, the first in the lowest place. Above, the true
            // contents stand at index 1 and 3, giving 2 + 8 = 0b1010. When none match, the result
            // is a valid 0, not an error.
            QCOMPARE(boundedFileMatch(path, {changed, result->chopped(1)}, limit, options), 0u);
        }
    } else {
        QVERIFY(!result.has_value());
        QCOMPARE(int(result.error()), expectedError);
        // A file that may not be read equals nothing, not even what it holds.
        QVERIFY(!boundedFileEquals(path, hundred, limit, options));
        // For the link rows and the file over its limit, these are the very bytes on disk. The
        // answer must still be the read's error, so a caller can tell "refused" from "no match".
        const auto match = boundedFileMatch(path, {hundred}, limit, options);
        QVERIFY(!match.has_value());
        QCOMPARE(int(match.error()), expectedError);
    }
}

void tst_LocalFiles::fifoDoesNotHang()
{
    const QString path = m_root + u"/fifo";
    // A plain blocking open of a FIFO for reading waits for a writer. None ever comes here, so a
    // reader that opened it that way would hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const auto result = readBoundedFile(path, 1000);
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), LocalFileError::invalidSelection);
    QVERIFY(!isPlainRegularFile(path));
}

void tst_LocalFiles::changeDuringReadIsRefused()
{
    const QString path = writeFile(m_root + u"/growing", QByteArray(70000, 'c'));
    // Another writer appends to the file between our reads.
    static QString target;
    // A static local can be used in the lambda without a capture.
    target = path;
    testing::afterReadChunk = [](int) {
        QFile f(target);
        if (f.open(QIODevice::Append))
            f.write("more");
        testing::afterReadChunk = nullptr; // once
    };
    // The limit of 1,048,576 is far above the 70,004 bytes after the append, so the refusal can
    // only come from the change, not from the size.
    const auto result = readBoundedFile(path, 1 << 20);
    testing::afterReadChunk = nullptr;
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), LocalFileError::changedStorage);

    // The same while comparing: the file no longer equals what it held when the comparison began.
    const QByteArray before = QByteArray(70000, 'c') + "more";
    // Starts the file afresh at 70,004 bytes, equal to the expected bytes. The hook's append makes
    // it 70,008, so a comparison that ignored the growth would wrongly report equality.
    writeFile(path, before);
    testing::afterReadChunk = [](int) {
        QFile f(target);
        if (f.open(QIODevice::Append))
            f.write("more");
        testing::afterReadChunk = nullptr;
    };
    const bool equal = boundedFileEquals(path, before, 1 << 20);
    testing::afterReadChunk = nullptr;
    QVERIFY(!equal);
}

void tst_LocalFiles::plainRegularAndFolderTests()
{
    const QString file = writeFile(m_root + u"/plain", "x");
    QVERIFY(isPlainRegularFile(file));
    QVERIFY(!isExistingFolder(file));
    QVERIFY(isExistingFolder(m_root));
    // Both spellings lead to the plain file accepted above, but a path with "." or ".." in it is
    // refused as written.
    QVERIFY(!isPlainRegularFile(m_root + u"/./plain"));
    QVERIFY(!isPlainRegularFile(m_root + u"/sub/../plain"));
    // A linked parent folder fails the path test even though the file itself is plain.
    QVERIFY(QFile::link(m_root, m_root + u"-link"));
    QVERIFY(!isPlainRegularFile(m_root + u"-link/plain"));
    QVERIFY(!isExistingFolder(m_root + u"-link"));
    // The link lies beside the temporary folder, not inside it, so deleting that folder would
    // leave it behind.
    QFile::remove(m_root + u"-link");
}

void tst_LocalFiles::ensureFolderIsPrivate()
{
    // Under this mask an ordinary mkdir with mode 0777 would give 0755. Finding 0700 therefore
    // shows that ensureFolder sets the private mode itself, for the parent it creates as well as
    // for the last folder.
    const mode_t old = ::umask(022);
    const QString path = m_root + u"/Plenk/Focus";
    QVERIFY(ensureFolder(path).has_value());
    ::umask(old);
    QVERIFY(isExistingFolder(path));
    QCOMPARE(fileAttributes(path)->permissions, mode_t(0700));
    QCOMPARE(fileAttributes(m_root + u"/Plenk")->permissions, mode_t(0700));
    // An existing folder keeps its permissions.
    QVERIFY(QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    QVERIFY(ensureFolder(path).has_value());
    QCOMPARE(fileAttributes(path)->permissions, mode_t(0750));
}

void tst_LocalFiles::ensureFolderRefuses()
{
    const QString file = writeFile(m_root + u"/occupied", "keep me");
    auto result = ensureFolder(file);
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), LocalFileError::changedStorage);
    // "keep me" is 7 bytes: the refused call must not have truncated or replaced the file.
    QCOMPARE(QFile(file).size(), qint64(7));

    QVERIFY(QDir().mkdir(m_root + u"/real"));
    QVERIFY(QFile::link(m_root + u"/real", m_root + u"/linked"));
    // The link is a parent here, not the last part of the path. Following it would create Focus
    // inside the real folder, which the last check rules out.
    result = ensureFolder(m_root + u"/linked/Focus");
    QVERIFY(!result.has_value());
    QCOMPARE(result.error(), LocalFileError::changedStorage);
    QVERIFY(!QFileInfo::exists(m_root + u"/real/Focus"));
}

QTEST_GUILESS_MAIN(tst_LocalFiles)
#include "tst_localfiles.moc"
