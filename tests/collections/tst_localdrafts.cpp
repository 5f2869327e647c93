/*
 * Tests how LocalDrafts loads, commits and protects the drafts file, using real files in a
 * temporary folder and, in the last two tests, a storage held in memory. A store reads its storage
 * when it is built, the setters change the working drafts, and prepareToClose tries to write
 * whatever is unsaved. A write goes ahead only if the file still holds the bytes last read or
 * written, or already holds the new ones. After a refusal the tests check that the file is
 * untouched, the right message is set and no temporary file remains.
 */
#include "collections/LocalDrafts.h"

#include "collections/DraftFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace plenk;
using namespace draft_fixtures;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Where that
// difference matters the tests use describe.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check returns from this helper only. The test is marked as failed but its body runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// What is at a path, as lstat sees it, with the bytes of a regular file or a link's target.
QByteArray describe(const QString &path)
{
    struct stat st { };
    // Any failure counts as nothing, not just a missing file. In the link loop row both
    // descriptions therefore read "nothing".
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "nothing";
    // The link count is part of the description, so a regular file with a second hard link starts
    // with "32768:2:", and losing either link would show as a change.
    const QByteArray kind = QByteArray::number(st.st_mode & S_IFMT) + ':' + QByteArray::number(st.st_nlink) + ':';
    if (S_ISLNK(st.st_mode))
        return kind + QFile::encodeName(QFile::symLinkTarget(path));
    if (S_ISREG(st.st_mode))
        return kind + readAll(path);
    // Folders and fifos are described by kind and link count alone. Opening a fifo to read it
    // would block for want of a writer.
    return kind;
}

// Hidden and system entries are included so that a leftover is not missed. A folder that is
// missing or cannot be read gives an empty list.
QStringList temporaries(const QString &folder)
{
    return QDir(folder).entryList(
        {QString::fromLatin1(DraftFileStorage::temporaryPrefix) + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
}

const QString unavailable = draftErrorMessage(DraftError::unavailable);
const QString changedStorage = draftErrorMessage(DraftError::changedStorage);

} // namespace

class TstLocalDrafts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void noFileIsAvailableAndCreatesNothing();
    void damagedFileIsKept_data();
    void damagedFileIsKept();
    void commitWritesPrivateExactBytes();
    void outsideChangeIsKept_data();
    void outsideChangeIsKept();
    void fileAlreadyHoldingTheDraftsIsAccepted_data();
    void fileAlreadyHoldingTheDraftsIsAccepted();
    void folderAppearingLaterIsUnavailable();
    void sizeLimit();
    void refusals();
    void nothingToWriteReadsOnce();

private:
    // Builds a store that reads m_file at once, so files must be prepared before the call. A
    // second call stands for a restart of the program.
    std::unique_ptr<LocalDrafts> open()
    {
        return std::make_unique<LocalDrafts>(std::make_unique<DraftFileStorage>(m_file));
    }

    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_folder;
    QString m_file;
};

// Qt Test calls this before every test function and every data row, so no row sees the files of
// another.
void TstLocalDrafts::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder and
    // contents.
    m_temporary = std::make_unique<QTemporaryDir>();
    // The path is resolved first because the system's temporary folder may itself be reached
    // through a symbolic link. The Drafts folder is only named here, not created, since some tests
    // check who creates it.
    m_folder = QFileInfo(m_temporary->path()).canonicalFilePath() + u"/Drafts"_s;
    m_file = m_folder + u"/drafts.json"_s;
}

// A missing file is a normal start and not an error. Neither loading nor closing with nothing
// unsaved may create the folder.
void TstLocalDrafts::noFileIsAvailableAndCreatesNothing()
{
    const auto drafts = open();
    QVERIFY(drafts->isAvailable());
    QCOMPARE(drafts->errorMessage(), std::nullopt);
    QVERIFY(!drafts->hasUnsavedChanges());
    QVERIFY(drafts->prepareToClose());
    QVERIFY(!QFileInfo::exists(m_folder));
}

