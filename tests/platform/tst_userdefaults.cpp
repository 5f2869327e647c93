/*
 * Checks a settings store kept in an SQLite file, with a variant that lives only in memory. Most
 * tests write through one store, destroy it and open the same path again, so that the values read
 * must come from disk. Others damage the file or lock it from a second SQLite connection, to
 * separate an unreadable database, which is moved aside, from a busy one, which must be left
 * alone. A true result from setValue or remove means the change reached the file; a failed write
 * keeps its value in memory and is retried.
 */
#include "platform/UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <sqlite3.h>

using plenk::platform::UserDefaults;

class tst_UserDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsKinds_data();
    void roundTripKeepsKinds();
    void typedReadsRefuseOtherKinds();
    void removeAndUndefined();
    void unreadableFileIsMovedAside_data();
    void unreadableFileIsMovedAside();
    void busyFileIsNotMovedAside();
    void failedWriteIsReportedAndRetried();
    void inMemoryStoreReportsNothing();
};

void tst_UserDefaults::roundTripKeepsKinds_data()
{
    QTest::addColumn<QCborValue>("value");
    QTest::newRow("bool") << QCborValue(true);
    QTest::newRow("int64 max") << QCborValue(std::numeric_limits<qint64>::max());
    QTest::newRow("int64 min") << QCborValue(std::numeric_limits<qint64>::min());
    QTest::newRow("double") << QCborValue(0.1);
    QTest::newRow("double smallest") << QCborValue(std::numeric_limits<double>::denorm_min());
    QTest::newRow("string") << QCborValue(QStringLiteral("Café ☕"));
    // The length is given because the data starts with a NUL, which would otherwise end it at
    // once.
    QTest::newRow("data") << QCborValue(QByteArray("\x00\x01\xff", 3));
    QTest::newRow("array") << QCborValue(QCborArray {1, QStringLiteral("two"), 3.5, false});
    QTest::newRow("dictionary") << QCborValue(QCborMap {{QStringLiteral("rain"), 0.7}, {QStringLiteral("n"), 2}});
}

void tst_UserDefaults::roundTripKeepsKinds()
{
    QFETCH(QCborValue, value);
    QTemporaryDir dir;
    // The "plenk" folder does not exist yet, so opening the store has to create it.
    const QString path = dir.filePath(QStringLiteral("plenk/defaults.sqlite3"));
    {
        // The block closes the store before the path is opened again. The journal files are
        // checked inside it because SQLite normally deletes them when the last connection closes.
        auto defaults = UserDefaults::open(path);
        QVERIFY(defaults->setValue(QStringLiteral("plenk.test"), value));
        // The journal files hold the same settings and are as private as the database.
        for (const auto suffix : {u"-wal", u"-shm"}) {
            QVERIFY(QFile::exists(path + suffix));
            QCOMPARE(QFile::permissions(path + suffix) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        }
    }
    auto reopened = UserDefaults::open(path);
    const QCborValue read = reopened->value(QStringLiteral("plenk.test"));
    // Comparing the kind first makes a changed kind show up as such, for instance a whole double
    // that came back as an integer.
    QCOMPARE(read.type(), value.type());
    QCOMPARE(read, value);
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void tst_UserDefaults::typedReadsRefuseOtherKinds()
{
    // The results of setValue are ignored here: it returns false for a store in memory even though
    // the value is kept.
    auto d = UserDefaults::inMemory();
    d->setValue(QStringLiteral("flag"), true);
    d->setValue(QStringLiteral("count"), 3);
    d->setValue(QStringLiteral("level"), 0.5);
    d->setValue(QStringLiteral("text"), QStringLiteral("1"));

    QCOMPARE(d->boolValue(QStringLiteral("flag")), std::optional(true));
    QCOMPARE(d->integerValue(QStringLiteral("flag")), std::nullopt); // a bool is not a number
    QCOMPARE(d->numberValue(QStringLiteral("flag")), std::nullopt);
    // An integer may be read as a number, but the 0.5 below may not be read as an integer, so
    // nothing is rounded.
    QCOMPARE(d->numberValue(QStringLiteral("count")), std::optional(3.0));
    QCOMPARE(d->integerValue(QStringLiteral("level")), std::nullopt);
    QCOMPARE(d->integerValue(QStringLiteral("text")), std::nullopt); // "1" is text
    QCOMPARE(d->boolValue(QStringLiteral("missing")), std::nullopt);
    QVERIFY(d->value(QStringLiteral("missing")).isUndefined());
    QVERIFY(!d->contains(QStringLiteral("missing")));
    QCOMPARE(d->stringValue(QStringLiteral("text")), std::optional(QStringLiteral("1")));
    QCOMPARE(d->dataValue(QStringLiteral("text")), std::nullopt);
}

void tst_UserDefaults::removeAndUndefined()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite3"));
    {
        auto d = UserDefaults::open(path);
        d->setValue(QStringLiteral("a"), 1);
        d->setValue(QStringLiteral("b"), 2);
        QVERIFY(d->remove(QStringLiteral("a")));
        // A default QCborValue is undefined, and storing it removes the key. The call still
        // reports success, and the key must be gone after reopening too.
        QVERIFY(d->setValue(QStringLiteral("b"), QCborValue()));
    }
    auto d = UserDefaults::open(path);
    QVERIFY(!d->contains(QStringLiteral("a")));
    QVERIFY(!d->contains(QStringLiteral("b")));
}

void tst_UserDefaults::unreadableFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("garbage") << QByteArray(4096, 'x');
    // The 18 bytes are the 16-byte SQLite signature, 0x10 and the literal's own closing NUL. The
    // signature is right, but the header should be 100 bytes long, so looking at the signature
    // alone is not enough.
    QTest::newRow("truncated header") << QByteArray("SQLite format 3\0\x10", 18);
}

