#pragma once

#include "collections/DraftEnvelope.h"
#include "collections/DraftStorage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace plenk {

// The user's unsaved Pocket and desk drafts and the one file that protects them. It reads the
// file once when created; a file it cannot read safely leaves it unavailable for the rest of the
// run and is never written over. Leaving an editor (navigation, closing, quitting) asks
// prepareToClose, which writes the drafts when they differ from the file. Main thread, synchronous:
// the file is at most 8 MiB.
class LocalDrafts final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalDrafts)
    Q_PROPERTY(
        QList<plenk::PocketDraft> pocketDrafts READ pocketDrafts WRITE setPocketDrafts NOTIFY pocketDraftsChanged)
    Q_PROPERTY(QList<plenk::DeskDraft> deskDrafts READ deskDrafts WRITE setDeskDrafts NOTIFY deskDraftsChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY isAvailableChanged)
    Q_PROPERTY(plenk::DraftEnvelope durable READ durable NOTIFY durableChanged)
    Q_PROPERTY(QSet<QUuid> rejected READ rejected WRITE setRejected NOTIFY rejectedChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY hasUnsavedChangesChanged)
public:
    using Clock = std::function<double()>; // seconds since 2001-01-01T00:00:00Z

    // Loads at once. No storage: DraftFileStorage at its default path in the data root. No
    // clock: the system's.
    explicit LocalDrafts(std::unique_ptr<DraftStorage> storage = {}, Clock now = {}, QObject *parent = nullptr);
    ~LocalDrafts() override;

    [[nodiscard]] const QList<PocketDraft> &pocketDrafts() const { return m_pocketDrafts; }
    [[nodiscard]] const QList<DeskDraft> &deskDrafts() const { return m_deskDrafts; }
    // The last failure's sentence; none after a success.
    [[nodiscard]] std::optional<QString> errorMessage() const { return m_errorMessage; }
    // False for the rest of the run once the file could not be loaded.
    [[nodiscard]] bool isAvailable() const { return m_isAvailable; }
    // What is known to be on disk.
    [[nodiscard]] const DraftEnvelope &durable() const { return m_durable; }
    // Drafts that count as unsaved and block leaving while they are listed.
    [[nodiscard]] const QSet<QUuid> &rejected() const { return m_rejected; }
    // The exact bytes last read or written; none before any file was read or written.
    [[nodiscard]] const std::optional<QByteArray> &storedBytes() const { return m_storedBytes; }
    // The revision of every draft loaded from the file, by draft id.
    [[nodiscard]] const QHash<QUuid, qint64> &revisions() const { return m_revisions; }
    [[nodiscard]] DraftStorage &storage() const { return *m_storage; }
    [[nodiscard]] double now() const { return m_now(); }

    // Observers hear only of a change.
    void setPocketDrafts(const QList<PocketDraft> &drafts);
    void setDeskDrafts(const QList<DeskDraft> &drafts);
    void setRejected(const QSet<QUuid> &rejected);

    // True while something is rejected, or the drafts differ from what is on disk.
    [[nodiscard]] bool hasUnsavedChanges() const;
    // True when leaving may go ahead: nothing unsaved, or the drafts were written now. False,
    // with errorMessage set, while drafts are rejected, the store is unavailable, or the write
    // failed.
    bool prepareToClose();
    // Writes `envelope` unless the file already holds it; the file must still hold what was last
    // read or written (or already the new bytes). False with errorMessage on failure.
    bool commit(const DraftEnvelope &envelope);

Q_SIGNALS:
    void pocketDraftsChanged();
    void deskDraftsChanged();
    void errorMessageChanged();
    void isAvailableChanged(bool isAvailable);
    void durableChanged();
    void rejectedChanged();
    void hasUnsavedChangesChanged(bool hasUnsavedChanges);

private:
    void load();
    void setErrorMessage(const std::optional<QString> &message);
    void setDurable(const DraftEnvelope &envelope);
    void updateUnsaved();

    QList<PocketDraft> m_pocketDrafts;
    QList<DeskDraft> m_deskDrafts;
    std::optional<QString> m_errorMessage;
    bool m_isAvailable = true;
    std::unique_ptr<DraftStorage> m_storage;
    Clock m_now;
    DraftEnvelope m_durable;
    std::optional<QByteArray> m_storedBytes;
    QHash<QUuid, qint64> m_revisions;
    QSet<QUuid> m_rejected;
    bool m_hasUnsavedChanges = false;
};

} // namespace plenk