void TstLocalDrafts::damagedFileIsKept_data()
{
    QTest::addColumn<QString>("damage");
    // Each name serves both as the row's label and as the value that selects the branch in the
    // test.
    for (const char *damage : {"symbolic link", "second hard link", "folder", "fifo", "over 8 MiB", "bad JSON",
             "invalid envelope", "version 2", "folder in a link loop"})
        QTest::newRow(damage) << QString::fromLatin1(damage);
}

void TstLocalDrafts::damagedFileIsKept()
{
    QFETCH(QString, damage);
    QVERIFY(QDir().mkpath(m_folder));
    // The link rows use content that would load from a plain file, so what gets them refused is
    // the way the file is linked.
    const QByteArray valid = *encodeDraftEnvelope(envelope({textDraft()}));
    const QString elsewhere = m_temporary->path() + u"/elsewhere.json"_s;
    if (damage == u"symbolic link") {
        writeAll(elsewhere, valid);
        QVERIFY(QFile::link(elsewhere, m_file));
    } else if (damage == u"second hard link") {
        writeAll(m_file, valid);
        QCOMPARE(::link(QFile::encodeName(m_file).constData(), QFile::encodeName(elsewhere).constData()), 0);
    } else if (damage == u"folder") {
        QVERIFY(QDir().mkpath(m_file));
    } else if (damage == u"fifo") {
        // With no writer, a blocking open of a fifo would never return, so this row also shows
        // that loading does not hang.
        QCOMPARE(::mkfifo(QFile::encodeName(m_file).constData(), 0600), 0);
    } else if (damage == u"over 8 MiB") {
        // White space after the value is legal JSON, so the padding makes the file one byte too
        // large without damaging its content.
        writeAll(m_file, valid + QByteArray(drafts::maxFileBytes + 1 - valid.size(), ' '));
    } else if (damage == u"folder in a link loop") {
        // The file cannot be examined (ELOOP): that is no sign of its absence.
        QVERIFY(QDir().rmdir(m_folder));
        // The real folder is removed first because the link, which points to itself, takes its
        // name.
        QVERIFY(QFile::link(m_folder, m_folder));
    } else if (damage == u"bad JSON") {
        writeAll(m_file, valid.chopped(1));
    } else if (damage == u"invalid envelope") {
        // The encoder does not check validity, so it can produce a well-formed file whose only
        // text is blank.
        writeAll(m_file, *encodeDraftEnvelope(envelope({textDraft(u"  "_s)})));
    } else {
        writeAll(m_file, QByteArray(valid).replace("\"version\":1", "\"version\":2"));
    }
    // Taken before the store is opened, so a change made by loading would be caught as well as one
    // made by the refused write.
    const QByteArray before = describe(m_file);

    const auto drafts = open();
    QVERIFY(!drafts->isAvailable());
    QCOMPARE(drafts->errorMessage(), unavailable);
    QVERIFY(drafts->pocketDrafts().isEmpty());
    // Nothing unsaved: leaving goes ahead.
    QVERIFY(drafts->prepareToClose());
    // Now there is something unsaved, so closing has to be refused: the store may not write over a
    // file it could not load.
    drafts->setPocketDrafts({textDraft(u"New"_s)});
    QVERIFY(!drafts->prepareToClose());
    QCOMPARE(drafts->errorMessage(), unavailable);
    QCOMPARE(describe(m_file), before);
    QCOMPARE(temporaries(m_folder), QStringList());
}

