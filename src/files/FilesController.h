#pragma once

#include "files/FileModel.h"
#include "files/FilesWorker.h"

#include <QFuture>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The Files module's state on the main thread: the connected folders, the one in use and what a
// Files screen would show. It owns the disk worker and the opener. It is made by the deferred
// services and resolves, lists or reads nothing when it is made.
class FilesController final : public QObject {
    Q_OBJECT
public:
    struct UndoGroup {
        QUuid id;
        QString title;
        QList<FileUndoRecord> records;
    };

    // Without a worker, one over `accessProvider` with the system trash and no entry hook; without
    // an opener, the system one.
    FilesController(platform::UserDefaults &defaults, std::shared_ptr<FilesWorker> worker = {},
        std::shared_ptr<FileItemOpening> opener = {}, std::shared_ptr<FileAccessProvider> accessProvider = {},
        QObject *parent = nullptr);
    ~FilesController() override;

    [[nodiscard]] const QList<FileRoot> &roots() const { return m_roots; }
    void setRoots(const QList<FileRoot> &roots);
    [[nodiscard]] std::optional<QUuid> selectedRootID() const { return m_selectedRootID; }
    void setSelectedRootID(const std::optional<QUuid> &id);
    // The connected folder whose id is selected; none when nothing matches.
    [[nodiscard]] std::optional<FileRoot> selectedRoot() const;

    [[nodiscard]] std::optional<QUrl> currentDirectoryURL() const { return m_currentDirectoryURL; }
    [[nodiscard]] std::optional<FileItemIdentity> currentDirectoryIdentity() const
    {
        return m_currentDirectoryIdentity;
    }
    [[nodiscard]] const QList<FileEntry> &entries() const { return m_entries; }
    [[nodiscard]] const QSet<QUrl> &selectionIDs() const { return m_selectionIDs; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] bool isListing() const { return m_isListing; }
    [[nodiscard]] int listingScannedCount() const { return m_listingScannedCount; }
    [[nodiscard]] int listingSkippedCount() const { return m_listingSkippedCount; }
    [[nodiscard]] bool listingWasCancelled() const { return m_listingWasCancelled; }
    [[nodiscard]] std::optional<QString> errorMessage() const { return m_errorMessage; }
    [[nodiscard]] std::optional<QString> lastActionMessage() const { return m_lastActionMessage; }
    [[nodiscard]] std::optional<FilePreview> preview() const { return m_preview; }
    [[nodiscard]] const std::optional<FileBatchResult> &lastBatchResult() const { return m_lastBatchResult; }
    [[nodiscard]] const std::optional<FileUndoResult> &lastUndoResult() const { return m_lastUndoResult; }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool showHidden() const { return m_showHidden; }
    [[nodiscard]] FileSort sort() const { return m_sort; }
    [[nodiscard]] bool sortAscending() const { return m_sortAscending; }
    [[nodiscard]] const QList<UndoGroup> &undoGroups() const { return m_undoGroups; }

    [[nodiscard]] FilesWorker &worker() const { return *m_worker; }
    [[nodiscard]] FileItemOpening &opener() const { return *m_opener; }

Q_SIGNALS:
    void rootsChanged();
    void selectedRootIDChanged();

private:
    platform::UserDefaults &m_defaults;
    std::shared_ptr<FilesWorker> m_worker;
    std::shared_ptr<FileItemOpening> m_opener;

    QList<FileRoot> m_roots;
    std::optional<QUuid> m_selectedRootID;
    std::optional<QUrl> m_currentDirectoryURL;
    std::optional<FileItemIdentity> m_currentDirectoryIdentity;
    QList<FileEntry> m_entries;
    QSet<QUrl> m_selectionIDs;
    bool m_isBusy = false;
    bool m_isListing = false;
    int m_listingScannedCount = 0;
    int m_listingSkippedCount = 0;
    bool m_listingWasCancelled = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_lastActionMessage;
    std::optional<FilePreview> m_preview;
    std::optional<FileBatchResult> m_lastBatchResult;
    std::optional<FileUndoResult> m_lastUndoResult;
    QString m_query;
    bool m_showHidden = false;
    FileSort m_sort = FileSort::name;
    bool m_sortAscending = true;
    int m_revision = 0;
    std::optional<QFuture<FilesResult<FileListing>>> m_listingTask;
    QList<UndoGroup> m_undoGroups;
};

} // namespace plenk
