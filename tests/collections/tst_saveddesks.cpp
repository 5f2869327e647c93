/*
 * Runs the saved desks store against a defaults database on disk, with a fresh temporary folder
 * for each test and data row. A test usually puts a raw value under the saved key, builds a store,
 * and then looks at either the desks it took or the recovery state it reports. Building another
 * store on the same defaults stands for a restart, because construction already loads. The write
 * tests also hook into the storage just before it reads its recovery copy back, which lets them
 * check the order of copy and replacement, or spoil the copy.
 */
#include "collections/SavedDesks.h"
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;
using Issue = SavedDesksRecovery::Issue;

namespace {

// The first key holds the desks themselves, the second only the bare file name of the last
// recovery copy, which is looked up inside the recovery folder.
const QString savedKey = UserDefaultsSavedDesksStorage::savedKey;
const QString copyKey = UserDefaultsSavedDesksStorage::recoveryCopyKey;

// Gives a desk the store accepts, with one link whose location ends in the desk's name. Different
// names therefore give different locations, which matters because a desk with the same location
// twice is refused.
SavedDesk makeDesk(const QString &name, QUuid id = QUuid::createUuid())
{
    DeskResource link {QUuid::createUuid(), u"Site"_s, DeskResourceKind::link, u"https://example.com/"_s + name,
        std::nullopt, std::nullopt};
    return {id, name, std::nullopt, u"note"_s, {link}, std::nullopt};
}

QCborMap deskObject(const QString &name, QUuid id = QUuid::createUuid())
{
    return makeDesk(name, id).toJsonObject();
}

// The version is a QCborValue rather than an int so that a row can store a version of the wrong
// type, such as the text "1".
QByteArray storedValue(const QCborArray &desks, const QCborValue &version = 1)
{
    QCborMap root;
    root.insert(u"version"_s, version);
    root.insert(u"desks"_s, desks);
    return platform::toJson(root);
}

// A file that can't be opened reads as empty. The bytes expected by the caller are never empty, so
// a missing copy still fails the comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstSavedDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void load_data();
    void load();
    void loadWhileBusyChangesNothing();
    void recoveryCopyURL_data();
    void recoveryCopyURL();
    void saveAndReload();
    void refusals();
    void recoveryCopyBeforeWrite_data();
    void recoveryCopyBeforeWrite();
    void failedReadBackKeepsTheOldValue();
    void makeResource();

private:
    // The optional out-parameter receives a borrowed pointer to the storage, valid only as long as
    // the returned store lives, since the store owns it.
    std::unique_ptr<SavedDesks> makeStore(UserDefaultsSavedDesksStorage **storage = nullptr);