void TstLocalDrafts::commitWritesPrivateExactBytes()
{
    const auto drafts = open();
    QSignalSpy unsaved(drafts.get(), &LocalDrafts::hasUnsavedChangesChanged);
    QSignalSpy durable(drafts.get(), &LocalDrafts::durableChanged);
    const DraftEnvelope content = envelope({textDraft(u"Keep me"_s, 7)}, {editDraft(1)});
    drafts->setPocketDrafts(content.pocket);
    drafts->setDeskDrafts(content.desks);
    // Two setters ran but the signal came once, because it reports the flag turning true and the
    // second call left it true.
    QCOMPARE(unsaved.size(), 1);
    QVERIFY(drafts->hasUnsavedChanges());

    QVERIFY(drafts->prepareToClose());
    QCOMPARE(drafts->errorMessage(), std::nullopt);
    QCOMPARE(readAll(m_file), *encodeDraftEnvelope(content));
    QCOMPARE(drafts->storedBytes(), encodeDraftEnvelope(content));
    QCOMPARE(drafts->durable(), content);
    QCOMPARE(durable.size(), 1);
    // The second signal is the flag going back to false after the commit.
    QCOMPARE(unsaved.size(), 2);
    QVERIFY(!drafts->hasUnsavedChanges());
    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &st), 0);
    // The mask keeps all permission bits. The file must be readable and writable by its owner
    // alone, and the folder below open to its owner alone.
    QCOMPARE(st.st_mode & 07777, 0600u);
    QCOMPARE(::stat(QFile::encodeName(m_folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0700u);
    QCOMPARE(temporaries(m_folder), QStringList());
    // Nothing unsaved any more: the second close asks nothing of the disk.
    QVERIFY(QFile::remove(m_file));
    // Had the store looked at the disk, the missing file would have been refused as a change from
    // outside, as in the "deleted" row of outsideChangeIsKept.
    QVERIFY(drafts->prepareToClose());

    writeAll(m_file, *encodeDraftEnvelope(content));
    const auto again = open();
    QVERIFY(again->isAvailable());
    QCOMPARE(again->pocketDrafts(), content.pocket);
    QCOMPARE(again->deskDrafts(), content.desks);
    // Revisions are looked up by draft id, with pocket and desk drafts in the same map.
    QCOMPARE(again->revisions().value(textDraft().id), 7);
    QCOMPARE(again->revisions().value(editDraft(1).id), 1);
}

// fileAtLoad sets what the store expects to find later: the bytes it read, or no file at all. In
// the "created" row a file appearing is itself the change.
void TstLocalDrafts::outsideChangeIsKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fileAtLoad");
    QTest::newRow("edited") << u"edited"_s << true;
    QTest::newRow("deleted") << u"deleted"_s << true;
    QTest::newRow("created") << u"created"_s << false;
    QTest::newRow("edited just before the rename") << u"edited late"_s << true;
}

void TstLocalDrafts::outsideChangeIsKept()
{
    QFETCH(QString, change);
    QFETCH(bool, fileAtLoad);
    if (fileAtLoad) {
        QVERIFY(QDir().mkpath(m_folder));
        writeAll(m_file, *encodeDraftEnvelope(envelope({textDraft()})));
    }
    const auto drafts = open();
    QVERIFY(drafts->isAvailable());
    // The other content is a valid envelope, so it is refused for being different and not for
    // being damaged.
    const QByteArray theirs = *encodeDraftEnvelope(envelope({linkDraft()}));
    if (change == u"edited late") {
        // The hook runs during prepareToClose, so the file still matches when the write begins and
        // changes only afterwards. If the hook were not called, the later comparison with theirs
        // would fail. The cast holds because open always builds a DraftFileStorage.
        static_cast<DraftFileStorage &>(drafts->storage()).beforeLastCheck = [&] { writeAll(m_file, theirs); };
    } else if (change == u"deleted") {
        QVERIFY(QFile::remove(m_file));
    } else {
        // In the "created" row loading made no folder, so it has to be made here. For an existing
        // folder the call changes nothing.
        QVERIFY(QDir().mkpath(m_folder));
        writeAll(m_file, theirs);
    }

    drafts->setPocketDrafts({textDraft(u"Mine"_s, 2)});
    QVERIFY(!drafts->prepareToClose());
    QCOMPARE(drafts->errorMessage(), changedStorage);
    if (change == u"deleted")
        QCOMPARE(describe(m_file), QByteArray("nothing"));
    else
        QCOMPARE(readAll(m_file), theirs);
    QCOMPARE(temporaries(m_folder), QStringList());
    // The refused draft stays in the store as unsaved, so the user's text is not lost with the
    // failed write.
    QVERIFY(drafts->hasUnsavedChanges());
}

