/*
 * Runs each Pocket operation on a pool of one thread and applies its result on the thread this
 * object lives in, where the items, messages and busy state change. An operation gives run() two
 * functions: the first calls the worker and packs the answer into an Outcome, the second sets what
 * is particular to that operation and runs only after a success. The worker is called from pool
 * tasks alone, and its lists come back by value, so neither side needs a lock. The setters stay
 * silent when nothing differs.
 */
#include "collections/PocketStore.h"

#include "collections/PocketWorker.h"

#include <QtConcurrent/QtConcurrentRun>

namespace plenk {

using namespace Qt::StringLiterals;

PocketStore::PocketStore(QString rootPath, std::shared_ptr<PocketSecurityScope> scope,
    std::shared_ptr<PocketIndexWriting> indexWriter, QObject *parent)
    : QObject(parent)
    , m_rootPath(std::move(rootPath))
    , m_worker(std::make_shared<PocketWorker>(m_rootPath, std::move(scope), std::move(indexWriter)))
{
    // One thread: the worker's operations never overlap and run in the order called.
    m_pool.setMaxThreadCount(1);
    // The thread never expires when idle, so one thread serves the worker for as long as the pool
    // lives.
    m_pool.setExpiryTimeout(-1);
}

PocketStore::~PocketStore()
{
    // Operations still queued are carried out too, not just the one under way, so a change that
    // was called for reaches the disk before the members go.
    m_pool.waitForDone();
}

void PocketStore::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    Q_EMIT isBusyChanged(busy);
}

void PocketStore::setItems(const QList<PocketItem> &items)
{
    if (m_items == items)
        return;
    m_items = items;
    Q_EMIT itemsChanged();
}

void PocketStore::setErrorMessage(const QString &message)
{
    // QString's == takes a null and an empty text as equal, but only null means no message here,
    // so nullness is compared as well.
    if (m_errorMessage == message && m_errorMessage.isNull() == message.isNull())
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void PocketStore::setStatusMessage(const QString &message)
{
    if (m_statusMessage == message && m_statusMessage.isNull() == message.isNull())
        return;
    m_statusMessage = message;
    Q_EMIT statusMessageChanged();
}

void PocketStore::setHasLoaded(bool loaded)
{
    if (m_hasLoaded == loaded)
        return;
    m_hasLoaded = loaded;
    Q_EMIT hasLoadedChanged();
}

void PocketStore::setFailureLines(const QStringList &lines)
{
    if (m_failureLines == lines)
        return;
    m_failureLines = lines;
    Q_EMIT failureLinesChanged();
}

void PocketStore::clearMessages()
{
    setErrorMessage({});
    setStatusMessage({});
    setFailureLines({});
}

template<typename Work, typename Apply> QFuture<void> PocketStore::run(Work work, Apply apply)
{
    // Counted up and down on this object's thread only. With load() and addFiles() called in a row
    // it reaches 2; the first result leaves 1 and stays busy, the second leaves 0 and clears it.
    ++m_inFlight;
    setBusy(true);
    // The task keeps its own share of the worker and does not touch this object from the pool
    // thread.
    std::shared_ptr<PocketWorker> worker = m_worker;
    return QtConcurrent::run(&m_pool, [worker, work] {
        return work(*worker);
    }).then(this, [this, apply](const Outcome &outcome) {
        if (outcome.failure) {
            setErrorMessage(outcome.failure->sentence());
        } else {
            setErrorMessage({});
            // Set before apply, so that whoever hears captureImported already finds the new list
            // in items().
            setItems(outcome.items);
            apply(outcome);
        }
        // Busy clears only once the last result in flight is applied.
        if (--m_inFlight == 0)
            setBusy(false);
    });
}

QFuture<void> PocketStore::load()
{
    return run(
        [](PocketWorker &worker) {
            // A failed load leaves hasLoaded false, and load() can be called again.
            const auto loaded = worker.load();
            return loaded ? Outcome {{}, *loaded, {}, 0} : Outcome {loaded.error(), {}, {}, 0};
        },
        [this](const Outcome &) { setHasLoaded(true); });
}

QFuture<void> PocketStore::saveDraft(const PocketDraft &draft)
{
    return run(
        [draft](PocketWorker &worker) {
            const auto saved = worker.saveDraft(draft);
            return saved ? Outcome {{}, *saved, {}, 0} : Outcome {saved.error(), {}, {}, 0};
        },
        [this](const Outcome &) { setStatusMessage(u"Saved to Pocket."_s); });
}

QFuture<void> PocketStore::addFiles(const QStringList &paths)
{
    return run(
        [paths](PocketWorker &worker) {
            const auto result = worker.addFiles(paths);
            // Files that were refused do not make the call a failure: they come back as lines
            // beside the items that were added. Only an error of the whole call ends here.
            if (!result)
                return Outcome {result.error(), {}, {}, 0};
            return Outcome {{}, result->items, result->failureLines, result->added};
        },
        [this](const Outcome &outcome) {
            setFailureLines(outcome.failureLines);
            setStatusMessage(
                outcome.added == 1 ? u"Added 1 file to Pocket."_s : u"Added %1 files to Pocket."_s.arg(outcome.added));
        });
}

QFuture<void> PocketStore::addData(
    const QByteArray &bytes, PocketKind kind, const QString &title, const QString &extension)
{
    return run(
        [bytes, kind, title, extension](PocketWorker &worker) {
            // The worker's addData returns no list, so entries() is read in the same task, before
            // another operation can change it.
            const auto added = worker.addData(bytes, kind, title, extension);
            return added ? Outcome {{}, worker.entries(), {}, 1} : Outcome {added.error(), {}, {}, 0};
        },
        [this](const Outcome &) { setStatusMessage(u"Added to Pocket."_s); });
}

QFuture<void> PocketStore::importCapture(const CapturePacket &packet)
{
    return run(
        [packet](PocketWorker &worker) {
            const auto imported = worker.importCapture(packet);
            if (!imported)
                return Outcome {imported.error(), {}, {}, 0};
            return Outcome {{}, imported->first, {}, imported->second ? 0 : 1};
        },
        [this, id = packet.id](const Outcome &outcome) {
            const bool already = outcome.added == 0;
            setStatusMessage(already ? u"This capture is already in Pocket."_s : u"Added the capture to Pocket."_s);
            Q_EMIT captureImported(id, already);
        });
}

QFuture<void> PocketStore::remove(const QUuid &id)
{
    return run(
        [id](PocketWorker &worker) {
            // Removing an id that is not in the list is a success with the list as it was.
            const auto removed = worker.remove(id);
            return removed ? Outcome {{}, *removed, {}, 0} : Outcome {removed.error(), {}, {}, 0};
        },
        [this](const Outcome &) { setStatusMessage(u"Removed from Pocket."_s); });
}

QFuture<void> PocketStore::exportItem(const QUuid &id, const QString &destination)
{
    return run(
        [id, destination](PocketWorker &worker) {
            const auto exported = worker.exportItem(id, destination);
            return exported ? Outcome {{}, worker.entries(), {}, 0} : Outcome {exported.error(), {}, {}, 0};
        },
        [this](const Outcome &) { setStatusMessage(u"Exported a copy from Pocket."_s); });
}

} // namespace plenk