    std::unique_ptr<platform::UserDefaults> m_defaults;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstSavedDesks::init()
{
    // On disk: an in-memory store reports every write as not durable.
    m_defaults.reset();
    // Assigning the new folder deletes the previous one with its contents, so the database inside
    // it has to be closed first.
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = platform::UserDefaults::open(m_dir->path() + u"/defaults.sqlite3"_s);
}

std::unique_ptr<SavedDesks> TstSavedDesks::makeStore(UserDefaultsSavedDesksStorage **storage)
{
    auto owned = std::make_unique<UserDefaultsSavedDesksStorage>(*m_defaults, m_dir->path() + u"/SavedDesksRecovery"_s);
    // The pointer has to be taken before the move below, which leaves the local owner null.
    if (storage)
        *storage = owned.get();
    // The callback returns a fixed number, so nothing the store derives from it can differ between
    // runs.
    return std::make_unique<SavedDesks>(
        *m_defaults, [] { return 1000.0; }, std::move(owned));
}

void TstSavedDesks::load_data()
{
    QTest::addColumn<QCborValue>("value"); // undefined: nothing stored
    QTest::addColumn<int>("issue"); // -1: no recovery
    QTest::addColumn<QStringList>("names"); // desks taken, or recoverable desks
    QTest::addColumn<int>("rejected"); // -1: no count
    QTest::addColumn<int>("version");

    const int none = -1;
    const QUuid shared = QUuid::createUuid();
    // The same id again, but in lower-case text. The row that uses it expects both records to be
    // rejected, so ids have to be compared by value and not by spelling.
    QCborMap sharedLower = deskObject(u"Two"_s, shared);
    sharedLower.insert(u"id"_s, platform::uuidText(shared).toLower());

    const QByteArray empty = storedValue({});
    // JSON allows white space after the root value, so padding with spaces brings a valid document
    // to exactly the byte limit. One more space then changes nothing but the size.
    QByteArray exact = empty;
    exact.append(QByteArray(savedDesksByteLimit - empty.size(), ' '));

    // One desk more than the store takes: D0 to D11 are expected back in order, and D12 is the
    // single rejected record.
    QCborArray thirteen;
    QStringList twelveNames;
    for (int i = 0; i < 13; ++i) {
        thirteen.append(deskObject(u"D%1"_s.arg(i)));
        if (i < 12)
            twelveNames << u"D%1"_s.arg(i);
    }
    // The link from makeDesk plus twelve more makes thirteen resources. Their locations all
    // differ, so it is the number that gets the record rejected and not a repeat.
    SavedDesk crowded = makeDesk(u"Crowded"_s);
    for (int i = 0; i < 12; ++i)
        crowded.resources.append(makeDesk(u"x%1"_s.arg(i)).resources.first());
    SavedDesk badLink = makeDesk(u"BadLink"_s);
    // Scheme and host are not in lower case, which is enough to reject the record even though the
    // same address in lower case would pass.
    badLink.resources.first().location = u"HTTPS://Example.com/"_s;

    QTest::newRow("nothing stored") << QCborValue() << none << QStringList() << none << 0;
    // The text would be a valid document, but it is stored as a string and not as bytes. The type
    // decides before the content is looked at.
    QTest::newRow("text value") << QCborValue(u"{\"version\":1,\"desks\":[]}"_s) << int(Issue::unavailable)
                                << QStringList() << none << 0;
    QTest::newRow("number value") << QCborValue(7) << int(Issue::unavailable) << QStringList() << none << 0;
    QTest::newRow("no desks") << QCborValue(empty) << none << QStringList() << none << 0;
    QTest::newRow("16,777,216 bytes") << QCborValue(exact) << none << QStringList() << none << 0;
    QTest::newRow("one byte more") << QCborValue(exact + ' ') << int(Issue::oversized) << QStringList() << none << 0;
    QTest::newRow("not JSON") << QCborValue(QByteArray("{\"version\":1,")) << int(Issue::unreadable) << QStringList()
                              << none << 0;
    QTest::newRow("an array") << QCborValue(QByteArray("[1]")) << int(Issue::unreadable) << QStringList() << none << 0;
    QTest::newRow("no version") << QCborValue(QByteArray("{\"desks\":[]}")) << int(Issue::unreadable) << QStringList()
                                << none << 0;
    QTest::newRow("text version") << QCborValue(storedValue({}, u"1"_s)) << int(Issue::unreadable) << QStringList()
                                  << none << 0;
    // Here the stored version is reported back; the other rows that end in recovery expect 0.
    QTest::newRow("version 2") << QCborValue(storedValue({}, 2)) << int(Issue::unsupportedVersion) << QStringList()
                               << none << 2;
    QTest::newRow("version only") << QCborValue(QByteArray("{\"version\":1}")) << int(Issue::unreadable)
                                  << QStringList() << none << 0;
    QTest::newRow("desks not an array") << QCborValue(QByteArray("{\"version\":1,\"desks\":{}}"))
                                        << int(Issue::unreadable) << QStringList() << none << 0;
    QTest::newRow("all taken") << QCborValue(storedValue({deskObject(u"A"_s), deskObject(u"B"_s)})) << none
                               << QStringList {u"A"_s, u"B"_s} << none << 0;
    // Neither of two records with the same id wins: both count as rejected, and only the unrelated
    // desk can be recovered.
    QTest::newRow("shared id in either case")
        << QCborValue(storedValue({deskObject(u"One"_s, shared), sharedLower, deskObject(u"Three"_s)}))
        << int(Issue::partial) << QStringList {u"Three"_s} << 2 << 0;
    QTest::newRow("number and text records") << QCborValue(storedValue({1, u"desk"_s, deskObject(u"A"_s)}))
                                             << int(Issue::partial) << QStringList {u"A"_s} << 2 << 0;
    QTest::newRow("thirteen desks") << QCborValue(storedValue(thirteen)) << int(Issue::partial) << twelveNames << 1
                                    << 0;
    SavedDesk longName = makeDesk(QString(81, u'n'));
    QTest::newRow("invalid records") << QCborValue(
        storedValue({crowded.toJsonObject(), deskObject(u"Kept"_s), badLink.toJsonObject(), longName.toJsonObject()}))
                                     << int(Issue::partial) << QStringList {u"Kept"_s} << 3 << 0;
}

void TstSavedDesks::load()
{
    QFETCH(QCborValue, value);
    QFETCH(int, issue);
    QFETCH(QStringList, names);
    QFETCH(int, rejected);
    QFETCH(int, version);

    // An undefined value stands for an absent key, so nothing is written for that row.
    if (!value.isUndefined())
        m_defaults->setValue(savedKey, value);
    const auto store = makeStore();

    QStringList taken;
    // In recovery the readable desks are offered separately, so the names have to come from there;
    // otherwise they come from the store's own list.
    const QList<SavedDesk> &desks = store->recovery() ? store->recovery()->recoverableDesks : store->desks();
    for (const SavedDesk &desk : desks)
        taken << desk.name;
    QCOMPARE(taken, names);
    if (issue < 0) {
        QVERIFY(!store->recovery());
    } else {
        QVERIFY(store->recovery());
        // Even when some records were readable, they must not show up as the store's desks, or a
        // partial list would pass for the whole one.
        QVERIFY(store->desks().isEmpty());
        QCOMPARE(int(store->recovery()->issue), issue);
        QCOMPARE(store->recovery()->storedVersion, version);
        // The fallback of -1 tells "no count" apart from a count of zero.
        QCOMPARE(store->recovery()->rejectedRecordCount.value_or(-1), rejected);
        QVERIFY(savedDesksRecoveryMessage(*store->recovery()).endsWith(u"left untouched."_s));
    }
    // The raw bytes stay available for whatever was stored as bytes, including oversized and
    // unreadable values, but not for text or numbers.
    QCOMPARE(store->storedBytes().has_value(), value.isByteArray());
    // Loading never writes.
    QCOMPARE(m_defaults->value(savedKey), value);
    QVERIFY(!m_defaults->contains(copyKey));
}

void TstSavedDesks::loadWhileBusyChangesNothing()
{
    const auto store = makeStore();
    // Stored after the store was built, so the desk can only appear through a later load().
    m_defaults->setValue(savedKey, storedValue({deskObject(u"A"_s)}));
    store->setBusy(true);
    store->load();
    // The call made while busy is dropped and not queued, hence the second load() after the flag
    // is cleared.
    QVERIFY(store->desks().isEmpty());
    store->setBusy(false);
    store->load();
    QCOMPARE(store->desks().size(), 1);
}

void TstSavedDesks::recoveryCopyURL_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("regular file") << u"SavedDesks-a.plenk-desks-backup"_s << true;
    // With the ".." resolved, this is the same file as in the first row, so a plain path join
    // could end up at an existing copy. The name is refused for its slash.
    QTest::newRow("slash") << u"SavedDesks-x/../SavedDesks-a.plenk-desks-backup"_s << false;
    QTest::newRow("backslash") << u"SavedDesks-\\a.plenk-desks-backup"_s << false;
    QTest::newRow("other prefix") << u"Desks-a.plenk-desks-backup"_s << false;
    QTest::newRow("other suffix") << u"SavedDesks-a.plenk-desks-backup.txt"_s << false;
    // The link leads to the valid copy from the first row, so the row fails if links are followed.
    QTest::newRow("symbolic link") << u"SavedDesks-link.plenk-desks-backup"_s << false;
    QTest::newRow("folder") << u"SavedDesks-folder.plenk-desks-backup"_s << false;
    QTest::newRow("missing") << u"SavedDesks-none.plenk-desks-backup"_s << false;
}

