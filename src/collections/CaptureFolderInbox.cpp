/*
 * Runs capture work on three one-thread pools and applies each outcome on this object's own
 * thread, so the members need no lock. A call goes through run(), which counts it as busy, hands
 * copies of its inputs to a worker, and lets a continuation update the state before the count
 * drops. The setters emit only on a real change. keep() follows the same busy count but waits on
 * the store's future instead of a pool. Folder scans carry a token from m_stop, which cancelScan()
 * and the destructor trigger.
 */
#include "collections/CaptureFolderInbox.h"

#include "collections/PocketStore.h"
#include "files/FileAccess.h"
#include "platform/UserDefaults.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace plenk {

using namespace Qt::StringLiterals;

namespace {

using ScanOutcome = std::expected<CaptureScanResult, CaptureFailure>;
using ConnectOutcome = std::expected<CaptureConnectResult, CaptureFailure>;
using ReviewOutcome = std::expected<CaptureReview, CaptureError>;

QString scanReport(const CaptureScanResult &scan)
{
    const auto count = scan.packets.size();
    return count == 1 ? u"Found 1 capture."_s : u"Found %1 captures."_s.arg(count);
}

} // namespace

CaptureFolderInbox::CaptureFolderInbox(platform::UserDefaults *defaults, std::shared_ptr<FileAccessProvider> provider,
    std::shared_ptr<PocketSecurityScope> scope, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_provider(std::move(provider))
    , m_scope(std::move(scope))
{
    // One thread per pool makes calls on the same pool run one after another, while different
    // pools can overlap. The expiry of -1 keeps an idle thread alive for the next call.
    for (QThreadPool *pool : {&m_accessPool, &m_folderPool, &m_importPool}) {
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
    }
    const auto stored = m_defaults ? m_defaults->dataValue(capture::folderDefaultsKey) : std::nullopt;
    if (!stored)
        return;
    if (auto connection = CaptureFolderConnection::decode(*stored))
        setConnection(*connection);
    else
        setErrorMessage(capture::savedAccessSentence); // the stored value is kept as it is
}

CaptureFolderInbox::~CaptureFolderInbox()
{
    // The stop request comes first, so the waits below are not held up by a full folder scan.
    // Import and review work takes no token and runs to its end.
    m_stop.request_stop();
    m_accessPool.waitForDone();
    m_folderPool.waitForDone();
    m_importPool.waitForDone();
}

void CaptureFolderInbox::begin()
{
    // Overlapping calls give one pair of signals: with a second call starting during the first,
    // the count goes 1, 2, 1, 0, and true is emitted at the first step, false at the last.
    if (m_inFlight++ == 0)
        Q_EMIT isBusyChanged(true);
}

void CaptureFolderInbox::end()
{
    if (--m_inFlight == 0)
        Q_EMIT isBusyChanged(false);
}

template<typename Result, typename Work, typename Apply>
QFuture<void> CaptureFolderInbox::run(QThreadPool &pool, Work work, Apply apply)
{
    begin();
    // Passing this as context brings the continuation back to this object's thread. An early
    // return inside apply still reaches end(), and observers see the new results before isBusy
    // turns false.
    return QtConcurrent::run(&pool, std::move(work)).then(this, [this, apply](const Result &result) {
        apply(result);
        end();
    });
}

void CaptureFolderInbox::applyScan(const CaptureScanResult &scan)
{
    if (m_packets != scan.packets) {
        m_packets = scan.packets;
        Q_EMIT packetsChanged();
    }
    // The three values are stored before the one signal, so a slot reads them as a matching set.
    if (m_waitingCount != scan.waitingCount || m_skippedCount != scan.skippedCount || m_isLimited != scan.isLimited) {
        m_waitingCount = scan.waitingCount;
        m_skippedCount = scan.skippedCount;
        m_isLimited = scan.isLimited;
        Q_EMIT countsChanged();
    }
}

void CaptureFolderInbox::setConnection(const std::optional<CaptureFolderConnection> &connection)
{
    if (m_connection == connection)
        return;
    m_connection = connection;
    Q_EMIT connectionChanged();
}

void CaptureFolderInbox::setErrorMessage(const QString &message)
{
    // QString treats a null and an empty string as equal, so isNull is compared too: null stands
    // for no message.
    if (m_errorMessage == message && m_errorMessage.isNull() == message.isNull())
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void CaptureFolderInbox::setStatusMessage(const QString &message)
{
    if (m_statusMessage == message && m_statusMessage.isNull() == message.isNull())
        return;
    m_statusMessage = message;
    Q_EMIT statusMessageChanged();
}

void CaptureFolderInbox::setReview(const std::optional<CaptureReview> &review)
{
    if (m_review == review)
        return;
    m_review = review;
    Q_EMIT reviewChanged();
}

QFuture<void> CaptureFolderInbox::connectFolder(const QString &path)
{
    // The worker holds its own share of the provider and a token taken now, so it touches no
    // member of the inbox.
    return run<ConnectOutcome>(
        m_accessPool,
        [provider = m_provider, path, stop = m_stop.get_token()] {
            return connectCaptureFolder(*provider, path, stop);
        },
        [this](const ConnectOutcome &outcome) {
            // A failure leaves the earlier connection and its packets in place, and a cancelled
            // connect does not even change the message.
            if (!outcome) {
                if (outcome.error().error)
                    setErrorMessage(captureErrorSentence(*outcome.error().error));
                return;
            }
            // Written before it is shown. A write that fails is kept for this run and tried
            // again with the next write (the defaults report it themselves).
            if (m_defaults)
                m_defaults->setValue(capture::folderDefaultsKey, outcome->connection.encode());
            setErrorMessage({});
            setConnection(outcome->connection);
            applyScan(outcome->scan);
            setStatusMessage(scanReport(outcome->scan));
        });
}

QFuture<void> CaptureFolderInbox::rescan()
{
    // Nothing is started here, so the busy count stays untouched and the caller gets a finished
    // future.
    if (!m_connection) {
        setErrorMessage(capture::savedAccessSentence);
        return QtFuture::makeReadyFuture();
    }
    return run<ScanOutcome>(
        m_folderPool,
        [provider = m_provider, bookmark = m_connection->bookmark, stop = m_stop.get_token()]() -> ScanOutcome {
            // A folder moved, replaced or gone must be chosen again.
            const auto resolved = provider->resolveBookmark(bookmark);
            // These cases return a failure without an error, the same value as a cancelled scan;
            // the continuation tells them apart by its token.
            if (!resolved || resolved->isStale || !resolved->url.isLocalFile())
                return std::unexpected(CaptureFailure {});
            // Access is given back only if it was really started, and only after the scan has
            // finished reading.
            const bool started = provider->startAccessing(resolved->url);
            auto scan = scanCaptureFolder(resolved->url.toLocalFile(), stop);
            if (started)
                provider->stopAccessing(resolved->url);
            return scan;
        },
        [this, stop = m_stop.get_token()](const ScanOutcome &outcome) {
            if (!outcome) {
                // Without an error it was cancelled, or the bookmark no longer leads to the folder.
                if (outcome.error().error)
                    setErrorMessage(captureErrorSentence(*outcome.error().error));
                else if (!stop.stop_requested())
                    setErrorMessage(capture::savedAccessSentence);
                return;
            }
            setErrorMessage({});
            applyScan(*outcome);
            setStatusMessage(scanReport(*outcome));
        });
}

void CaptureFolderInbox::cancelScan()
{
    // A stop source cannot be reset once triggered. Without the fresh one, the next
    // connectFolder() or rescan() would start already cancelled.
    m_stop.request_stop();
    m_stop = std::stop_source();
}

void CaptureFolderInbox::forget()
{
    if (m_defaults)
        m_defaults->remove(capture::folderDefaultsKey);
    // An empty result clears the packets and counts through the usual setters; an open review is
    // left as it is.
    setConnection(std::nullopt);
    applyScan({});
    setErrorMessage({});
    setStatusMessage(u"Capture folder disconnected."_s);
}

QFuture<void> CaptureFolderInbox::importFile(const QString &path)
{
    return run<ReviewOutcome>(
        m_importPool, [scope = m_scope, path] { return importCaptureFile(*scope, path); },
        [this](const ReviewOutcome &outcome) {
            // On failure the previous review stays, next to the new error message.
            if (!outcome) {
                setErrorMessage(captureErrorSentence(outcome.error()));
                return;
            }
            setErrorMessage({});
            setReview(*outcome);
        });
}

QFuture<void> CaptureFolderInbox::reviewPacket(const CapturePacket &packet)
{
    // This shares the access pool with connectFolder(), so a review asked for during a connect
    // waits until that scan ends.
    return run<ReviewOutcome>(
        m_accessPool, [packet] { return makeCaptureReview(packet); },
        [this](const ReviewOutcome &outcome) {
            if (!outcome) {
                setErrorMessage(captureErrorSentence(outcome.error()));
                return;
            }
            setErrorMessage({});
            setReview(*outcome);
        });
}

QFuture<void> CaptureFolderInbox::keep(PocketStore &pocket, const CapturePacket &packet)
{
    begin();
    // The store may be destroyed before the continuation runs, hence the QPointer. The outcome is
    // read from the store's errorMessage, where null means no failure.
    return pocket.importCapture(packet).then(this, [this, store = QPointer<PocketStore>(&pocket), id = packet.id] {
        if (store && !store->errorMessage().isNull()) {
            setErrorMessage(store->errorMessage());
        } else {
            setErrorMessage({});
            // Another capture may have been opened for review meanwhile, so only the review of the
            // kept packet is closed.
            if (m_review && m_review->packet.id == id)
                setReview(std::nullopt);
        }
        end();
    });
}

} // namespace plenk
