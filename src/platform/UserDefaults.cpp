#include "platform/UserDefaults.h"

#include <QCborStreamWriter>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace plenk::platform {

namespace {

constexpr auto schema = "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)";

// Waiting at open keeps the user's settings when another program briefly holds the file; a
// write on the GUI thread waits much less and reports the failure instead.
constexpr int openBusyTimeoutMs = 2000;
constexpr int writeBusyTimeoutMs = 250;

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

UserDefaults::UserDefaults(bool wantsDisk)
    : m_wantsDisk(wantsDisk)
{
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory()
{
    return std::unique_ptr<UserDefaults>(new UserDefaults(false));
}

std::unique_ptr<UserDefaults> UserDefaults::open(const QString &path, Durability durability)
{
    auto defaults = std::unique_ptr<UserDefaults>(new UserDefaults(true));
    defaults->m_requestedPath = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (defaults->openDatabase(path, durability) && defaults->loadAll())
        return defaults;

    defaults->closeDatabase();
    defaults->m_cache.clear();
    // Only a file that is no readable database is replaced. One that is locked by another
    // program, or that the disk cannot serve just now, keeps the user's settings: this run
    // works in memory and the next one finds them again.
    const int failure = defaults->m_lastError & 0xff;
    if (failure != SQLITE_NOTADB && failure != SQLITE_CORRUPT)
        return defaults;

    // The file is not a database we can read. Keep it for the user and start afresh.
    if (QFileInfo::exists(path)) {
        const QString aside = path + u".unreadable-" + QString::number(QDateTime::currentSecsSinceEpoch());
        if (QFile::rename(path, aside)) {
            defaults->m_movedAside = aside;
            QFile::remove(path + u"-wal");
            QFile::remove(path + u"-shm");
        }
    }
    if (!defaults->openDatabase(path, durability) || !defaults->loadAll()) {
        defaults->closeDatabase();
        defaults->m_cache.clear();
    }
    return defaults;
}

UserDefaults::~UserDefaults()
{
    closeDatabase();
}

bool UserDefaults::openDatabase(const QString &path, Durability durability)
{
    const QByteArray file = QFile::encodeName(path);
    if (const int rc = sqlite3_open_v2(
            file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        rc != SQLITE_OK) {
        m_lastError = rc;
        closeDatabase();
        return false;
    }
    // Before anything is written: SQLite gives the journal files the database file's mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_busy_timeout(m_db, openBusyTimeoutMs);
    // In WAL mode synchronous=NORMAL keeps every committed write across a crash of the process
    // without a disk sync per write; FULL also survives a power cut at one sync per write.
    const char *sync
        = durability == Durability::powerLossSafe ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    if (!exec(m_db, "PRAGMA journal_mode=WAL") || !exec(m_db, sync) || !exec(m_db, schema)
        || sqlite3_prepare_v3(m_db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1,
               SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr)
            != SQLITE_OK
        || sqlite3_prepare_v3(
               m_db, "DELETE FROM defaults WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &m_delete, nullptr)
            != SQLITE_OK) {
        m_lastError = sqlite3_errcode(m_db);
        closeDatabase();
        return false;
    }
    m_path = path;
    return true;
}

bool UserDefaults::loadAll()
{
    sqlite3_stmt *stmt = nullptr;
    if (const int rc = sqlite3_prepare_v2(m_db, "SELECT key, value FROM defaults", -1, &stmt, nullptr);
        rc != SQLITE_OK) {
        m_lastError = rc;
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(stmt, 1));
        const int size = sqlite3_column_bytes(stmt, 1);
        // A row we cannot decode is skipped, not fatal: the other settings still count.
        std::optional<QCborValue> value = decodeStoredValue(QByteArray(blob, size));
        if (key && value)
            m_cache.insert(QString::fromUtf8(key), *std::move(value));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        m_lastError = rc;
    else
        sqlite3_busy_timeout(m_db, writeBusyTimeoutMs);
    return rc == SQLITE_DONE;
}

void UserDefaults::closeDatabase()
{
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    m_upsert = nullptr;
    m_delete = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
}

std::optional<QCborValue> UserDefaults::decodeStoredValue(const QByteArray &bytes)
{
    QCborParserError error;
    QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || value.isUndefined())
        return std::nullopt;
    return value;
}

QCborValue UserDefaults::value(const QString &key) const
{
    return m_cache.value(key, QCborValue(QCborSimpleType::Undefined));
}

bool UserDefaults::contains(const QString &key) const
{
    return m_cache.contains(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QCborValue v = value(key);
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    const QCborValue v = value(key);
    return v.isInteger() ? std::optional(v.toInteger()) : std::nullopt;
}

std::optional<double> UserDefaults::numberValue(const QString &key) const
{
    const QCborValue v = value(key);
    if (v.isInteger())
        return static_cast<double>(v.toInteger());
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QCborValue v = value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    const QCborValue v = value(key);
    return v.isByteArray() ? std::optional(v.toByteArray()) : std::nullopt;
}

std::optional<QCborArray> UserDefaults::arrayValue(const QString &key) const
{
    const QCborValue v = value(key);
    return v.isArray() ? std::optional(v.toArray()) : std::nullopt;
}

std::optional<QCborMap> UserDefaults::dictionaryValue(const QString &key) const
{
    const QCborValue v = value(key);
    return v.isMap() ? std::optional(v.toMap()) : std::nullopt;
}

bool UserDefaults::setValue(const QString &key, const QCborValue &value)
{
    if (value.isUndefined())
        return remove(key);
    m_cache.insert(key, value);
    return persist(key);
}

bool UserDefaults::remove(const QString &key)
{
    m_cache.remove(key);
    return persist(key);
}

bool UserDefaults::persist(const QString &key)
{
    if (!m_db) {
        if (m_wantsDisk)
            Q_EMIT writeFailed(key);
        return false;
    }
    if (!writeRow(key)) {
        m_unsaved.insert(key);
        Q_EMIT writeFailed(key);
        return false;
    }
    m_unsaved.remove(key);
    // The disk is back: what failed before is written now rather than lost.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();)
        it = writeRow(*it) ? m_unsaved.erase(it) : std::next(it);
    return true;
}

// Writes the cached value of `key` to the database, or deletes the row when it has none.
bool UserDefaults::writeRow(const QString &key)
{
    const QByteArray k = key.toUtf8();
    const auto found = m_cache.constFind(key);
    sqlite3_stmt *stmt = found == m_cache.cend() ? m_delete : m_upsert;
    // The bytes stay put until the bindings are cleared below, so SQLite need not copy them; the
    // encoding reuses one buffer, as a large value (a saved game) would otherwise cost a fresh
    // allocation and its page faults on every write.
    sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_STATIC);
    if (found != m_cache.cend()) {
        m_encoded.truncate(0);
        QCborStreamWriter writer(&m_encoded);
        found->toCbor(writer);
        sqlite3_bind_blob(stmt, 2, m_encoded.constData(), int(m_encoded.size()), SQLITE_STATIC);
    }
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

} // namespace plenk::platform
