/*
 * Exercises PersonalAppShelf from loading through adding, moving, removing, reconnecting and
 * launching, checking both the list in memory and the bytes stored under savedListKey. Most tests
 * seed the store with encodePersonalShelf, build a shelf over a fake provider and launcher, await
 * its coroutines with QCoro::waitFor and then read back entries, statuses and messages. The test
 * and its provider share one FakeState, so a test can alter the provider's answers midway. Two
 * tests leave the fakes out and use desktop entries written through ShelfEntryFolders.
 */
#include "platform/StrictJson.h"
#include "platform/UserDefaults.h"
#include "shelf/PersonalAppShelf.h"

#include "ShelfEntryFolders.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <atomic>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

// Entries are plain paths: the bookmark is the path itself and the identifier the file name.
// A refresh can be held inside the worker to test the busy guards.
struct FakeState {
    // Atomic because the test's thread writes it while the worker reads it.
    std::atomic<bool> holdResolve = false;
    // Set by the worker just before it blocks, so a test that sees true knows the refresh is
    // parked. Nothing sets it back to false.
    std::atomic<bool> insideResolve = false;
    // Starts without permits, so a held worker blocks until the test releases some.
    QSemaphore release;
    // Copied into each resolution. The one test that sets it does so between awaited launches.
    bool stale = false;
};

// Decides each outcome from the text of the path alone, so a test picks success or failure by the
// path it passes and no file has to exist.
class FakeProvider final : public PersonalShelfProvider {
public:
    explicit FakeProvider(std::shared_ptr<FakeState> state)
        : m_state(std::move(state))
    {
    }
    bool startAccess(const QString &) override { return true; }
    void stopAccess(const QString &) override { }
    // Round trip with resolveBookmark: the path goes in as UTF-8 and comes out unchanged. A test
    // can therefore send an entry elsewhere by writing another path into its bookmarkData.
    std::expected<QByteArray, PersonalShelfError> createBookmark(const QString &path) override { return path.toUtf8(); }
    std::expected<PersonalShelfBookmarkResolution, PersonalShelfError> resolveBookmark(
        const QByteArray &bookmark, const QString &) override
    {
        // Once the flag is cleared, later calls pass straight through and need no permit.
        if (m_state->holdResolve) {
            m_state->insideResolve = true;
            m_state->release.acquire();
        }
        return PersonalShelfBookmarkResolution {QString::fromUtf8(bookmark), m_state->stale};
    }
    std::expected<AppBundleInspection, PersonalShelfError> inspect(const QString &path) override
    {
        // "/gone/a" resolves like other paths and fails only here, as missing.
        if (path.contains(u"gone"))
            return std::unexpected(PersonalShelfError::missing);
        // The last path part serves as both name and identifier: "/moved/app2" gives "app2". A
        // moved entry thus keeps its identifier while the folder changes.
        const QString name = path.section(u'/', -1);
        return AppBundleInspection {name, name, path, {}};
    }

private:
    std::shared_ptr<FakeState> m_state;
};

// Answers with a finished future holding false, so a launch that gets as far as the launcher ends
// as a failure without starting a process.
class FakeLauncher final : public PersonalShelfLaunching {
public:
    QFuture<bool> open(const QString &) override { return QtFuture::makeReadyFuture(false); }
};

// Puts n in the first field of the id, so 1 gives 00000001-0000-0000-0000-000000000000 and
// idNumbers can read it back. The default bookmark only has to be non-empty, because loading drops
// entries without one.
PersonalShelfApp app(int n, const QString &identifier, const QString &path, const QByteArray &bookmark = "b")
{
    return PersonalShelfApp {QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), u"App %1"_s.arg(n), identifier, path, bookmark};
}

// Each bookmark equals its entry's path and each identifier equals the last path part, so the fake
// provider resolves and inspects these entries consistently. A count of 0 gives an empty list,
// which fakeShelf does not store.
QList<PersonalShelfApp> fakeApps(int count)
{
    QList<PersonalShelfApp> apps;
    for (int i = 1; i <= count; ++i)
        apps.append(app(i, u"app%1"_s.arg(i), u"/apps/app%1"_s.arg(i), u"/apps/app%1"_s.arg(i).toUtf8()));
    return apps;
}