void tst_UserDefaults::unreadableFileIsMovedAside()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite3"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    auto d = UserDefaults::open(path);
    QVERIFY(!d->movedAsidePath().isEmpty());
    QFile aside(d->movedAsidePath());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), contents); // kept, byte for byte
    // With the bad file out of the way, a new database takes its path and must work in the same
    // run.
    QVERIFY(d->setValue(QStringLiteral("plenk.sound.muted"), false));
    d.reset();
    // The stored value is false, so the comparison with optional(false) also tells it from a
    // missing key.
    QCOMPARE(UserDefaults::open(path)->boolValue(QStringLiteral("plenk.sound.muted")), std::optional(false));
}

void tst_UserDefaults::busyFileIsNotMovedAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite3"));
    // The temporary store is destroyed at the end of this statement, so its connection is closed
    // before the lock is taken.
    QVERIFY(UserDefaults::open(path)->setValue(QStringLiteral("plenk.sound.muted"), true));

    // Another program holds the database while Plenk starts: that run cannot use it, but the
    // user's settings must still be there for the next one.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode shuts
    // out readers as well, so the store cannot even look at the file.
    QCOMPARE(
        sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto blocked = UserDefaults::open(path);
        QVERIFY(blocked->movedAsidePath().isEmpty());
    }
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    // In exclusive locking mode the lock outlasts the COMMIT; closing the connection is what
    // releases it for the last open.
    sqlite3_close(other);

    QCOMPARE(UserDefaults::open(path)->boolValue(QStringLiteral("plenk.sound.muted")), std::optional(true));
}

void tst_UserDefaults::failedWriteIsReportedAndRetried()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite3"));
    auto d = UserDefaults::open(path);
    // Connected before the first write, so the count of 2 below also shows that a successful write
    // emits nothing.
    QSignalSpy failed(d.get(), &UserDefaults::writeFailed);
    QVERIFY(d->setValue(QStringLiteral("plenk.sound.volume"), 0.2));

    // A second connection takes the write lock mid-run.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // The store is already open here, so blocking writers is enough and the locking mode stays as
    // it is.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(!d->setValue(QStringLiteral("plenk.sound.volume"), 0.7));
    // This key was never stored, yet removing it still needs the file and so fails and is reported
    // like a write.
    QVERIFY(!d->remove(QStringLiteral("plenk.sound.muted")));
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("plenk.sound.volume"));
    QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("plenk.sound.muted"));
    QCOMPARE(d->numberValue(QStringLiteral("plenk.sound.volume")), std::optional(0.7)); // kept for this run
    QCOMPARE(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // The next good write also writes what failed before.
    QVERIFY(d->setValue(QStringLiteral("plenk.focus.intention"), QStringLiteral("Read")));
    // Still 2: neither the new write nor the retry of the earlier ones may report a failure.
    QCOMPARE(failed.count(), 2);
    d.reset();
    auto reopened = UserDefaults::open(path);
    // The file held 0.2 before the lock. Reading 0.7 shows that the write of another key carried
    // the failed one along.
    QCOMPARE(reopened->numberValue(QStringLiteral("plenk.sound.volume")), std::optional(0.7));
    QCOMPARE(reopened->stringValue(QStringLiteral("plenk.focus.intention")), std::optional(QStringLiteral("Read")));
}

void tst_UserDefaults::inMemoryStoreReportsNothing()
{
    auto d = UserDefaults::inMemory();
    QSignalSpy failed(d.get(), &UserDefaults::writeFailed);
    // The false result alone does not mean a failure was signalled: with no file to write to,
    // writeFailed stays silent and the value can still be read.
    QVERIFY(!d->setValue(QStringLiteral("a"), 1)); // not durable, by design
    QCOMPARE(d->integerValue(QStringLiteral("a")), std::optional<qint64>(1));
    QCOMPARE(failed.count(), 0);
}

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_userdefaults.moc"
