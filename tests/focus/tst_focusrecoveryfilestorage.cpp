/*
 * Exercises the file store for Focus recovery data on a real temporary folder: reading, replacing
 * only when the old content is as expected, and keeping a copy of a file before replacing it. New
 * content goes through a temporary file that is renamed over the target, and a test hook just
 * before that rename lets a test change the target at the last moment. After refusals the tests
 * check the disk as well as the error: the old file must be intact and no temporary file left
 * behind. Raw POSIX calls supply modes, inodes, links and pipes.
 */
#include "focus/FocusRecoveryFileStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// The names begin with a dot, so without QDir::Hidden the list would be empty whatever was left
// over, and the checks that rely on it would prove nothing.
QStringList temporaryFiles(const QString &folder)
{
    return QDir(folder).entryList({u".focus-*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

// Masks off the file type and keeps the mode bits. lstat looks at a link itself, not its target. A
// failed call gives 0, which matches neither 0700 nor 0600.
mode_t permissions(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A rename brings in another file's inode, while writing in place keeps the old one, so comparing
// numbers tells whether a file was replaced. Gives 0 if the path cannot be examined.
ino_t inode(const QString &path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Truncates and writes in place, so an existing file keeps its inode. A failed check returns from
// this helper only; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A missing or unopenable file also gives empty bytes, so tests that care about existence check it
// separately.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Member order matters: each initialiser uses the member before it, and C++ initialises in
// declaration order. The folder is only named here, not created, so tests can watch the storage
// create it. The whole tree goes when root is destroyed.
struct Fixture {
    QTemporaryDir root;
    QString folder = root.path() + u"/Plenk/Focus"_s;
    QString file = folder + u"/session.json"_s;
    FocusRecoveryFileStorage storage {file};
};

// For the hook, which takes a plain function.
QString g_replacementSource;

} // namespace

class tst_FocusRecoveryFileStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and data row, also after a failure, so a hook set
    // by one test cannot fire in the next.
    void cleanup() { testing::beforeFocusSnapshotRename = nullptr; }
    void firstWriteCreatesPrivateFolderAndFile();
    void compareAndWriteRefusesUnexpectedContent_data();
    void compareAndWriteRefusesUnexpectedContent();
    void identicalBytesMakeNoTemporaryFile();
    void changeBeforeRenameIsRefused();
    void refusesWhatIsNotAPlainFile_data();
    void refusesWhatIsNotAPlainFile();
    void sizeLimits();
    void preserveCopiesBeforeReplacing();
    void preserveWithoutFileIsAPlainWrite();
    void preserveRefusesSwappedFile();
    void preserveRefusesHugeFile();
    void folderThatCannotBeMadeIsUnavailable();
};

void tst_FocusRecoveryFileStorage::firstWriteCreatesPrivateFolderAndFile()
{
    Fixture f;
    // A missing file is a successful read without content, not an error, hence the two levels of
    // result.
    QVERIFY(!f.storage.read().value().has_value());
    // An expected value of nullopt means "there must be no file yet".
    QVERIFY(f.storage.compareAndWrite("first", std::nullopt).has_value());
    QCOMPARE(permissions(f.folder), mode_t(0700));
    QCOMPARE(permissions(f.root.path() + u"/Plenk"_s), mode_t(0700));
    QCOMPARE(permissions(f.file), mode_t(0600));
    QCOMPARE(f.storage.read().value(), std::optional<QByteArray>("first"));
    QVERIFY(temporaryFiles(f.folder).isEmpty());

    QVERIFY(f.storage.compareAndWrite("second", QByteArray("first")).has_value());
    QCOMPARE(contents(f.file), QByteArray("second"));
    QCOMPARE(permissions(f.file), mode_t(0600));
    QVERIFY(temporaryFiles(f.folder).isEmpty());
}

void tst_FocusRecoveryFileStorage::compareAndWriteRefusesUnexpectedContent_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // empty: no file
    QTest::addColumn<std::optional<QByteArray>>("expected");
    QTest::newRow("no file, one expected") << QByteArray() << std::optional<QByteArray>("old");
    QTest::newRow("file, none expected") << QByteArray("other") << std::optional<QByteArray>();
    QTest::newRow("other bytes") << QByteArray("other") << std::optional<QByteArray>("old");
}

void tst_FocusRecoveryFileStorage::compareAndWriteRefusesUnexpectedContent()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(std::optional<QByteArray>, expected);
    Fixture f;
    // Made up front because writeFile does not create folders.
    QVERIFY(QDir().mkpath(f.folder));
    if (!onDisk.isEmpty())
        writeFile(f.file, onDisk);
    const auto result = f.storage.compareAndWrite("new", expected);
    QVERIFY(!result);
    QCOMPARE(result.error(), FocusRecoveryError::changedStorage);
    QCOMPARE(QFile::exists(f.file), !onDisk.isEmpty());
    if (!onDisk.isEmpty())
        QCOMPARE(contents(f.file), onDisk);
    QVERIFY(temporaryFiles(f.folder).isEmpty());
}

void tst_FocusRecoveryFileStorage::identicalBytesMakeNoTemporaryFile()
{
    Fixture f;
    QVERIFY(f.storage.compareAndWrite("same", std::nullopt).has_value());
    const ino_t before = inode(f.file);
    // Static, because a lambda that captures nothing, as the plain function hook requires, can
    // still reach it.
    static bool hookRan = false;
    hookRan = false;
    testing::beforeFocusSnapshotRename = [](const QString &) { hookRan = true; };
    // The expected bytes do not matter when the file already holds the new ones.
    QVERIFY(f.storage.compareAndWrite("same", QByteArray("stale")).has_value());
    QVERIFY(!hookRan);
    QCOMPARE(inode(f.file), before);
}

void tst_FocusRecoveryFileStorage::changeBeforeRenameIsRefused()
{
    Fixture f;
    QVERIFY(f.storage.compareAndWrite("mine", std::nullopt).has_value());
    // The file still holds the expected "mine" when the write begins. The hook then puts "theirs"
    // in place, so only a second look right before the rename can notice it; without that look,
    // the other writer's data would be lost.
    testing::beforeFocusSnapshotRename = [](const QString &path) { writeFile(path, "theirs"); };
    const auto result = f.storage.compareAndWrite("next", QByteArray("mine"));
    QCOMPARE(result.error(), FocusRecoveryError::changedStorage);
    QCOMPARE(contents(f.file), QByteArray("theirs"));
    QVERIFY(temporaryFiles(f.folder).isEmpty());
}

void tst_FocusRecoveryFileStorage::refusesWhatIsNotAPlainFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << u"link"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("named pipe") << u"fifo"_s;
}

