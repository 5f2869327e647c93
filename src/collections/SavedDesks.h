#pragma once

#include "collections/DeskModel.h"
#include "collections/DeskResourceInspection.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

inline constexpr qsizetype savedDesksByteLimit = 16'777'216;

// What loading found when the stored desks could not be taken as they were.
struct SavedDesksRecovery {
    enum class Issue { unsupportedVersion, unreadable, oversized, partial, unavailable };
    Issue issue = Issue::unreadable;
    qint64 storedVersion = 0; // for unsupportedVersion only
    QList<SavedDesk> recoverableDesks;
    std::optional<int> rejectedRecordCount;

    friend bool operator==(const SavedDesksRecovery &, const SavedDesksRecovery &) = default;
};

// The sentence shown for a recovery state: what happened, and that the stored desks were kept.
[[nodiscard]] QString savedDesksRecoveryMessage(const SavedDesksRecovery &recovery);

enum class SavedDesksStorageError { incompatibleValue, writeFailed, backupFailed };

class SavedDesksStorage {
public:
    virtual ~SavedDesksStorage() = default;
    // The path of an acceptable recovery copy, if one exists.
    [[nodiscard]] virtual std::optional<QString> recoveryCopyURL() const = 0;
    // The stored bytes; nullopt when nothing is stored; incompatibleValue for another kind.
    [[nodiscard]] virtual std::expected<std::optional<QByteArray>, SavedDesksStorageError> storedData() const = 0;
    // The stored value as bytes whatever its kind, for a recovery copy: bytes as they are, text
    // as UTF-8, anything else as JSON; nullopt when nothing is stored.
    [[nodiscard]] virtual std::optional<QByteArray> storedValueCopy() const = 0;
    // Replaces the stored value with `bytes`.
    [[nodiscard]] virtual std::expected<void, SavedDesksStorageError> store(const QByteArray &bytes) = 0;
    // Writes `bytes` to a new, verified copy file, records its name and returns its path.
    [[nodiscard]] virtual std::expected<QString, SavedDesksStorageError> writeRecoveryCopy(const QByteArray &bytes) = 0;
};

// The stored desks under "plenk.desks.saved.v1" in the settings store; recovery copies as files
// in `backupDirectory`, named under "plenk.desks.recovery-copy.v1". Main thread.
class UserDefaultsSavedDesksStorage final : public SavedDesksStorage {
public:
    static inline const QString savedKey = QStringLiteral("plenk.desks.saved.v1");
    static inline const QString recoveryCopyKey = QStringLiteral("plenk.desks.recovery-copy.v1");

    // None: "SavedDesksRecovery" in the data root.
    explicit UserDefaultsSavedDesksStorage(platform::UserDefaults &defaults, const QString &backupDirectory = {});

    [[nodiscard]] QString backupDirectory() const { return m_backupDirectory; }

    std::optional<QString> recoveryCopyURL() const override;
    std::expected<std::optional<QByteArray>, SavedDesksStorageError> storedData() const override;
    std::optional<QByteArray> storedValueCopy() const override;
    std::expected<void, SavedDesksStorageError> store(const QByteArray &bytes) override;
    std::expected<QString, SavedDesksStorageError> writeRecoveryCopy(const QByteArray &bytes) override;

    // Runs after a copy is synced and before it is read back; tests damage it there.
    std::function<void(const QString &path)> beforeReadBack;

private:
    platform::UserDefaults &m_defaults;
    QString m_backupDirectory;
};

// The user's saved desks. Loading takes the stored desks only when every record is sound and
// never writes; a damaged value is kept as a recovery state, and the first write after it copies
// the old value to a verified file before replacing it. Main thread.
class SavedDesks final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<double()>; // seconds since 2001-01-01T00:00:00Z

    // Loads at once. No storage: UserDefaultsSavedDesksStorage over `defaults`.
    explicit SavedDesks(platform::UserDefaults &defaults, Clock now = {},
        std::unique_ptr<SavedDesksStorage> storage = {}, std::unique_ptr<DeskResourceWorker> worker = {},
        QObject *parent = nullptr);
    ~SavedDesks() override;

    [[nodiscard]] const QList<SavedDesk> &desks() const { return m_desks; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] const QString &errorMessage() const { return m_errorMessage; }
    [[nodiscard]] const std::optional<SavedDesksRecovery> &recovery() const { return m_recovery; }
    [[nodiscard]] const std::optional<QString> &recoveryBackupURL() const { return m_recoveryBackupURL; }
    [[nodiscard]] const std::optional<QByteArray> &storedBytes() const { return m_storedBytes; }
    [[nodiscard]] double now() const { return m_now(); }

    void setBusy(bool busy);
    void setErrorMessage(const QString &message);

    // (Re)reads the stored desks; does nothing while busy.
    void load();

    // Adds `desk`, or replaces the desk with its id. Refused (false, with errorMessage) while busy,
    // for a 13th desk, for a repeated item, for a desk that breaks the rules, or when the value
    // could not be written.
    bool saveDesk(const SavedDesk &desk);
    bool deleteDesk(const QUuid &id);
    // Turns a chosen item into a resource on the worker's thread; busy meanwhile. nullopt on
    // failure, with errorMessage set.
    QFuture<std::optional<DeskResource>> makeResource(const QUrl &url, DeskResourceKind kind);

    // The stored value for `desks`: {"version":1,"desks":[...]}.
    [[nodiscard]] static QByteArray encodeStoredValue(const QList<SavedDesk> &desks);

Q_SIGNALS:
    void desksChanged();
    void isBusyChanged(bool isBusy);
    void errorMessageChanged();
    void recoveryChanged();
    void recoveryBackupURLChanged();

private:
    void setDesks(const QList<SavedDesk> &desks);
    void setRecovery(const std::optional<SavedDesksRecovery> &recovery);
    bool writeDesks(const QList<SavedDesk> &desks);
    bool refuse(DeskResourceError error);

    std::unique_ptr<SavedDesksStorage> m_storage;
    std::unique_ptr<DeskResourceWorker> m_worker;
    Clock m_now;
    QList<SavedDesk> m_desks;
    bool m_isBusy = false;
    QString m_errorMessage;
    std::optional<SavedDesksRecovery> m_recovery;
    std::optional<QString> m_recoveryBackupURL;
    std::optional<QByteArray> m_storedBytes;
};

} // namespace plenk