void TstLocalDrafts::fileAlreadyHoldingTheDraftsIsAccepted_data()
{
    QTest::addColumn<bool>("fileAtLoad");
    QTest::newRow("replaced") << true;
    QTest::newRow("created") << false;
}

// Someone else wrote exactly these drafts meanwhile: nothing of theirs is lost by keeping them.
void TstLocalDrafts::fileAlreadyHoldingTheDraftsIsAccepted()
{
    QFETCH(bool, fileAtLoad);
    QVERIFY(QDir().mkpath(m_folder));
    if (fileAtLoad)
        writeAll(m_file, *encodeDraftEnvelope(envelope({textDraft()})));
    const auto drafts = open();
    const DraftEnvelope mine = envelope({textDraft(u"Mine"_s, 2)});
    // Written after loading, so the store still expects the old bytes or no file. Only the match
    // with what it is about to write lets the commit pass.
    writeAll(m_file, *encodeDraftEnvelope(mine));

    drafts->setPocketDrafts(mine.pocket);
    QVERIFY(drafts->prepareToClose());
    QCOMPARE(drafts->errorMessage(), std::nullopt);
    QCOMPARE(readAll(m_file), *encodeDraftEnvelope(mine));
    // The store takes over the bytes it found as its own last known content, which later commits
    // are compared against.
    QCOMPARE(drafts->storedBytes(), encodeDraftEnvelope(mine));
    QVERIFY(!drafts->hasUnsavedChanges());
    QCOMPARE(temporaries(m_folder), QStringList());

    // The storage alone, told to expect something else: the same bytes pass, others do not.
    DraftFileStorage storage(m_file);
    QVERIFY(storage.write(*encodeDraftEnvelope(mine), QByteArray("stale")).has_value());
    // Here the file matches neither the expected bytes nor the new ones, so it is left alone.
    QCOMPARE(storage.write("other", QByteArray("stale")).error(), DraftError::changedStorage);
    QCOMPARE(readAll(m_file), *encodeDraftEnvelope(mine));
    QCOMPARE(temporaries(m_folder), QStringList());
}

void TstLocalDrafts::folderAppearingLaterIsUnavailable()
{
    const auto drafts = open();
    drafts->setPocketDrafts({textDraft()});
    QVERIFY(drafts->prepareToClose());
    QVERIFY(QFile::remove(m_file));
    // Makes a folder at the path of the file itself. It cannot be read as drafts, so the error is
    // the one for unavailable storage and not the one for changed content.
    QVERIFY(QDir().mkpath(m_file));

    drafts->setPocketDrafts({textDraft(u"Changed"_s)});
    QVERIFY(!drafts->prepareToClose());
    QCOMPARE(drafts->errorMessage(), unavailable);
    QVERIFY(QFileInfo(m_file).isDir());
    QVERIFY(QDir(m_file).isEmpty());

    // Once the way is clear again the file is the one last written only if it is put back.
    QVERIFY(QDir().rmdir(m_file));
    // storedBytes still holds the first commit, since the failed one did not alter it. With those
    // bytes back in place the pending "Changed" draft can be written.
    writeAll(m_file, *drafts->storedBytes());
    QVERIFY(drafts->prepareToClose());
    QCOMPARE(drafts->errorMessage(), std::nullopt);
}

