/*
 * Keeps the drafts being edited beside a copy of what the drafts file is known to hold, and writes
 * only when the two differ. Loading fills both sides from one read; the public setters then leave
 * the saved side alone. Closing goes through prepareToClose to commit, which encodes the envelope,
 * compares the file with the bytes last seen, writes, and only then moves the saved side forward.
 * The comparison relies on m_storedBytes and m_durable describing the same contents, so commit
 * replaces them together.
 */
#include "collections/LocalDrafts.h"

#include "platform/AppPaths.h"
#include "platform/StrictJson.h"

#include <QDateTime>

namespace plenk {

std::expected<DraftFileMatch, DraftError> DraftStorage::match(
    const std::optional<QByteArray> &stored, const QByteArray &next)
{
    const auto onDisk = read();
    if (!onDisk)
        return std::unexpected(onDisk.error());
    // Two absent values compare equal, so stored is also true when no file was expected and none
    // exists. next needs a real file, since an absent one cannot hold the new bytes.
    return DraftFileMatch {.stored = *onDisk == stored, .next = *onDisk && **onDisk == next};
}

LocalDrafts::LocalDrafts(std::unique_ptr<DraftStorage> storage, Clock now, QObject *parent)
    : QObject(parent)
    , m_storage(storage ? std::move(storage)
                        : std::make_unique<DraftFileStorage>(
                            DraftFileStorage::defaultPath(platform::AppPaths::fromEnvironment())))
    , m_now(now ? std::move(now)
                : Clock([] { return platform::unixToReference(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0); }))
{
    load();
}

LocalDrafts::~LocalDrafts() = default;

void LocalDrafts::load()
{
    // Sets the members directly, without signals: load runs inside the constructor, before anyone
    // can have connected.
    const auto unavailable = [this] {
        // Whatever the cause, the file stays as it is and nothing is written this run.
        m_isAvailable = false;
        m_errorMessage = draftErrorMessage(DraftError::unavailable);
    };
    auto read = m_storage->read();
    if (!read) {
        unavailable();
        return;
    }
    m_storedBytes = std::move(*read);
    // No file yet is a normal first run: the drafts stay empty and the store stays available.
    if (!m_storedBytes)
        return;
    if (m_storedBytes->size() > drafts::maxFileBytes) {
        unavailable();
        return;
    }
    auto envelope = decodeDraftEnvelope(*m_storedBytes);
    if (!envelope || !envelope->isValid()) {
        unavailable();
        return;
    }
    m_durable = std::move(*envelope);
    m_pocketDrafts = m_durable.pocket;
    m_deskDrafts = m_durable.desks;
    // Records the revisions as they were in the file; later edits through the setters do not touch
    // them.
    for (const PocketDraft &draft : m_pocketDrafts)
        m_revisions.insert(draft.id, draft.revision);
    for (const DeskDraft &draft : m_deskDrafts)
        m_revisions.insert(draft.id, draft.revision);
}

void LocalDrafts::setPocketDrafts(const QList<PocketDraft> &drafts)
{
    if (m_pocketDrafts == drafts)
        return;
    m_pocketDrafts = drafts;
    Q_EMIT pocketDraftsChanged();
    updateUnsaved();
}

void LocalDrafts::setDeskDrafts(const QList<DeskDraft> &drafts)
{
    if (m_deskDrafts == drafts)
        return;
    m_deskDrafts = drafts;
    Q_EMIT deskDraftsChanged();
    updateUnsaved();
}

void LocalDrafts::setRejected(const QSet<QUuid> &rejected)
{
    if (m_rejected == rejected)
        return;
    m_rejected = rejected;
    Q_EMIT rejectedChanged();
    updateUnsaved();
}

void LocalDrafts::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void LocalDrafts::setDurable(const DraftEnvelope &envelope)
{
    if (m_durable == envelope)
        return;
    m_durable = envelope;
    Q_EMIT durableChanged();
    updateUnsaved();
}

void LocalDrafts::updateUnsaved()
{
    // Computed afresh each time; the member only remembers the last announced answer, so that the
    // signal goes out on a real change. Callers must assign their new value before calling this.
    const bool unsaved = hasUnsavedChanges();
    if (unsaved == m_hasUnsavedChanges)
        return;
    m_hasUnsavedChanges = unsaved;
    Q_EMIT hasUnsavedChangesChanged(unsaved);
}

bool LocalDrafts::hasUnsavedChanges() const
{
    if (!m_rejected.isEmpty())
        return true;
    // The lists compare in order, so moving a draft counts as a change even when no text differs.
    return m_durable.version != 1 || m_pocketDrafts != m_durable.pocket || m_deskDrafts != m_durable.desks;
}

bool LocalDrafts::prepareToClose()
{
    if (!hasUnsavedChanges())
        return true;
    if (!m_rejected.isEmpty())
        return false;
    if (!m_isAvailable) {
        setErrorMessage(draftErrorMessage(DraftError::unavailable));
        return false;
    }
    return commit(DraftEnvelope {1, m_pocketDrafts, m_deskDrafts});
}

bool LocalDrafts::commit(const DraftEnvelope &envelope)
{
    const auto failWith = [this](DraftError error) {
        setErrorMessage(draftErrorMessage(error));
        return false;
    };
    // Encoded once: the size rule and the write use the same bytes.
    const auto bytes = envelope.isValid() ? encodeDraftEnvelope(envelope) : std::nullopt;
    // The limit is inclusive and the same one load applies, so a file written here is not refused
    // for its size at the next start.
    if (!bytes || bytes->size() > drafts::maxFileBytes)
        return failWith(DraftError::tooLarge);

    // Compared in place: the file is not read into a copy beside the two in memory.
    const auto onDisk = m_storage->match(m_storedBytes, *bytes);
    if (!onDisk)
        return failWith(onDisk.error());
    // Changed, created or removed by someone else since it was last read or written: theirs.
    if (!onDisk->stored && !onDisk->next)
        return failWith(DraftError::changedStorage);
    if (onDisk->stored && envelope == m_durable) {
        setErrorMessage(std::nullopt);
        return true;
    }

    // When the file already holds the new bytes but not the old ones, those new bytes are what
    // write is told to expect. The call then succeeds or fails like any other, and the saved side
    // catches up with the file.
    const std::optional<QByteArray> &expected = onDisk->stored ? m_storedBytes : bytes;
    if (const auto written = m_storage->write(*bytes, expected); !written)
        return failWith(written.error());
    // Reached only after a successful write, so a failure leaves both records at the previous
    // contents. The bytes go first because setDurable emits signals, and a listener may ask for
    // storedBytes.
    m_storedBytes = *bytes;
    setDurable(envelope);
    setErrorMessage(std::nullopt);
    return true;
}

} // namespace plenk