// Reverses app() for comparing order at a glance. It suits seeded entries only, whose ids carry
// their number.
QList<int> idNumbers(const QList<PersonalShelfApp> &apps)
{
    QList<int> numbers;
    for (const PersonalShelfApp &a : apps)
        numbers.append(int(a.id.data1));
    return numbers;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data supplies the rows
// for the test of the same stem, and init runs before each row.
class tst_PersonalAppShelf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loading_data();
    void loading();
    void unreadableValueStaysUntilTheNextSave();
    void savedEntriesReadBackAlike();
    void addingCountsItsOwnEntries_data();
    void addingCountsItsOwnEntries();
    void busyGuardsWhileARefreshIsHeld();
    void move_data();
    void move();
    void removeAndReconnect();
    void launchFailures();
    void launchingOpensTheEntry();
    void failedSaveIsReported();

private:
    std::unique_ptr<PersonalAppShelf> fakeShelf(const QList<PersonalShelfApp> &stored = {});

    // Declared before m_defaults, so on destruction the store goes first and the directory holding
    // its file afterwards.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::UserDefaults> m_defaults;
    std::shared_ptr<FakeState> m_state;
};

void tst_PersonalAppShelf::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A store on disk, because saves to an in-memory one report failure and would put an error
    // message into the other tests.
    m_defaults = platform::UserDefaults::open(m_dir->path() + u"/defaults.sqlite3");
    m_state = std::make_shared<FakeState>();
}

// The seed must be written before the shelf is built, since the constructor loads it. An empty
// list leaves the key untouched, so a value that a test stored itself is what the new shelf reads.
std::unique_ptr<PersonalAppShelf> tst_PersonalAppShelf::fakeShelf(const QList<PersonalShelfApp> &stored)
{
    if (!stored.isEmpty())
        m_defaults->setValue(PersonalAppShelf::savedListKey, encodePersonalShelf(stored));
    return std::make_unique<PersonalAppShelf>(
        *m_defaults, std::make_unique<FakeLauncher>(), std::make_unique<FakeProvider>(m_state));
}

void tst_PersonalAppShelf::loading_data()
{
    QTest::addColumn<QList<PersonalShelfApp>>("stored");
    QTest::addColumn<QList<int>>("kept");
    // Identifiers are compared without regard to case, and the first of two equal ones is kept.
    QTest::newRow("identifier repeated in other case")
        << QList {app(1, u"org.A.desktop"_s, u"/a"_s), app(2, u"ORG.a.DESKTOP"_s, u"/b"_s)} << QList {1};
    // Entry 1 fails on its relative path and entry 2 on its empty bookmark, where {} replaces the
    // default "b". Only 3 is left.
    QTest::newRow("relative path and empty bookmark dropped")
        << QList {app(1, u"a"_s, u"rel/a"_s), app(2, u"b"_s, u"/b"_s, {}), app(3, u"c"_s, u"/c"_s)} << QList {3};
    QTest::newRow("empty name dropped") << QList {PersonalShelfApp {QUuid(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), {}, u"a"_s,
        u"/a"_s, "b"}} << QList<int> {};
    // Entry 2 passes the identifier test, which records Y, and is then dropped because /P is
    // taken. Entry 3 has a free path but meets the recorded Y, so it goes too. Recording keys only
    // for kept entries would give 1 and 3.
    QTest::newRow("keys recorded as each test passes")
        << QList {app(1, u"X"_s, u"/P"_s), app(2, u"Y"_s, u"/P"_s), app(3, u"Y"_s, u"/Q"_s)} << QList {1};
    QTest::newRow("repeated id") << QList {app(1, u"X"_s, u"/P"_s), app(1, u"Z"_s, u"/R"_s)} << QList {1};
    QList<int> first24;
    for (int i = 1; i <= 24; ++i)
        first24.append(i);
    // Entries 25 to 30 are cut off without an error message.
    QTest::newRow("thirty load as the first 24") << fakeApps(30) << first24;
}