void tst_FocusRecoveryFileStorage::refusesWhatIsNotAPlainFile()
{
    QFETCH(QString, kind);
    Fixture f;
    QVERIFY(QDir().mkpath(f.folder));
    const QByteArray path = QFile::encodeName(f.file);
    if (kind == u"link") {
        writeFile(f.folder + u"/target.json"_s, "target");
        // The link target is relative and so resolves inside the same folder. The link works,
        // which means the refusal is for being a link, not for being broken.
        QCOMPARE(::symlink("target.json", path.constData()), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(f.file));
    } else {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    }
    // A pipe nobody writes to would block a plain open; it must be refused at once.
    QCOMPARE(f.storage.read().error(), FocusRecoveryError::unavailable);
    QCOMPARE(f.storage.compareAndWrite("new", std::nullopt).error(), FocusRecoveryError::unavailable);
    QCOMPARE(f.storage.preserveAndReplace("new").error(), FocusRecoveryError::unavailable);
    QVERIFY(temporaryFiles(f.folder).isEmpty());
    // The refusal must come before anything is prepared, so not even the folder for copies may
    // appear.
    QVERIFY(!QDir(f.folder + u"/Preserved Sessions"_s).exists());
    if (kind == u"link")
        QCOMPARE(contents(f.folder + u"/target.json"_s), QByteArray("target"));
}

void tst_FocusRecoveryFileStorage::sizeLimits()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.folder));
    // An empty file reads as zero bytes, which is different from the empty optional of a missing
    // file.
    writeFile(f.file, QByteArray());
    QCOMPARE(f.storage.read().value(), std::optional(QByteArray()));
    // The limit is inclusive: 16384 bytes are read, 16385 are refused.
    writeFile(f.file, QByteArray(16384, 'a'));
    QCOMPARE(f.storage.read().value()->size(), 16384);
    writeFile(f.file, QByteArray(16385, 'a'));
    QCOMPARE(f.storage.read().error(), FocusRecoveryError::tooLarge);
    QCOMPARE(f.storage.compareAndWrite(QByteArray(16385, 'b'), std::nullopt).error(), FocusRecoveryError::tooLarge);
    // The oversized file on disk is no obstacle for this call, as the next test shows with 20000
    // bytes. The error therefore comes from the size of the new content.
    QCOMPARE(f.storage.preserveAndReplace(QByteArray(16385, 'b')).error(), FocusRecoveryError::tooLarge);
    QCOMPARE(contents(f.file), QByteArray(16385, 'a'));
}

