#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace plenk::platform {

// The typed settings store. Each key holds one value whose kind (bool, integer, double, string,
// bytes, array, dictionary) survives a restart exactly, so callers can tell "missing" from
// "present but of the wrong kind". A set that returned true survives a crash of Plenk; only a
// power cut can lose the last ones (the Focus session and other files that must survive that
// keep their own fsync).
//
// Storage: one SQLite row per key, the value encoded as CBOR. Reads come from an in-memory copy.
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    // How hard a committed write goes to the disk. `crashSafe` (WAL, synchronous=NORMAL) is what
    // settings need; `powerLossSafe` (synchronous=FULL) syncs on every write and is kept for
    // comparison in the benchmarks.
    enum class Durability { crashSafe, powerLossSafe };

    // Opens (or creates) the database at `path`. An unreadable file is moved aside, never
    // deleted, and a fresh store is started. Never fails: with no writable disk it keeps
    // values in memory for this run and reports every write through writeFailed().
    static std::unique_ptr<UserDefaults> open(const QString &path, Durability durability = Durability::crashSafe);
    // A store that lives only in memory (tests, or when no file can be had).
    static std::unique_ptr<UserDefaults> inMemory();

    ~UserDefaults() override;

    // One stored row's bytes as a value; nullopt for bytes that are not CBOR or decode to an
    // undefined value. The file may have been damaged, so this takes any bytes.
    [[nodiscard]] static std::optional<QCborValue> decodeStoredValue(const QByteArray &bytes);

    // The value under `key`, or an undefined QCborValue when the key is missing.
    [[nodiscard]] QCborValue value(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const;

    // Typed reads: empty when the key is missing or holds another kind.
    [[nodiscard]] std::optional<bool> boolValue(const QString &key) const;
    [[nodiscard]] std::optional<qint64> integerValue(const QString &key) const;
    // An integer or a double; a bool is not a number here.
    [[nodiscard]] std::optional<double> numberValue(const QString &key) const;
    [[nodiscard]] std::optional<QString> stringValue(const QString &key) const;
    [[nodiscard]] std::optional<QByteArray> dataValue(const QString &key) const;
    [[nodiscard]] std::optional<QCborArray> arrayValue(const QString &key) const;
    [[nodiscard]] std::optional<QCborMap> dictionaryValue(const QString &key) const;

    // Stores `value` under `key`; an undefined value removes the key. Returns false when the
    // value could not be made durable: it is still kept in memory for this run, writeFailed()
    // is emitted, and the next write that succeeds tries it again.
    bool setValue(const QString &key, const QCborValue &value);
    bool remove(const QString &key);

    // Where the database lives; empty for an in-memory store.
    [[nodiscard]] QString path() const { return m_path; }
    // The path an unreadable file was moved to at open, if any.
    [[nodiscard]] QString movedAsidePath() const { return m_movedAside; }
    // The path open() was given; empty for inMemory(). With an empty path() it could not be
    // opened, and this run's values live in memory only.
    [[nodiscard]] QString requestedPath() const { return m_requestedPath; }

Q_SIGNALS:
    // A write under `key` did not reach the disk. Not emitted by an in-memory store.
    void writeFailed(const QString &key);

private:
    explicit UserDefaults(bool wantsDisk);
    bool openDatabase(const QString &path, Durability durability);
    bool loadAll();
    void closeDatabase();
    bool persist(const QString &key);
    bool writeRow(const QString &key);

    bool m_wantsDisk;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_upsert = nullptr;
    sqlite3_stmt *m_delete = nullptr;
    QSet<QString> m_unsaved; // keys whose last write failed; retried after the next good one
    QByteArray m_encoded; // the last row written, kept for its capacity
    int m_lastError = 0; // the SQLite result code of the last failed open or load
    QString m_path;
    QString m_movedAside;
    QString m_requestedPath;
    QHash<QString, QCborValue> m_cache;
};

} // namespace plenk::platform