void tst_PersonalAppShelf::loading()
{
    QFETCH(QList<PersonalShelfApp>, stored);
    QFETCH(QList<int>, kept);
    const auto shelf = fakeShelf(stored);
    QCOMPARE(idNumbers(shelf->apps()), kept);
    // Dropping single entries is silent, unlike a value that cannot be decoded at all.
    QVERIFY(shelf->errorMessage().isEmpty());
    // The first stored entry may itself have been dropped, as in the empty name row. An id that is
    // not on the shelf also reads as unchecked.
    QCOMPARE(shelf->status(stored.first().id), PersonalShelfAppStatus::unchecked());
    // Nothing is written back at load.
    QCOMPARE(m_defaults->dataValue(PersonalAppShelf::savedListKey), encodePersonalShelf(stored));
}

void tst_PersonalAppShelf::unreadableValueStaysUntilTheNextSave()
{
    // A value of another type counts as no saved shelf, not as a broken one, so no message
    // appears.
    m_defaults->setValue(PersonalAppShelf::savedListKey, u"a text, not data"_s);
    QVERIFY(fakeShelf()->errorMessage().isEmpty());

    // Three depths of failure: text that is not JSON, an entry with a bad id and no other fields,
    // and an entry with all its fields whose bookmarkData is "***".
    for (const QByteArray &bad : {QByteArray("not json"), QByteArray(R"([{"id":"x"}])"),
             QByteArray(R"([{"id":"00000001-0000-0000-0000-000000000000","name":"a","bundleIdentifier":"a",)"
                        R"("path":"/a","bookmarkData":"***"}])")}) {
        m_defaults->setValue(PersonalAppShelf::savedListKey, bad);
        const auto shelf = fakeShelf();
        QVERIFY(shelf->apps().isEmpty());
        QCOMPARE(shelf->errorMessage(), u"Your saved shelf could not be read. You can add your apps again."_s);
        // The stored bytes must survive a failed load, so that only a later change by the user
        // replaces them.
        QCOMPARE(m_defaults->dataValue(PersonalAppShelf::savedListKey), bad);
    }
    // The last bad value is still in the store here. The successful add overwrites it, and the
    // result decodes to exactly one entry.
    const auto shelf = fakeShelf();
    QCoro::waitFor(shelf->add({u"/apps/one"_s}));
    QCOMPARE(decodePersonalShelf(*m_defaults->dataValue(PersonalAppShelf::savedListKey))->size(), 1);
}

void tst_PersonalAppShelf::savedEntriesReadBackAlike()
{
    ShelfEntryFolders f;
    f.write(f.home + u"/org.example.Tool.desktop", ShelfEntryFolders::entry("Tool"));
    f.write(f.home + u"/org.example.Other.desktop", ShelfEntryFolders::entry("Other"));
    QList<PersonalShelfApp> added;
    {
        PersonalAppShelf shelf(*m_defaults);
        QCoro::waitFor(shelf.add({f.home + u"/org.example.Tool.desktop", f.home + u"/org.example.Other.desktop"}));
        QCOMPARE(shelf.lastActionMessage(), u"2 apps added to your shelf."_s);
        QVERIFY(shelf.errorMessage().isEmpty());
        // Copied out because the first shelf ends with this scope. The second one then has only
        // the store to read from.
        added = shelf.apps();
        QVERIFY(!shelf.icon(added.first().id).isNull());
        QCOMPARE(shelf.status(added.first().id), PersonalShelfAppStatus::ready());
    }
    PersonalAppShelf again(*m_defaults);
    QCOMPARE(again.apps(), added);
    const QByteArray stored = *m_defaults->dataValue(PersonalAppShelf::savedListKey);
    QVERIFY(stored.contains(platform::uuidText(added.first().id).toLatin1()));
    // The stored JSON writes each slash as \/, so a folder /t/h has to be searched for as \/t\/h.
    QVERIFY(stored.contains(QFile::encodeName(f.home).replace("/", "\\/")));
    QVERIFY(!stored.contains(' ') && !stored.contains('\n')); // compact
    // Loading leaves entries unchecked, so it takes a refresh to bring this one to ready.
    QCoro::waitFor(again.refresh());
    QCOMPARE(again.status(added.last().id), PersonalShelfAppStatus::ready());
}

