/*
 * Runs PocketWorker, its index writer and the related free functions against real files, links and
 * pipes in a temporary folder, then checks both the returned values and what is left on disk. Each
 * test builds its own Fixture, so no state passes from one test or data row to the next. The usual
 * order is to seed stored state, load the worker, disturb the disk or the writer, call one
 * operation and compare. Seeding has to come before the load, because a loaded worker does not
 * read the store again on a second load. The writer handed to the worker counts index replacements
 * and can fail or interfere on demand, which reaches the steps between a file change and an index
 * change.
 */
#include "collections/PocketWorker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Uses lstat so that a link reports its own mode instead of its target's. The struct starts
// zeroed, so a path that cannot be examined gives 0, which matches none of the modes the tests
// expect (0600, 0700, or 0666 less the umask).
mode_t permissions(const QString &path)
{
    struct stat st { };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// QVERIFY and QCOMPARE expand to a plain return on failure, so they need a function returning
// void. An existing file is truncated and rewritten in place: it keeps its inode and permissions,
// and a link at the path is followed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives "<missing>", so a comparison with an empty QByteArray
// succeeds only for a file that exists and is empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden is needed to see names such as ".hidden" or ".plenk-export-" leftovers, and System to
// list pipes and broken links. A folder that does not exist, or a path that is a plain file, gives
// an empty list, so callers can add up listings without checking first.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The name of a stored copy: the 36 characters of the id in lower case, a dot and the extension.
// With "bin" that makes 40 characters. Reconciling tells such names apart from ordinary ones like
// "Holiday.pdf", so the tests rely on this exact form.
QString storedName(const QUuid &id, const QString &extension)
{
    return id.toString(QUuid::WithoutBraces).toLower() + u'.' + extension;
}

// The byte count is that of the UTF-8 form, not of the QString. For "café 🍵" that is 3 + 2 + 1 + 4
// = 10 bytes, while the QString holds 7 units.
PocketItem noteItem(const QString &text)
{
    return {QUuid::createUuid(), PocketKind::text, u"Note"_s, 1.0, text, std::nullopt, text.toUtf8().size()};
}

PocketItem linkItem(const QString &link)
{
    return {QUuid::createUuid(), PocketKind::link, u"h.example"_s, 1.0, link, std::nullopt, link.toUtf8().size()};
}

// Describes a copy without creating its file. The same id goes into the item and into the file
// name, since the two have to agree; a test that needs the file writes it itself, with exactly
// `bytes` bytes if it is to count as intact.
PocketItem copyItem(qint64 bytes, const QString &extension = u"bin"_s)
{
    const QUuid id = QUuid::createUuid();
    return {id, PocketKind::file, u"Copy"_s, 1.0, std::nullopt, storedName(id, extension), bytes};
}

// The bytes are JPEG, whatever name they are saved under. addFilesWalksTheChosenList depends on
// this: it stores them as "photo.png" and expects the extension to become "jpg".
QByteArray pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Stands between the worker and the real writer. With neither switch set it passes the call on
// unchanged, including `expected`, so the real check for a changed index still runs.
class SwitchableIndexWriter final : public PocketIndexWriting {
public:
    bool failing = false;
    // Counts attempts, including those that then fail, so 0 means that the worker gave up before
    // it tried to replace the index.
    int writes = 0;
    // Runs before the real write: another process changing the index in the middle of a change.
    std::function<void(const QString &path)> meddle;
    PocketResult<void> replaceIndex(
        const QString &path, const QByteArray &bytes, const std::optional<QByteArray> &expected) override
    {
        ++writes;
        // Runs before the failure switch, so a test could use both at once: the outside change
        // would land and the write would still be reported as failed.
        if (meddle)
            meddle(path);
        if (failing)
            return std::unexpected(PocketFailure::platform(EIO));
        return AtomicPocketIndexWriter().replaceIndex(path, bytes, expected);
    }
};

// Members are initialized in the order they are declared, and each relies on earlier ones: base on
// temporary, root on base, worker on root and writer. Reordering them would hand the worker an
// empty path or a null writer. The root folder is not created here, which lets a test watch the
// first load create it.
struct Fixture {
    QTemporaryDir temporary;
    // Resolved to its canonical form because a destination whose parent runs through a link is
    // refused on export. A link somewhere in the system's temporary path could otherwise turn
    // expected successes into refusals.
    QString base = QFileInfo(temporary.path()).canonicalFilePath();
    QString root = base + u"/Plenk/Pocket"_s;
    std::shared_ptr<SwitchableIndexWriter> writer = std::make_shared<SwitchableIndexWriter>();
    // The worker and the fixture share the writer, so tests can flip its switches after the worker
    // has been built.
    PocketWorker worker {root, std::make_shared<SystemPocketSecurityScope>(), writer};

    QString index() const { return root + u"/index.json"_s; }
    QString files() const { return root + u"/Files"_s; }
    QString trash() const { return root + u"/Trash"_s; }

    // Stored state as another run left it: an index, "Files" and "Trash".
    void seed(const QList<PocketItem> &items)
    {
        QVERIFY(QDir().mkpath(files()));
        QVERIFY(QDir().mkpath(trash()));
        writeFile(index(), encodePocketIndex(items));
    }
    // A copy of `size` bytes that takes no disk space.
    void sparseCopy(const QString &path, qint64 size)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        // Growing an empty file with ftruncate sets the size that file checks see without writing
        // data, so limits can be reached with files of full size.
        QCOMPARE(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    // Creates a file the way a user's own selection would look: in a folder beside the Pocket
    // root, not inside it. Returns the absolute path, which addFiles needs, as it refuses relative
    // ones.
    QString chosen(const QString &name, const QByteArray &bytes)
    {
        const QString folder = base + u"/chosen"_s;
        QDir().mkpath(folder);
        writeFile(folder + u'/' + name, bytes);
        return folder + u'/' + name;
    }
};

// Takes the kind and text as they are, so that combinations the worker has to refuse can be built
// too. Each call makes a new id; saving the same draft again means reusing the returned value.
PocketDraft draftOf(PocketKind kind, const QString &text)
{
    return {QUuid::createUuid(), kind, text, 42.5, 43.0, 1};
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each row.
// The private helpers stay outside the class because private slots are taken as tests.
class TestPocketWorker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveDraft_data()
    {
        // Accepted rows carry -1 as their error, which is not read: saveDraft looks at that column
        // only when the title is empty.
        QTest::addColumn<PocketDraft>("draft");
        QTest::addColumn<QString>("title"); // empty: refused with `error`
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");

        // The title is trimmed and its line break becomes a space, while the text is stored
        // exactly as typed, outer spaces included.
        QTest::newRow("note") << draftOf(PocketKind::text, u"  Hello\nworld  "_s) << u"Hello world"_s
                              << u"  Hello\nworld  "_s << -1;
        // "tail" starts at index 80, behind 80 blanks. The title falls back to the fixed phrase
        // instead of reaching that far, yet the text is kept whole.
        QTest::newRow("note after 80 spaces") << draftOf(PocketKind::text, QString(80, u' ') + u"tail"_s)
                                              << u"A little something"_s << QString(80, u' ') + u"tail"_s << -1;
        // Scheme and host are lowered and the outer spaces go, but the path keeps its capital P
        // because paths are case-sensitive. The title is the host alone.
        QTest::newRow("link") << draftOf(PocketKind::link, u" HTTPS://Example.COM/Path "_s) << u"example.com"_s
                              << u"https://example.com/Path"_s << -1;
        // Four labels of 62 letters and three dots make 4 * 62 + 3 = 251 characters. That exceeds
        // the 240 kept for a title, so the title is cut while the stored link keeps the full host.
        const QString host = QStringList(4, QString(62, u'a')).join(u'.');
        QTest::newRow("link with a host of 251") << draftOf(PocketKind::link, u"https://"_s + host + u"/x"_s)
                                                 << host.left(240) << u"https://"_s + host + u"/x"_s << -1;
        // The address carries a user and a password, "u:p", and is refused as a whole instead of
        // being stored with them stripped.
        QTest::newRow("link without user") << draftOf(PocketKind::link, u"https://u:p@example.com"_s) << QString()
                                           << QString() << int(PocketError::invalidLink);
        QTest::newRow("blank") << draftOf(PocketKind::text, u" \n "_s) << QString() << QString()
                               << int(PocketError::invalidText);
        // The text "x" would do for a note; the refusal comes from the kind, since a draft holds
        // only text or a link.
        QTest::newRow("image kind") << draftOf(PocketKind::image, u"x"_s) << QString() << QString()
                                    << int(PocketError::invalidText);
    }

    void saveDraft()
    {
        QFETCH(PocketDraft, draft);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, error);
        Fixture f;
        QVERIFY(f.worker.load());
        const auto saved = f.worker.saveDraft(draft);
        if (title.isEmpty()) {
            QCOMPARE(saved.error(), PocketFailure(PocketError(error)));
            // A refused draft must not reach the writer at all, not even to write back an
            // unchanged index.
            QCOMPARE(f.writer->writes, 0);
            return;
        }
        QVERIFY(saved);
        const PocketItem expected {
            draft.id, draft.kind, title, draft.createdAt, text, std::nullopt, text.toUtf8().size()};
        QCOMPARE(*saved, QList<PocketItem> {expected});
        QCOMPARE(decodePocketIndex(contents(f.index())), std::optional(QList<PocketItem> {expected}));
    }

    // Saving is keyed by the draft's id: the same id with the same content counts as already done,
    // so a repeated save succeeds without a second entry. The same id with other content is a
    // conflict, and repeating the call gives the same refusal.
    void savingADraftAgain()
    {
        Fixture f;
        QVERIFY(f.worker.load());
        PocketDraft draft = draftOf(PocketKind::text, u"Once"_s);
        QVERIFY(f.worker.saveDraft(draft));
        const QByteArray index = contents(f.index());
        QCOMPARE(f.writer->writes, 1);
        // Unchanged: nothing written.
        draft.revision = 2;
        QVERIFY(f.worker.saveDraft(draft));
        QCOMPARE(f.writer->writes, 1);
        // Different content under the same id: refused, nothing changed.
        draft.text = u"Twice"_s;
        QCOMPARE(f.worker.saveDraft(draft).error(), PocketFailure::draft(DraftError::destinationConflict));
        QCOMPARE(f.worker.saveDraft(draft).error().sentence(), draftErrorMessage(DraftError::destinationConflict));
        QCOMPARE(f.writer->writes, 1);
        QCOMPARE(contents(f.index()), index);
        QCOMPARE(f.worker.entries().size(), 1);
    }

    void firstLoadCreatesPrivateFoldersAndNoIndex()
    {
        Fixture f;
        // Before the load, a change is refused without touching the disk; otherwise the root would
        // already exist at the next check.
        QCOMPARE(
            f.worker.addData("x", PocketKind::file, u"x"_s, u"bin"_s).error(), PocketFailure(PocketError::notLoaded));
        QVERIFY(!QFileInfo::exists(f.root));
        // A missing index means an empty store only while Files and Trash hold nothing;
        // unreadableStorageIsLeftAlone covers the cases where they do.
        QCOMPARE(f.worker.load().value(), QList<PocketItem>());
        for (const QString &folder : QStringList {f.base + u"/Plenk"_s, f.root, f.files(), f.trash()})
            QCOMPARE(permissions(folder), mode_t(0700));
        QVERIFY(!QFileInfo::exists(f.index()));
        // A second load does not read the disk again.
        QVERIFY(QDir(f.base + u"/Plenk"_s).removeRecursively());
        QVERIFY(f.worker.load().has_value());
    }

    void unreadableStorageIsLeftAlone_data()
    {
        QTest::addColumn<QString>("case_");
        for (const char *name : {"no index, a file in Files", "no index, a file in Trash",
                 "no index, Files a plain file", "index a symbolic link", "index with a second link", "index too large",
                 "version 2", "invalid item", "index a named pipe", "index a folder", "index below a file"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // The row name itself selects the branch, and the last branch takes whatever is left. A
    // renamed or new row without its own condition would silently run as "index below a file".
    void unreadableStorageIsLeftAlone()
    {
        QFETCH(QString, case_);
        Fixture f;
        QVERIFY(QDir().mkpath(f.root));
        // A valid index is the starting point, so each damaged variant differs in one respect and
        // the refusal can be put down to that.
        const QByteArray valid = encodePocketIndex({noteItem(u"kept"_s)});
        const QByteArray indexPath = QFile::encodeName(f.index());
        if (case_ == u"no index, a file in Files") {
            QDir().mkpath(f.files());
            writeFile(f.files() + u"/stray.txt"_s, "x");
        } else if (case_ == u"no index, a file in Trash") {
            QDir().mkpath(f.trash());
            writeFile(f.trash() + u'/' + storedName(QUuid::createUuid(), u"bin"_s), "x");
        } else if (case_ == u"no index, Files a plain file") {
            writeFile(f.files(), "x");
        } else if (case_ == u"index a symbolic link") {
            writeFile(f.root + u"/real.json"_s, valid);
            QCOMPARE(::symlink("real.json", indexPath.constData()), 0);
        } else if (case_ == u"index with a second link") {
            writeFile(f.index(), valid);
            QCOMPARE(::link(indexPath.constData(), QFile::encodeName(f.root + u"/second"_s).constData()), 0);
        } else if (case_ == u"index too large") {
            // Padding with spaces brings the file to exactly one byte over the limit. Trailing
            // blanks are legal in JSON, so the size alone is the reason for the refusal.
            writeFile(f.index(), valid + QByteArray(pocket::maxIndexBytes + 1 - valid.size(), ' '));
        } else if (case_ == u"version 2") {
            // The replacement needs the encoder's exact spacing. Should the encoder change,
            // nothing would be replaced, the index would load and the test would fail at the check
            // for an error; the same goes for the title below.
            writeFile(f.index(), QByteArray(valid).replace("\"version\":1", "\"version\":2"));
        } else if (case_ == u"invalid item") {
            writeFile(f.index(), QByteArray(valid).replace("\"title\":\"Note\"", "\"title\":\" Note\""));
        } else if (case_ == u"index a named pipe") {
            // Opening a pipe for reading normally blocks until a writer appears, so the load must
            // turn it down without waiting.
            QCOMPARE(::mkfifo(indexPath.constData(), 0600), 0);
        } else if (case_ == u"index a folder") {
            QVERIFY(QDir().mkdir(f.index()));
        } else {
            // The root itself cannot hold an index: examining it fails with ENOTDIR-free errors.
            QVERIFY(QDir().rmdir(f.root));
            writeFile(f.root, "not a folder");
        }
        // Taken after the damage is set up, so the comparison after the load shows that nothing
        // was deleted, moved or created while refusing.
        const QStringList before = entriesOf(f.root) + entriesOf(f.files()) + entriesOf(f.trash());
        const auto loaded = f.worker.load();
        QVERIFY(!loaded);
        const bool rootIsFile = case_ == u"index below a file";
        QCOMPARE(loaded.error(), PocketFailure(rootIsFile ? PocketError::changedStorage : PocketError::corruptIndex));
        QCOMPARE(entriesOf(f.root) + entriesOf(f.files()) + entriesOf(f.trash()), before);
        // A failed load leaves the worker unloaded, so later changes are refused as well.
        QCOMPARE(f.worker.remove(QUuid::createUuid()).error(), PocketFailure(PocketError::notLoaded));
    }

    void reconcileAfterCrashes_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<bool>("loads");
        QTest::newRow("unnamed copy in Files is deleted") << u"unnamed in Files"_s << true;
        QTest::newRow("named copy in Trash goes back") << u"named in Trash"_s << true;
        QTest::newRow("named copy in both: Trash one deleted") << u"named in both"_s << true;
        QTest::newRow("unnamed copy in Trash is deleted") << u"unnamed in Trash"_s << true;
        QTest::newRow("named copy in Trash of the wrong size") << u"wrong size in Trash"_s << false;
        QTest::newRow("a document in Files") << u"document in Files"_s << false;
        QTest::newRow("a document in Trash") << u"document in Trash"_s << false;
        QTest::newRow("a copy-like link in Files") << u"link in Files"_s << false;
        QTest::newRow("a hidden file in Files") << u"hidden in Files"_s << false;
    }

    // The index names two copies: "kept" with its file in place and "staged" with none. Each case
    // then adds one leftover of an interrupted change or one foreign entry. Leftovers are tidied
    // up; something the worker cannot account for stops the load before anything is touched.
    void reconcileAfterCrashes()
    {
        QFETCH(QString, case_);
        QFETCH(bool, loads);
        Fixture f;
        const PocketItem kept = copyItem(4);
        const PocketItem staged = copyItem(5);
        f.seed({kept, staged});
        writeFile(f.files() + u'/' + *kept.fileName, "keep");
        const QString unnamed = storedName(QUuid::createUuid(), u"png"_s);
        QStringList expectedFiles {*kept.fileName};
        QStringList expectedTrash;
        if (case_ == u"unnamed in Files") {
            writeFile(f.files() + u'/' + unnamed, "lost");
        } else if (case_ == u"named in Trash") {
            // "stage" has the 5 bytes that the item records, so the copy can go back to Files. The
            // wrong-size case writes "stage!", 6 bytes, and the load is refused instead of
            // restoring or deleting it.
            writeFile(f.trash() + u'/' + *staged.fileName, "stage");
            expectedFiles.append(*staged.fileName);
        } else if (case_ == u"named in both") {
            writeFile(f.trash() + u'/' + *staged.fileName, "stage");
            writeFile(f.files() + u'/' + *staged.fileName, "other");
            expectedFiles.append(*staged.fileName);
        } else if (case_ == u"unnamed in Trash") {
            writeFile(f.trash() + u'/' + unnamed, "gone");
        } else if (case_ == u"wrong size in Trash") {
            writeFile(f.trash() + u'/' + *staged.fileName, "stage!");
        } else if (case_ == u"document in Files") {
            writeFile(f.files() + u"/Holiday.pdf"_s, "mine");
        } else if (case_ == u"document in Trash") {
            writeFile(f.trash() + u"/Holiday.pdf"_s, "mine");
        } else if (case_ == u"link in Files") {
            // The name has the form of a stored copy, and an ordinary file called this would be
            // deleted. Being a link is what makes the load refuse.
            QCOMPARE(::symlink("/etc/hostname", QFile::encodeName(f.files() + u'/' + unnamed).constData()), 0);
        } else {
            writeFile(f.files() + u"/.hidden"_s, "x");
        }
        const QStringList before = entriesOf(f.files()) + entriesOf(f.trash());
        const auto loaded = f.worker.load();
        QCOMPARE(loaded.has_value(), loads);
        if (!loads) {
            QCOMPARE(loaded.error(), PocketFailure(PocketError::changedStorage));
            QCOMPARE(entriesOf(f.files()) + entriesOf(f.trash()), before);
            return;
        }
        // The ids are random, so the order of appending says nothing about the name order in which
        // entriesOf lists them.
        expectedFiles.sort();
        QCOMPARE(entriesOf(f.files()), expectedFiles);
        QCOMPARE(entriesOf(f.trash()), expectedTrash);
        QCOMPARE(loaded->size(), 2); // reconciling never changes the index
    }

    void changesOutsideAreRefused_data()
    {
        QTest::addColumn<bool>("withIndex");
        QTest::addColumn<QString>("change");
        QTest::newRow("index created") << false << u"create"_s;
        QTest::newRow("index re-spaced") << true << u"respace"_s;
        QTest::newRow("index swapped for a pipe") << true << u"fifo"_s;
        QTest::newRow("Files replaced by a link") << true << u"link"_s;
        QTest::newRow("Trash removed") << false << u"trash"_s;
    }

    // Each change is made after a successful load, so the worker's picture of the store is out of
    // date. All three operations must notice that before doing any work of their own.
    void changesOutsideAreRefused()
    {
        QFETCH(bool, withIndex);
        QFETCH(QString, change);
        Fixture f;
        if (withIndex)
            f.seed({noteItem(u"one"_s)});
        QVERIFY(f.worker.load().has_value());
        if (change == u"create") {
            writeFile(f.index(), encodePocketIndex({}));
        } else if (change == u"respace") {
            // Adds a space after each comma, leaving the same entries in different bytes. The
            // refusal shows that the bytes are compared, not the decoded items. The old contents
            // are read before writeFile truncates the file, as arguments are evaluated before the
            // call.
            writeFile(f.index(), contents(f.index()).replace(",", ", "));
        } else if (change == u"fifo") {
            QVERIFY(QFile::remove(f.index()));
            QCOMPARE(::mkfifo(QFile::encodeName(f.index()).constData(), 0600), 0);
        } else if (change == u"link") {
            // The link leads to the very same folder with the same contents, and is still refused
            // because Files has to be a real folder.
            QVERIFY(QDir().rename(f.files(), f.root + u"/Elsewhere"_s));
            QCOMPARE(::symlink("Elsewhere", QFile::encodeName(f.files()).constData()), 0);
        } else {
            QVERIFY(QDir().rmdir(f.trash()));
        }
        const auto failure = PocketFailure(PocketError::changedStorage);
        QCOMPARE(f.worker.addData("abc", PocketKind::file, u"t"_s, u"txt"_s).error(), failure);
        // Removing an unknown id or adding an empty list normally succeeds without effect, so an
        // error here can only come from the storage check.
        QCOMPARE(f.worker.remove(QUuid::createUuid()).error(), failure);
        QCOMPARE(f.worker.addFiles({}).error(), failure);
        QCOMPARE(f.writer->writes, 0);
    }

    void capacityEdges()
    {
        Fixture f;
        QList<PocketItem> items;
        for (int i = 0; i < 94; ++i)
            items.append(noteItem(u"n"_s));
        // The 94 notes take one byte each and the last copy is 94 bytes short, so the total is 94
        // + 4 * max + (max - 94) = 5 * max, where max is maxItemBytes. That fills the store to the
        // byte with 99 items, so the limit of 100 items does not interfere.
        for (int i = 0; i < 5; ++i)
            items.append(copyItem(i == 4 ? pocket::maxItemBytes - 94 : pocket::maxItemBytes));
        f.seed(items);
        for (int i = 94; i < 99; ++i)
            f.sparseCopy(f.files() + u'/' + *items[i].fileName, items[i].byteCount);
        QVERIFY(f.worker.load().has_value());
        QVERIFY(f.worker.checkCapacity(0).has_value());
        QCOMPARE(f.worker.checkCapacity(1).error(), PocketFailure(PocketError::totalTooLarge));
        QCOMPARE(f.worker.addData("1", PocketKind::file, u"t"_s, u"bin"_s).error(),
            PocketFailure(PocketError::totalTooLarge));
        // A stray file counts against the total until the next load deletes it.
        Fixture g;
        g.seed({});
        QVERIFY(g.worker.load().has_value());
        // Created after the load on purpose, since a load would delete a copy that the index does
        // not name. The index is empty here, so the refusal comes from what lies on disk.
        g.sparseCopy(g.files() + u'/' + storedName(QUuid::createUuid(), u"bin"_s), pocket::maxTotalBytes);
        QCOMPARE(g.worker.checkCapacity(1).error(), PocketFailure(PocketError::totalTooLarge));
    }

    void hundredItemsRefuseEveryAddition()
    {
        Fixture f;
        QList<PocketItem> items;
        for (int i = 0; i < 100; ++i)
            items.append(noteItem(u"n"_s));
        f.seed(items);
        QVERIFY(f.worker.load().has_value());
        // Even zero bytes are refused: the number of items is a limit of its own, independent of
        // size.
        QCOMPARE(f.worker.checkCapacity(0).error(), PocketFailure(PocketError::tooManyItems));
        QCOMPARE(
            f.worker.addData({}, PocketKind::file, u"t"_s, u"bin"_s).error(), PocketFailure(PocketError::tooManyItems));
    }

    void addDataStoresAPrivateCopyNamedByTheIndex()
    {
        Fixture f;
        QVERIFY(f.worker.load().has_value());
        QVERIFY(f.worker.addData("hello", PocketKind::file, u"Hello.TXT"_s, u"TXT"_s).has_value());
        QCOMPARE(f.worker.entries().size(), 1);
        const PocketItem item = f.worker.entries().first();
        // The extension is lowered from "TXT" to "txt" for the file name, while the title keeps
        // the capitals it was given.
        QCOMPARE(*item.fileName, storedName(item.id, u"txt"_s));
        QCOMPARE(item.byteCount, 5);
        QCOMPARE(item.title, u"Hello.TXT"_s);
        QCOMPARE(contents(f.files() + u'/' + *item.fileName), QByteArray("hello"));
        QCOMPARE(permissions(f.files() + u'/' + *item.fileName), mode_t(0600));
        QCOMPARE(decodePocketIndex(contents(f.index())).value(), f.worker.entries());
        // The exact listing also shows that replacing the index left no temporary file beside it.
        QCOMPARE(entriesOf(f.root), (QStringList {u"Files"_s, u"Trash"_s, u"index.json"_s}));

        // The index cannot be written: the copy goes again and nothing changes.
        const QByteArray indexBefore = contents(f.index());
        f.writer->failing = true;
        QCOMPARE(f.worker.addData("more", PocketKind::file, u"t"_s, u"bin"_s).error(), PocketFailure::platform(EIO));
        // The copy is written before the index, so a failed index write has to take the new file
        // away again. Otherwise Files would hold a copy that no entry names.
        QCOMPARE(entriesOf(f.files()), QStringList {*item.fileName});
        QCOMPARE(f.worker.entries().size(), 1);
        QCOMPARE(contents(f.index()), indexBefore);
        f.writer->failing = false;
        QCOMPARE(
            f.worker.addData(QByteArray(pocket::maxItemBytes + 1, 'x'), PocketKind::file, u"t"_s, u"bin"_s).error(),
            PocketFailure(PocketError::fileTooLarge));
    }

    void anIndexChangedDuringAChangeWins()
    {
        // Changed after the check at the start of the change, before the index is replaced: the
        // check just before the rename refuses, and the copy goes again.
        Fixture f;
        f.seed({noteItem(u"one"_s)});
        QVERIFY(f.worker.load().has_value());
        const QByteArray theirs = contents(f.index()).replace(",", ", ");
        // The lambda refers to the local `theirs`, which is enough because the writer calls it
        // only during the addData below.
        f.writer->meddle = [&](const QString &path) { writeFile(path, theirs); };
        QCOMPARE(f.worker.addData("abc", PocketKind::file, u"t"_s, u"txt"_s).error(),
            PocketFailure(PocketError::changedStorage));
        QCOMPARE(contents(f.index()), theirs);
        QVERIFY(entriesOf(f.files()).isEmpty());
        QCOMPARE(entriesOf(f.root), (QStringList {u"Files"_s, u"Trash"_s, u"index.json"_s}));
        QCOMPARE(f.worker.entries().size(), 1);
    }

    // Paths are handled one by one in the order given: a refused one adds a line to the failures
    // and the walk goes on. Of the six, a folder, a symbolic link, a file with two hard links and
    // a relative path are refused, so 2 are added.
    void addFilesWalksTheChosenList()
    {
        Fixture f;
        QVERIFY(f.worker.load().has_value());
        const QString jpegNamedPng = f.chosen(u"photo.png"_s, pngImage(8, 8));
        const QString document = f.chosen(u"Report.PDF"_s, "%PDF-1.4 not really");
        const QString folder = f.base + u"/chosen/folder"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString link = f.base + u"/chosen/link.txt"_s;
        QCOMPARE(::symlink(QFile::encodeName(document).constData(), QFile::encodeName(link).constData()), 0);
        const QString twice = f.chosen(u"twice.txt"_s, "two links");
        QCOMPARE(::link(QFile::encodeName(twice).constData(), QFile::encodeName(twice + u"2"_s).constData()), 0);
        const auto result = f.worker.addFiles({jpegNamedPng, document, folder, link, twice, u"relative.txt"_s});
        QVERIFY(result);
        QCOMPARE(result->added, 2);
        const QString refused = pocketErrorSentence(PocketError::invalidSelection);
        QCOMPARE(result->failureLines,
            (QStringList {u"folder: "_s + refused, u"link.txt: "_s + refused, u"twice.txt: "_s + refused,
                u"relative.txt: "_s + refused}));
        QCOMPARE(result->items.size(), 2);
        QCOMPARE(result->items[0].kind, PocketKind::image);
        // The kind and extension of an image come from its bytes, so JPEG data called "photo.png"
        // is stored as ".jpg", though its title keeps the chosen name.
        QVERIFY(result->items[0].fileName->endsWith(u".jpg"_s));
        QCOMPARE(result->items[0].title, u"photo.png"_s);
        QCOMPARE(result->items[1].kind, PocketKind::file);
        QVERIFY(result->items[1].fileName->endsWith(u".pdf"_s));
        QCOMPARE(f.worker.addFiles({}).value().added, 0);
    }

    void addFilesStopsAtTheLimits()
    {
        Fixture f;
        QVERIFY(f.worker.load().has_value());
        QStringList paths;
        for (int i = 0; i < 105; ++i)
            paths.append(f.chosen(u"f%1.txt"_s.arg(i), QByteArray::number(i)));
        const auto result = f.worker.addFiles(paths);
        QVERIFY(result);
        // 100 of the 105 files fit. The remaining 105 - 100 = 5 share a single line instead of
        // getting one each.
        QCOMPARE(result->added, 100);
        QCOMPARE(result->failureLines,
            QStringList {u"The remaining 5 files were not added: Pocket holds up to 100 items."_s});

        Fixture g;
        QList<PocketItem> items;
        for (int i = 0; i < 98; ++i)
            items.append(noteItem(u"n"_s));
        g.seed(items);
        QVERIFY(g.worker.load().has_value());
        // With 98 items stored, two of the three files fit. Just one is left over, so the message
        // names it and uses the ordinary sentence for a full Pocket instead of a count.
        const auto three
            = g.worker.addFiles({g.chosen(u"a.txt"_s, "a"), g.chosen(u"b.txt"_s, "b"), g.chosen(u"c.txt"_s, "c")});
        QCOMPARE(three->added, 2);
        QCOMPARE(three->failureLines,
            QStringList {u"c.txt: Pocket holds up to 100 items. Remove something before adding another."_s});
    }

    // Uses three states of a copy: "copy" is intact, "gone" has no file, and "changed" records 3
    // bytes but has 6 on disk. An absent file does not prevent removal, while a file of another
    // size does, and its entry stays.
    void removeStagesThroughTrash()
    {
        Fixture f;
        const PocketItem copy = copyItem(4);
        const PocketItem gone = copyItem(3);
        const PocketItem changed = copyItem(3);
        const PocketItem note = noteItem(u"note"_s);
        f.seed({copy, gone, changed, note});
        writeFile(f.files() + u'/' + *copy.fileName, "copy");
        writeFile(f.files() + u'/' + *changed.fileName, "longer");
        QVERIFY(f.worker.load().has_value());

        // The index cannot be written: the copy stays in Files and the entry in the list.
        f.writer->failing = true;
        QCOMPARE(f.worker.remove(copy.id).error(), PocketFailure::platform(EIO));
        QCOMPARE(contents(f.files() + u'/' + *copy.fileName), QByteArray("copy"));
        QVERIFY(entriesOf(f.trash()).isEmpty());
        QCOMPARE(f.worker.entries().size(), 4);
        f.writer->failing = false;

        QCOMPARE(f.worker.remove(changed.id).error(), PocketFailure(PocketError::missingCopy));
        QCOMPARE(f.worker.remove(copy.id).value().size(), 3);
        QVERIFY(!QFileInfo::exists(f.files() + u'/' + *copy.fileName));
        QVERIFY(entriesOf(f.trash()).isEmpty());
        QCOMPARE(f.worker.remove(gone.id).value(), (QList {changed, note}));
        // An unknown id is not an error: the list comes back as it was, still with two entries.
        QCOMPARE(f.worker.remove(QUuid::createUuid()).value().size(), 2);
        QCOMPARE(decodePocketIndex(contents(f.index())).value(), (QList {changed, note}));
    }

    void exportTable_data()
    {
        QTest::addColumn<QString>("destination"); // relative to the fixture's base; "@" is the root
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("error"); // -1: written
        const int written = -1;
        QTest::newRow("new file") << u"out/new.txt"_s << u"copy"_s << written;
        QTest::newRow("over an ordinary file") << u"out/existing.txt"_s << u"copy"_s << written;
        QTest::newRow("a note as UTF-8") << u"out/note.txt"_s << u"note"_s << written;
        QTest::newRow("a link") << u"out/link.txt"_s << u"link"_s << written;
        QTest::newRow("into Files") << u"@/Files/x.bin"_s << u"copy"_s << int(PocketError::exportIntoPocket);
        QTest::newRow("into Trash") << u"@/Trash/x.bin"_s << u"copy"_s << int(PocketError::exportIntoPocket);
        QTest::newRow("onto the root") << u"@"_s << u"copy"_s << int(PocketError::exportIntoPocket);
        QTest::newRow("through a link into Pocket")
            << u"into/x.bin"_s << u"copy"_s << int(PocketError::exportIntoPocket);
        // Here the last part of the path is itself a link, to a stored copy. Writing through it
        // would overwrite Pocket's own file.
        QTest::newRow("a link at the name into Pocket")
            << u"out/pointer"_s << u"copy"_s << int(PocketError::exportIntoPocket);
        // The link leads to a folder outside Pocket, so the reason is invalidSelection: a parent
        // reached through a link is refused wherever it points.
        QTest::newRow("parent through a link elsewhere")
            << u"elsewhere/x.bin"_s << u"copy"_s << int(PocketError::invalidSelection);
        QTest::newRow("over a folder") << u"out/folder"_s << u"copy"_s << int(PocketError::invalidSelection);
        QTest::newRow("parent missing") << u"missing/x.bin"_s << u"copy"_s << int(PocketError::invalidSelection);
        // The path leads to the existing "out" folder but contains "..", and only a path already
        // in its simplest form is accepted.
        QTest::newRow("not clean") << u"out/../out/x.bin"_s << u"copy"_s << int(PocketError::invalidSelection);
        QTest::newRow("copy missing") << u"out/x.bin"_s << u"lost"_s << int(PocketError::missingCopy);
        QTest::newRow("unknown item") << u"out/x.bin"_s << u"unknown"_s << int(PocketError::invalidSelection);
    }

    void exportTable()
    {
        QFETCH(QString, destination);
        QFETCH(QString, item);
        QFETCH(int, error);
        Fixture f;
        const PocketItem copy = copyItem(4, u"txt"_s);
        const PocketItem lost = copyItem(4);
        const PocketItem note = noteItem(u"caf\u00e9 \U0001F375"_s);
        const PocketItem link = linkItem(u"https://h.example/A"_s);
        f.seed({copy, lost, note, link});
        writeFile(f.files() + u'/' + *copy.fileName, "copy");
        QVERIFY(f.worker.load().has_value());
        const QString out = f.base + u"/out"_s;
        QVERIFY(QDir().mkpath(out + u"/folder"_s));
        writeFile(out + u"/existing.txt"_s, "old contents");
        QVERIFY(QDir().mkpath(f.base + u"/real"_s));
        QCOMPARE(::symlink("real", QFile::encodeName(f.base + u"/elsewhere"_s).constData()), 0);
        QCOMPARE(
            ::symlink(QFile::encodeName(f.files()).constData(), QFile::encodeName(f.base + u"/into"_s).constData()), 0);
        QCOMPARE(::symlink(QFile::encodeName(f.files() + u'/' + *copy.fileName).constData(),
                     QFile::encodeName(out + u"/pointer"_s).constData()),
            0);

        // A leading "@" is replaced by the Pocket root: "@/Files/x.bin" becomes the root plus
        // "/Files/x.bin", and "@" alone the root itself. Other destinations are taken from the
        // base.
        const QString path = destination.startsWith(u'@') ? QString(f.root + destination.mid(1))
                                                          : QString(f.base + u'/' + destination);
        const QHash<QString, QUuid> ids {{u"copy"_s, copy.id}, {u"lost"_s, lost.id}, {u"note"_s, note.id},
            {u"link"_s, link.id}, {u"unknown"_s, QUuid::createUuid()}};
        const QStringList storedBefore = entriesOf(f.files());
        const auto result = f.worker.exportItem(ids.value(item), path);
        // Checked before the branch on the error, so an export must leave Files as it was and no
        // temporary file in "out", whether it succeeds or not.
        QCOMPARE(entriesOf(f.files()), storedBefore);
        QVERIFY(entriesOf(out).filter(u".plenk-export-"_s).isEmpty());
        if (error >= 0) {
            QVERIFY(!result);
            QCOMPARE(result.error(), PocketFailure(PocketError(error)));
            // The existing file has to survive any refused export, including those aimed at
            // another name.
            QCOMPARE(contents(out + u"/existing.txt"_s), QByteArray("old contents"));
            return;
        }
        QVERIFY(result);
        const QByteArray expected = item == u"note"_s ? note.text->toUtf8()
            : item == u"link"_s                       ? QByteArray("https://h.example/A")
                                                      : QByteArray("copy");
        QCOMPARE(contents(path), expected);
        if (destination == u"out/new.txt") {
            // The mask can be read only by setting it, so it is changed and put back at once. An
            // exported file gets ordinary permissions, 0666 & ~022 = 0644 with the common mask,
            // unlike the 0600 of a stored copy.
            const mode_t mask = ::umask(022);
            ::umask(mask);
            QCOMPARE(permissions(path), mode_t(0666 & ~mask));
        }
    }

    void createFileExclusivelyNeverReplaces()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.base + u"/c"_s));
        const QString existing = f.base + u"/c/existing"_s;
        writeFile(existing, "theirs");
        const QString link = f.base + u"/c/link"_s;
        // The link's target does not exist. Following it would create "nowhere", so the check
        // further down shows that the link itself counts as an occupied name.
        QCOMPARE(::symlink("nowhere", QFile::encodeName(link).constData()), 0);
        QCOMPARE(createFileExclusively("mine", existing).error(), PocketFailure(PocketError::changedStorage));
        QCOMPARE(createFileExclusively("mine", link).error(), PocketFailure(PocketError::changedStorage));
        QCOMPARE(contents(existing), QByteArray("theirs"));
        QVERIFY(!QFileInfo::exists(f.base + u"/c/nowhere"_s));

        const QString empty = f.base + u"/c/empty"_s;
        const auto created = createFileExclusively({}, empty);
        QVERIFY(created);
        QCOMPARE(contents(empty), QByteArray());
        QCOMPARE(permissions(empty), mode_t(0600));

        // Someone replaced the file: the rollback leaves theirs alone. (The old file is moved
        // aside, not deleted, so that the new one cannot reuse its inode.)
        QVERIFY(QFile::rename(empty, empty + u".old"_s));
        writeFile(empty, "replacement");
        // The value returned on creation identifies the file that was made, not just its path,
        // which is how the rollback can tell the replacement apart.
        rollBackCreatedFile(*created);
        QCOMPARE(contents(empty), QByteArray("replacement"));
        const auto mine = createFileExclusively("x", f.base + u"/c/mine"_s);
        rollBackCreatedFile(*mine);
        QVERIFY(!QFileInfo::exists(f.base + u"/c/mine"_s));
    }

    // Needs no loaded worker: the path is worked out from the item, the root and the folder name,
    // and the file is looked at on each call. The item records 4 bytes, so "four" matches and
    // "five!", with 5, gives nullopt.
    void storedCopyPathWantsTheExactSize()
    {
        Fixture f;
        const PocketItem item = copyItem(4);
        f.seed({item});
        writeFile(f.files() + u'/' + *item.fileName, "four");
        QCOMPARE(storedCopyPath(item, f.root, u"Files"_s), std::optional(f.files() + u'/' + *item.fileName));
        writeFile(f.files() + u'/' + *item.fileName, "five!");
        QCOMPARE(storedCopyPath(item, f.root, u"Files"_s), std::nullopt);
    }
};

// The test class has Q_OBJECT in a .cpp file, so the output of moc has to be included at the end,
// after the class definition it refers to.
QTEST_MAIN(TestPocketWorker)
#include "tst_pocketworker.moc"