void tst_FocusRecoveryFileStorage::preserveCopiesBeforeReplacing()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.folder));
    QByteArray unreadable(20000, '\0'); // too large to read, still kept whole
    // Steps of 7 cut to one byte run through all 256 values, zeros included, so a copy that
    // stopped at a zero or treated the data as text would differ.
    for (qsizetype i = 0; i < unreadable.size(); ++i)
        unreadable[i] = char(i * 7);
    writeFile(f.file, unreadable);
    const auto copy = f.storage.preserveAndReplace("fresh");
    // The outer result says the call succeeded, the inner optional that a copy was made; it holds
    // the path of that copy.
    QVERIFY(copy.has_value());
    QVERIFY(copy->has_value());
    QVERIFY((*copy)->startsWith(f.folder + u"/Preserved Sessions/focus-"_s));
    QVERIFY((*copy)->endsWith(u".json"_s));
    QCOMPARE(contents(**copy), unreadable);
    QCOMPARE(permissions(**copy), mode_t(0600));
    QCOMPARE(permissions(f.folder + u"/Preserved Sessions"_s), mode_t(0700));
    QCOMPARE(contents(f.file), QByteArray("fresh"));
    QVERIFY(temporaryFiles(f.folder).isEmpty());
}

void tst_FocusRecoveryFileStorage::preserveWithoutFileIsAPlainWrite()
{
    Fixture f;
    const auto copy = f.storage.preserveAndReplace("fresh");
    QVERIFY(copy.has_value());
    // Success without a path: there was nothing to preserve.
    QVERIFY(!copy->has_value());
    QCOMPARE(contents(f.file), QByteArray("fresh"));
    QVERIFY(!QDir(f.folder + u"/Preserved Sessions"_s).exists());
}

void tst_FocusRecoveryFileStorage::preserveRefusesSwappedFile()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.folder));
    writeFile(f.file, "broken");
    // Another file with equal content takes the place of the copied one.
    g_replacementSource = f.folder + u"/other.json"_s;
    // The bytes equal those of the original, so comparing content cannot reveal the swap; the
    // storage has to notice that it is a different file.
    writeFile(g_replacementSource, "broken");
    testing::beforeFocusSnapshotRename = [](const QString &path) {
        QCOMPARE(::rename(QFile::encodeName(g_replacementSource).constData(), QFile::encodeName(path).constData()), 0);
    };
    // Taken before the call, because the rename in the hook carries this inode over to the session
    // file and removes the source name.
    const ino_t swapped = inode(g_replacementSource);
    const auto result = f.storage.preserveAndReplace("fresh");
    QCOMPARE(result.error(), FocusRecoveryError::changedStorage);
    QCOMPARE(inode(f.file), swapped);
    QCOMPARE(contents(f.file), QByteArray("broken"));
    const QStringList copies = QDir(f.folder + u"/Preserved Sessions"_s).entryList(QDir::Files);
    QCOMPARE(copies.size(), 1); // the copy stays
    QVERIFY(temporaryFiles(f.folder).isEmpty());
}

void tst_FocusRecoveryFileStorage::preserveRefusesHugeFile()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.folder));
    {
        // The inner scope closes the file before the storage opens it.
        QFile file(f.file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(FocusRecoveryFileStorage::preservationLimit + 1)); // sparse
    }
    // One byte over the limit is enough to refuse. The original keeps its size and no partial copy
    // remains, since replacing without a full copy would lose data.
    QCOMPARE(f.storage.preserveAndReplace("fresh").error(), FocusRecoveryError::preservationFailed);
    QCOMPARE(QFileInfo(f.file).size(), FocusRecoveryFileStorage::preservationLimit + 1);
    QVERIFY(QDir(f.folder + u"/Preserved Sessions"_s).entryList(QDir::Files).isEmpty());
}

void tst_FocusRecoveryFileStorage::folderThatCannotBeMadeIsUnavailable()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.folder));
    writeFile(f.file, "broken");
    // A plain file holds the name the folder needs, so the folder cannot be made. Without a place
    // for the copy the session file must stay as it is.
    writeFile(f.folder + u"/Preserved Sessions"_s, "a file where the folder belongs");
    QCOMPARE(f.storage.preserveAndReplace("fresh").error(), FocusRecoveryError::unavailable);
    QCOMPARE(contents(f.file), QByteArray("broken"));
}

QTEST_GUILESS_MAIN(tst_FocusRecoveryFileStorage)
#include "tst_focusrecoveryfilestorage.moc"