void tst_PersonalAppShelf::addingCountsItsOwnEntries_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<QString>("expectedLast");
    QTest::addColumn<QString>("expectedError");
    const QString full = message(PersonalShelfError::full);
    // 23 + 1 = 24, so /n/a takes the last place. Both /n/b and /n/c are refused as full, yet the
    // sentence appears once, and the success message is the singular one.
    QTest::newRow("three into 23") << 23 << QStringList {u"/n/a"_s, u"/n/b"_s, u"/n/c"_s} << 24
                                   << u"App added to your shelf."_s << full;
    // The second path duplicates an entry made earlier in the same call, so each check must see
    // what that call has already added.
    QTest::newRow("same app twice") << 0 << QStringList {u"/n/a"_s, u"/n/a"_s} << 1 << u"App added to your shelf."_s
                                    << message(PersonalShelfError::duplicate);
    // The missing app is met first, but the duplicate message is listed first. Two missing paths
    // give one line.
    QTest::newRow("failures sorted, each once")
        << 0 << QStringList {u"/gone/a"_s, u"/n/b"_s, u"/n/b"_s, u"/gone/c"_s} << 1 << u"App added to your shelf."_s
        << message(PersonalShelfError::duplicate) + u'\n' + message(PersonalShelfError::missing);
    QTest::newRow("nothing added") << 0 << QStringList {u"/gone/a"_s} << 0 << QString()
                                   << message(PersonalShelfError::missing);
}

void tst_PersonalAppShelf::addingCountsItsOwnEntries()
{
    QFETCH(int, existing);
    QFETCH(QStringList, paths);
    QFETCH(int, expectedCount);
    QFETCH(QString, expectedLast);
    QFETCH(QString, expectedError);
    const auto shelf = fakeShelf(fakeApps(existing));
    // Attached before add so that it catches both edges: busy at the start and idle at the end.
    // The count of 2 holds even when nothing is added.
    QSignalSpy busy(shelf.get(), &PersonalAppShelf::isBusyChanged);
    QCoro::waitFor(shelf->add(paths));
    QCOMPARE(shelf->apps().size(), expectedCount);
    QCOMPARE(shelf->lastActionMessage(), expectedLast);
    QCOMPARE(shelf->errorMessage(), expectedError);
    QCOMPARE(busy.size(), 2);
    QVERIFY(!shelf->isBusy());

    // An empty list changes nothing, not even the messages.
    QSignalSpy errors(shelf.get(), &PersonalAppShelf::errorMessageChanged);
    QCoro::waitFor(shelf->add({}));
    QCOMPARE(errors.size(), 0);
    QCOMPARE(shelf->errorMessage(), expectedError);
}

void tst_PersonalAppShelf::busyGuardsWhileARefreshIsHeld()
{
    const auto shelf = fakeShelf(fakeApps(3));
    const QList<PersonalShelfApp> before = shelf->apps();
    const QUuid first = before.first().id;
    // Must be set before the refresh starts, or the worker could pass the resolve step without
    // stopping.
    m_state->holdResolve = true;
    // The task is kept so that the test can await the same refresh after letting it go.
    auto refreshing = shelf->refresh();
    // Waits until the worker is parked, so the calls below surely fall within the refresh.
    QTRY_VERIFY(m_state->insideResolve);
    QVERIFY(shelf->isBusy());

    // These five calls finish while the worker is still blocked. None queues behind the refresh,
    // and the list and both messages stay as they were.
    QCoro::waitFor(shelf->add({u"/n/new"_s}));
    QCoro::waitFor(shelf->launch(first));
    QCOMPARE(QCoro::waitFor(shelf->reconnect(first, u"/apps/app1"_s)), false);
    shelf->remove(first);
    shelf->move(first, 1);
    QCOMPARE(shelf->apps(), before);
    QVERIFY(shelf->lastActionMessage().isEmpty() && shelf->errorMessage().isEmpty());

    m_state->holdResolve = false;
    // The flag is cleared first so that entries not yet reached do not block. Three permits cover
    // all three entries in case each is already waiting, and spare permits do no harm.
    m_state->release.release(3);
    QCoro::waitFor(refreshing);
    QVERIFY(!shelf->isBusy());
    QCOMPARE(shelf->status(first), PersonalShelfAppStatus::ready());
}