void TstLocalDrafts::sizeLimit()
{
    const auto drafts = open();
    const DraftEnvelope fits = envelopeOfSize(drafts::maxFileBytes);
    drafts->setDeskDrafts(fits.desks);
    QVERIFY(drafts->prepareToClose());
    QCOMPARE(QFileInfo(m_file).size(), drafts::maxFileBytes);

    const DraftEnvelope over = envelopeOfSize(drafts::maxFileBytes + 1);
    drafts->setDeskDrafts(over.desks);
    QVERIFY(!drafts->prepareToClose());
    QCOMPARE(drafts->errorMessage(), draftErrorMessage(DraftError::tooLarge));
    // The refused commit leaves the previous file, exactly at the limit, as it was.
    QCOMPARE(readAll(m_file), *encodeDraftEnvelope(fits));

    // Not a number has no JSON form: refused before anything is written.
    DeskDraft undated = editDraft(1);
    undated.createdAt = std::numeric_limits<double>::quiet_NaN();
    drafts->setDeskDrafts({undated});
    QVERIFY(!drafts->prepareToClose());
    // Drafts that cannot be encoded get the same error as drafts that are too large.
    QCOMPARE(drafts->errorMessage(), draftErrorMessage(DraftError::tooLarge));
}

void TstLocalDrafts::refusals()
{
    auto owned = std::make_unique<MemoryDraftStorage>();
    // Moving the unique_ptr hands over ownership but does not move the object, so this reference
    // stays good for as long as drafts lives.
    MemoryDraftStorage &storage = *owned;
    LocalDrafts drafts(std::move(owned));
    QSignalSpy message(&drafts, &LocalDrafts::errorMessageChanged);

    // A rejected draft blocks leaving without a message of its own.
    drafts.setRejected({uuid(9)});
    QVERIFY(drafts.hasUnsavedChanges());
    QVERIFY(!drafts.prepareToClose());
    QCOMPARE(drafts.errorMessage(), std::nullopt);
    // The one read is from loading: a rejected draft stops the close before the storage is asked
    // anything.
    QCOMPARE(storage.reads, 1);
    drafts.setRejected({});

    drafts.setPocketDrafts({textDraft()});
    storage.writeFailure = DraftError::storageFailure;
    QVERIFY(!drafts.prepareToClose());
    QCOMPARE(drafts.errorMessage(), draftErrorMessage(DraftError::storageFailure));
    // After a failed write both the stored bytes and the durable envelope stay as they were, so a
    // retry starts from the same expectation.
    QCOMPARE(drafts.storedBytes(), std::nullopt);
    QCOMPARE(drafts.durable(), envelope());
    QCOMPARE(message.size(), 1);

    storage.writeFailure.reset();
    // The drafts were not set again: the failed attempt left them unsaved, and closing once more
    // is enough to write them.
    QVERIFY(drafts.prepareToClose());
    QCOMPARE(drafts.errorMessage(), std::nullopt);
    // One signal for the message appearing and one for it being cleared.
    QCOMPARE(message.size(), 2);
    QCOMPARE(storage.bytes, encodeDraftEnvelope(envelope({textDraft()})));
}

void TstLocalDrafts::nothingToWriteReadsOnce()
{
    auto owned = std::make_unique<MemoryDraftStorage>();
    MemoryDraftStorage &storage = *owned;
    storage.bytes = encodeDraftEnvelope(envelope({textDraft()}));
    LocalDrafts drafts(std::move(owned));
    QCOMPARE(drafts.pocketDrafts(), QList<PocketDraft> {textDraft()});
    QVERIFY(drafts.commit(drafts.durable()));
    // One read when loading and one in commit, which looks at the storage even when the content is
    // unchanged but then writes nothing.
    QCOMPARE(storage.reads, 2);
    QCOMPARE(storage.writes, 0);
}

QTEST_GUILESS_MAIN(TstLocalDrafts)
#include "tst_localdrafts.moc"
