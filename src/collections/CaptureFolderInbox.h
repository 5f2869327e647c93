#pragma once

#include "collections/CaptureFolder.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <stop_token>

namespace plenk {

class FileAccessProvider;
class PocketSecurityScope;
class PocketStore;

namespace platform {
class UserDefaults;
}

// The main-thread front of captures: the connected capture folder with its last scan, and the
// review of a capture file the user chose. Capture has no screen of its own; this is what a
// screen or a command would drive. The folder work runs on the access and folder workers, a
// chosen file on the import worker, each one thread; results are applied here. A failure shows
// its sentence in errorMessage. The connection is written to the user defaults whenever it
// changes; capture files are only ever read.
class CaptureFolderInbox final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureFolderInbox)
public:
    // Restores the stored connection (an unreadable value gives the saved-access sentence and is
    // left as it is). Neither resolves the bookmark nor scans.
    CaptureFolderInbox(platform::UserDefaults *defaults, std::shared_ptr<FileAccessProvider> provider,
        std::shared_ptr<PocketSecurityScope> scope, QObject *parent = nullptr);
    // Cancels a scan under way and waits for the workers.
    ~CaptureFolderInbox() override;

    [[nodiscard]] const QList<CapturePacket> &packets() const { return m_packets; }
    [[nodiscard]] bool isBusy() const { return m_inFlight > 0; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] QString statusMessage() const { return m_statusMessage; }
    [[nodiscard]] int waitingCount() const { return m_waitingCount; }
    [[nodiscard]] int skippedCount() const { return m_skippedCount; }
    [[nodiscard]] bool isLimited() const { return m_isLimited; }
    [[nodiscard]] const std::optional<CaptureFolderConnection> &connection() const { return m_connection; }
    // The review of the last chosen file or reviewed packet.
    [[nodiscard]] const std::optional<CaptureReview> &review() const { return m_review; }

    // Scans a folder the user just chose and connects it.
    QFuture<void> connectFolder(const QString &path);
    // Scans the connected folder again through its stored bookmark.
    QFuture<void> rescan();
    // Forgets the connection and the last scan.
    void forget();
    // Reviews one capture file the user chose.
    QFuture<void> importFile(const QString &path);
    // Reviews a packet of the last scan.
    QFuture<void> reviewPacket(const CapturePacket &packet);
    // Keeps a reviewed capture: hands it to Pocket's capture import.
    QFuture<void> keep(PocketStore &pocket, const CapturePacket &packet);
    // Cancels a scan under way; it ends without changing the last result.
    void cancelScan();

Q_SIGNALS:
    void packetsChanged();
    void isBusyChanged(bool isBusy);
    void errorMessageChanged();
    void statusMessageChanged();
    void countsChanged();
    void connectionChanged();
    void reviewChanged();

private:
    template<typename Result, typename Work, typename Apply>
    QFuture<void> run(QThreadPool &pool, Work work, Apply apply);
    void begin();
    void end();
    void applyScan(const CaptureScanResult &scan);
    void setConnection(const std::optional<CaptureFolderConnection> &connection);
    void setErrorMessage(const QString &message);
    void setStatusMessage(const QString &message);
    void setReview(const std::optional<CaptureReview> &review);

    platform::UserDefaults *m_defaults;
    std::shared_ptr<FileAccessProvider> m_provider;
    std::shared_ptr<PocketSecurityScope> m_scope;
    QThreadPool m_accessPool;
    QThreadPool m_folderPool;
    QThreadPool m_importPool;
    std::stop_source m_stop;
    int m_inFlight = 0;
    QList<CapturePacket> m_packets;
    QString m_errorMessage;
    QString m_statusMessage;
    int m_waitingCount = 0;
    int m_skippedCount = 0;
    bool m_isLimited = false;
    std::optional<CaptureFolderConnection> m_connection;
    std::optional<CaptureReview> m_review;
};

} // namespace plenk