void tst_PersonalAppShelf::move_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("first by -1") << 0 << -1 << QList {1, 2, 3, 4};
    QTest::newRow("last by +5") << 3 << 5 << QList {1, 2, 3, 4};
    // The target is clamped to the list: 2 - 100 = -98 becomes 0, so entry 3 moves to the front.
    // Likewise 3 + 5 = 8 becomes 3, which leaves the last entry in place.
    QTest::newRow("third by -100") << 2 << -100 << QList {3, 1, 2, 4};
    QTest::newRow("second by +1") << 1 << 1 << QList {1, 3, 2, 4};
    QTest::newRow("zero") << 1 << 0 << QList {1, 2, 3, 4};
}

void tst_PersonalAppShelf::move()
{
    QFETCH(int, index);
    QFETCH(int, offset);
    QFETCH(QList<int>, expected);
    const auto shelf = fakeShelf(fakeApps(4));
    const QByteArray storedBefore = *m_defaults->dataValue(PersonalAppShelf::savedListKey);
    shelf->move(shelf->apps().at(index).id, offset);
    QCOMPARE(idNumbers(shelf->apps()), expected);
    const QByteArray storedAfter = *m_defaults->dataValue(PersonalAppShelf::savedListKey);
    // Checks both directions: the stored bytes stay equal when the order does, and differ when it
    // changes.
    QCOMPARE(storedAfter == storedBefore, expected == QList({1, 2, 3, 4}));
}

void tst_PersonalAppShelf::removeAndReconnect()
{
    const auto shelf = fakeShelf(fakeApps(3));
    const QUuid second = shelf->apps().at(1).id;
    QSignalSpy apps(shelf.get(), &PersonalAppShelf::appsChanged);
    // An id that is not on the shelf is ignored without a signal.
    shelf->remove(QUuid::createUuid());
    QCOMPARE(apps.size(), 0);

    // Another identifier is another app.
    QVERIFY(!QCoro::waitFor(shelf->reconnect(second, u"/n/other"_s)));
    // "/n/other" inspects as "other", while the entry's identifier is "app2".
    QCOMPARE(shelf->errorMessage(), message(PersonalShelfError::wrongApp));
    // Another entry's path is a duplicate.
    QVERIFY(!QCoro::waitFor(shelf->reconnect(second, u"/apps/app3"_s)));
    QCOMPARE(shelf->apps().at(1).path, u"/apps/app2"_s);
    // Same identifier at a new path, so the entry keeps its id and position and only its location
    // changes.
    QVERIFY(QCoro::waitFor(shelf->reconnect(second, u"/moved/app2"_s)));
    QCOMPARE(shelf->apps().at(1).id, second);
    QCOMPARE(shelf->apps().at(1).path, u"/moved/app2"_s);
    // The message takes the freshly inspected name "app2", not the stored "App 2".
    QCOMPARE(shelf->lastActionMessage(), u"app2 reconnected."_s);

    shelf->remove(second);
    QCOMPARE(idNumbers(shelf->apps()), QList({1, 3}));
    QCOMPARE(shelf->status(second), PersonalShelfAppStatus::unchecked());
    QCOMPARE(shelf->lastActionMessage(), u"Removed from your shelf. The app stays on your computer."_s);
    QCOMPARE(idNumbers(*decodePersonalShelf(*m_defaults->dataValue(PersonalAppShelf::savedListKey))), QList({1, 3}));
}