void TstSavedDesks::recoveryCopyURL()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const QString folder = m_dir->path() + u"/SavedDesksRecovery"_s;
    // Creates the recovery folder on the way, which the file opened next needs.
    QDir().mkpath(folder + u"/SavedDesks-folder.plenk-desks-backup"_s);
    QFile file(folder + u"/SavedDesks-a.plenk-desks-backup"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(file.fileName(), folder + u"/SavedDesks-link.plenk-desks-backup"_s));
    m_defaults->setValue(copyKey, name);
    const auto store = makeStore();
    QCOMPARE(store->recoveryBackupURL().has_value(), found);
    if (found)
        QCOMPARE(*store->recoveryBackupURL(), file.fileName());
}

// Follows desks through saving, renaming and deleting, each time checking what a newly built store
// reads back.
void TstSavedDesks::saveAndReload()
{
    auto store = makeStore();
    SavedDesk first = makeDesk(u"First"_s);
    first.lastOpenedAt = 12.5;
    // Three saves must give three signals, the replacement included.
    QSignalSpy changed(store.get(), &SavedDesks::desksChanged);
    QVERIFY(store->saveDesk(first));
    QVERIFY(store->saveDesk(makeDesk(u"Second"_s)));
    first.name = u"Renamed"_s;
    QVERIFY(store->saveDesk(first)); // replaces by id
    QCOMPARE(changed.count(), 3);
    QCOMPARE(store->desks().size(), 2);
    QVERIFY(!store->isBusy());

    // A copy of the list, because the store it comes from is destroyed by the next assignment.
    const QList<SavedDesk> saved = store->desks();
    store = makeStore();
    QCOMPARE(store->desks(), saved);
    // The renamed desk is still first, so replacing keeps its position and does not move it to the
    // end.
    QCOMPARE(store->desks().first().name, u"Renamed"_s);
    QVERIFY(store->deleteDesk(first.id));
    store = makeStore();
    QCOMPARE(store->desks().size(), 1);
    QCOMPARE(store->desks().first().name, u"Second"_s);
}

