#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

namespace plenk::platform {

// The typed settings store. Each key holds one value whose kind (bool, integer, double, string,
// bytes, array, dictionary) survives a restart exactly, so callers can tell "missing" from
// "present but of the wrong kind". A set is durable when it returns.
//
// Storage: one SQLite row per key, the value encoded as CBOR. Reads come from an in-memory copy.
class UserDefaults final {
public:
    // Opens (or creates) the database at `path`. An unreadable file is moved aside, never
    // deleted, and a fresh store is started. Never fails: with no writable disk it keeps
    // values in memory for this run.
    static std::unique_ptr<UserDefaults> open(const QString &path);
    // A store that lives only in memory (tests, or when no file can be had).
    static std::unique_ptr<UserDefaults> inMemory();

    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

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
    // value could not be made durable (it is still kept in memory for this run).
    bool setValue(const QString &key, const QCborValue &value);
    bool remove(const QString &key);

    // Where the database lives; empty for an in-memory store.
    [[nodiscard]] QString path() const { return m_path; }
    // The path an unreadable file was moved to at open, if any.
    [[nodiscard]] QString movedAsidePath() const { return m_movedAside; }
    // The path open() was given; empty for inMemory(). With an empty path() it could not be
    // opened, and this run's values live in memory only.
    [[nodiscard]] QString requestedPath() const { return m_requestedPath; }

private:
    UserDefaults() = default;
    bool openDatabase(const QString &path);
    bool loadAll();
    void closeDatabase();

    sqlite3 *m_db = nullptr;
    int m_lastError = 0; // the SQLite result code of the last failed open or load
    QString m_path;
    QString m_movedAside;
    QString m_requestedPath;
    QHash<QString, QCborValue> m_cache;
};

} // namespace plenk::platform