void tst_PersonalAppShelf::launchFailures()
{
    QList<PersonalShelfApp> stored = fakeApps(2);
    // Only the bookmark leads to the gone path, while the entry's path stays /apps/app2. The
    // launch must follow the bookmark to report the app as missing.
    stored[1].bookmarkData = "/gone/app2";
    const auto shelf = fakeShelf(stored);
    // Entry 1 resolves and inspects well, so the failure comes from the launcher's false.
    QCoro::waitFor(shelf->launch(stored[0].id));
    QCOMPARE(
        shelf->status(stored[0].id), PersonalShelfAppStatus::launchFailed(message(PersonalShelfError::launchFailed)));
    QCOMPARE(shelf->errorMessage(),
        u"The system could not open this app. Try again, or check that it opens in the file manager."_s);
    QCoro::waitFor(shelf->launch(stored[1].id));
    QCOMPARE(shelf->errorMessage(), u"App unavailable. Locate it to reconnect."_s);
    // The bookmark still resolves, but a stale one asks the user to choose the app again, and
    // needsAccess replaces the earlier launchFailed status.
    m_state->stale = true;
    QCoro::waitFor(shelf->launch(stored[0].id));
    QCOMPARE(shelf->status(stored[0].id), PersonalShelfAppStatus::needsAccess());
    QCOMPARE(shelf->errorMessage(), u"Choose this app again to reconnect."_s);
}

void tst_PersonalAppShelf::launchingOpensTheEntry()
{
    ShelfEntryFolders f;
    // Must name the same file as @BASE@/opened in the entry's command.
    const QString marker = f.base + u"/opened";
    f.write(f.home + u"/org.example.Tool.desktop", ShelfEntryFolders::entry("Tool", R"(sh -c "env > @BASE@/opened")"));
    // Set before the launch, so the child would show it if it inherited our whole environment.
    qputenv("PLENK_TEST_SECRET", "1");
    PersonalAppShelf shelf(*m_defaults);
    QCoro::waitFor(shelf.add({f.home + u"/org.example.Tool.desktop"}));
    QCOMPARE(shelf.apps().size(), 1);
    QCoro::waitFor(shelf.launch(shelf.apps().first().id));
    QCOMPARE(shelf.lastActionMessage(), u"Opened Tool."_s);
    QTRY_VERIFY(QFile::exists(marker));
    // The child already has its environment once the marker exists, so the variable can go before
    // later tests run.
    qunsetenv("PLENK_TEST_SECRET");
    // Reads the file afresh on each call, and gives empty bytes if it cannot be opened.
    const auto written = [&] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The shell creates the marker before env writes to it, so existence alone does not mean there
    // is content to check.
    QTRY_VERIFY(written().contains("HOME="));
    QVERIFY(!written().contains("PLENK_TEST_SECRET")); // our own variables stay with us
}

void tst_PersonalAppShelf::failedSaveIsReported()
{
    // An in-memory store cannot make a value durable, so every set reports failure.
    const auto memory = platform::UserDefaults::inMemory();
    // Uses its own store instead of m_defaults, while the fakes keep everything except saving
    // successful.
    PersonalAppShelf shelf(*memory, std::make_unique<FakeLauncher>(), std::make_unique<FakeProvider>(m_state));
    QCoro::waitFor(shelf.add({u"/n/a"_s}));
    const QString sentence = u"Your shelf changed, but Plenk couldn\u2019t save it. It may look different next time."_s;
    QCOMPARE(shelf.apps().size(), 1); // kept for this run
    QCOMPARE(shelf.errorMessage(), sentence);
    // The save error stands in place of the success message. The removal below follows the same
    // rule.
    QVERIFY(shelf.lastActionMessage().isEmpty());
    shelf.remove(shelf.apps().first().id);
    QCOMPARE(shelf.errorMessage(), sentence);
    QVERIFY(shelf.lastActionMessage().isEmpty());
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_PersonalAppShelf)
#include "tst_personalappshelf.moc"