// Each refusal must return false and leave its own message; a later successful save clears it.
void TstSavedDesks::refusals()
{
    const auto store = makeStore();
    store->setBusy(true);
    QVERIFY(!store->saveDesk(makeDesk(u"A"_s)));
    QCOMPARE(store->errorMessage(), deskResourceErrorMessage(DeskResourceError::busy));
    QVERIFY(!store->deleteDesk(QUuid::createUuid()));
    store->setBusy(false);
    QVERIFY(!m_defaults->contains(savedKey));

    SavedDesk repeated = makeDesk(u"Repeated"_s);
    repeated.resources.append(repeated.resources.first());
    // A new id leaves the location as the only thing repeated, which shows that duplicates are
    // found by content.
    repeated.resources.last().id = QUuid::createUuid();
    QVERIFY(!store->saveDesk(repeated));
    QCOMPARE(store->errorMessage(), deskResourceErrorMessage(DeskResourceError::duplicateResource));

    QVERIFY(!store->saveDesk(makeDesk(QString(81, u'n'))));
    QCOMPARE(store->errorMessage(), deskResourceErrorMessage(DeskResourceError::invalidDesk));

    for (int i = 0; i < 12; ++i)
        QVERIFY(store->saveDesk(makeDesk(u"D%1"_s.arg(i))));
    QVERIFY(store->errorMessage().isEmpty());
    QVERIFY(!store->saveDesk(makeDesk(u"Thirteenth"_s)));
    QCOMPARE(store->errorMessage(), deskResourceErrorMessage(DeskResourceError::full));
    // Replacing one of the twelve is not adding.
    SavedDesk again = store->desks().first();
    again.note = u"changed"_s;
    QVERIFY(store->saveDesk(again));
}

void TstSavedDesks::recoveryCopyBeforeWrite_data()
{
    QTest::addColumn<QCborValue>("old");
    // Stored bytes are expected in the copy unchanged. Other types need a conversion: text becomes
    // UTF-8 and a dictionary becomes compact JSON.
    QTest::addColumn<QByteArray>("copied");
    const QByteArray partial = storedValue({1, deskObject(u"A"_s)});
    // One byte over the loading limit, which must not stop the value from being copied whole.
    const QByteArray oversized = QByteArray(savedDesksByteLimit + 1, ' ');
    QTest::newRow("unreadable") << QCborValue(QByteArray("garbage")) << QByteArray("garbage");
    QTest::newRow("unsupported version") << QCborValue(storedValue({}, 2)) << storedValue({}, 2);
    QTest::newRow("partial") << QCborValue(partial) << partial;
    QTest::newRow("oversized") << QCborValue(oversized) << oversized;
    // The accented letter takes two bytes in UTF-8, so a Latin-1 conversion would be noticed.
    QTest::newRow("text") << QCborValue(u"désks"_s) << u"désks"_s.toUtf8();
    QCborMap map;
    map.insert(u"a"_s, 1);
    QTest::newRow("dictionary") << QCborValue(map) << QByteArray("{\"a\":1}");
}

void TstSavedDesks::recoveryCopyBeforeWrite()
{
    QFETCH(QCborValue, old);
    QFETCH(QByteArray, copied);
    m_defaults->setValue(savedKey, old);
    UserDefaultsSavedDesksStorage *storage = nullptr;
    const auto store = makeStore(&storage);
    QVERIFY(store->recovery());
    // The copy is in place before the new value replaces the old one.
    bool oldStillStored = false;
    // Runs during the save, after the copy is written and before it is checked. If the new value
    // were stored first, the comparison would give false.
    storage->beforeReadBack = [&](const QString &) { oldStillStored = m_defaults->value(savedKey) == old; };

    const SavedDesk desk = makeDesk(u"New"_s);
    QVERIFY(store->saveDesk(desk));
    QVERIFY(oldStillStored);
    QVERIFY(!store->recovery());
    const auto name = m_defaults->stringValue(copyKey);
    QVERIFY(name && name->startsWith(u"SavedDesks-"_s) && name->endsWith(u".plenk-desks-backup"_s));
    const QString path = storage->backupDirectory() + u'/' + *name;
    QCOMPARE(readAll(path), copied);
    // Only the owner may read or write the copy. Qt reports the owner's rights a second time as
    // those of the current user, hence four flags for mode 0600.
    QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(store->recoveryBackupURL(), std::optional(path));
    // Only the new desk is stored. In the partial row the recoverable desk "A" is not merged in;
    // it lives on in the copy alone.
    QCOMPARE(m_defaults->dataValue(savedKey), std::optional(SavedDesks::encodeStoredValue({desk})));
    // With no recovery left, the next write makes no further copy.
    QVERIFY(store->saveDesk(makeDesk(u"Other"_s)));
    // Hidden files are counted too, so a temporary file left behind would also fail this.
    QCOMPARE(QDir(storage->backupDirectory()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TstSavedDesks::failedReadBackKeepsTheOldValue()
{
    m_defaults->setValue(savedKey, QByteArray("garbage"));
    UserDefaultsSavedDesksStorage *storage = nullptr;
    const auto store = makeStore(&storage);
    // Appending one byte turns "garbage" into "garbage!", so what is read back no longer matches
    // what was written and the save has to stop.
    storage->beforeReadBack = [](const QString &path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write("!");
    };
    QVERIFY(!store->saveDesk(makeDesk(u"New"_s)));
    QVERIFY(!store->errorMessage().isEmpty());
    QCOMPARE(m_defaults->value(savedKey), QCborValue(QByteArray("garbage")));
    // The name of a copy that failed its check must not be recorded, or it would later be offered
    // as a recovery copy.
    QVERIFY(!m_defaults->contains(copyKey));
    // Recovery stays on, so another save has to make a copy first again, and the busy flag must be
    // released for that save to be possible.
    QVERIFY(store->recovery());
    QVERIFY(!store->isBusy());
}

void TstSavedDesks::makeResource()
{
    const auto store = makeStore();
    QFile file(m_dir->path() + u"/doc.txt"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    // The temporary path may itself run through a symbolic link; the canonical path rules that out
    // as a reason for refusal.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(file).canonicalFilePath());

    auto future = store->makeResource(url, DeskResourceKind::file);
    // The flag is set before the call returns, so a second request made right away is turned down.
    QVERIFY(store->isBusy());
    const auto refused = store->makeResource(url, DeskResourceKind::file);
    // The refused request gives a future that is already finished and holds an empty result, so
    // its caller never waits.
    QVERIFY(refused.isFinished() && !refused.result());
    QCOMPARE(store->errorMessage(), deskResourceErrorMessage(DeskResourceError::busy));
    // Keeps processing events while it waits, so a completion delivered through the event loop can
    // arrive.
    QTRY_VERIFY(future.isFinished());
    QVERIFY(!store->isBusy());
    QVERIFY(future.result() && future.result()->isValid());
    QVERIFY(store->errorMessage().isEmpty());

    // A regular file asked for as a folder: the request starts normally and fails in its result,
    // with the reason in the error message.
    future = store->makeResource(url, DeskResourceKind::folder);
    QTRY_VERIFY(future.isFinished());
    QVERIFY(!future.result());
    QCOMPARE(store->errorMessage(), deskResourceErrorMessage(DeskResourceError::invalidSelection));
}

// Needs no display, as only a core application is created. The moc output is included below
// because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TstSavedDesks)
#include "tst_saveddesks.moc"
