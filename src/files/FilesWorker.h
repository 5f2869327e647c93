#pragma once

#include "files/FileAccess.h"
#include "files/FileModel.h"

#include <QFuture>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>

namespace plenk {

// Moves items to the trash. `location` empty: the item went, but where is not known.
class FileTrashProviding {
public:
    struct Trashed {
        QUrl location;
        QString infoPath; // the trash's record of the item, removed when it comes back
    };
    virtual ~FileTrashProviding() = default;
    // Trashes `name` inside the folder `parentFd`; `url` is where the item is now.
    [[nodiscard]] virtual FilesResult<Trashed> trashItem(int parentFd, const QByteArray &name, const QUrl &url) = 0;
    // Drops the trash's record of an item that was brought back.
    virtual void forgetRestored(const QString &infoPath) = 0;
    // Around several items trashed at once: a trash may then leave each item's record to the
    // system's write-back instead of forcing it to disk item by item.
    virtual void beginBatch() { }
    virtual void endBatch() { }
};

// Shows items in the file manager and opens them in their usual applications. Called on the
// main thread; neither blocks it.
class FileItemOpening {
public:
    virtual ~FileItemOpening() = default;
    [[nodiscard]] virtual QCoro::Task<bool> reveal(QList<QUrl> urls) = 0;
    [[nodiscard]] virtual bool open(const QUrl &url) = 0;
};

// What the worker's coroutines give. Wrapped, because g++ 12 finds std::expected's comparison
// operators through a task's promise type and fails on them.
template<typename T> struct FilesAnswer {
    FilesResult<T> result;
};

// The Files service's disk work, one request at a time on its own thread. It keeps no state
// between calls: every operation re-resolves the connected folder, walks to each item from the
// folder's descriptor and compares identities before it changes anything.
class FilesWorker final {
public:
    using BeforeReadEntry = std::function<FilesResult<void>(const QUrl &)>;
    using Progress = std::function<void(const FileListing &)>;

    explicit FilesWorker(std::shared_ptr<FileAccessProvider> accessProvider = {},
        std::shared_ptr<FileTrashProviding> trashProvider = {}, BeforeReadEntry beforeReadEntry = {},
        std::shared_ptr<FileItemOpening> opener = {});
    ~FilesWorker();
    FilesWorker(const FilesWorker &) = delete;
    FilesWorker &operator=(const FilesWorker &) = delete;

    // A connected folder resolved for use: access is started on `scopedURL` and stopped when
    // this goes; `fd` is the folder's own descriptor, checked against the bookmark.
    class ResolvedRoot {
    public:
        ResolvedRoot(std::shared_ptr<FileAccessProvider> provider, QUrl scoped);
        ResolvedRoot(ResolvedRoot &&other) noexcept;
        ResolvedRoot &operator=(ResolvedRoot &&) = delete;
        ResolvedRoot(const ResolvedRoot &) = delete;
        ~ResolvedRoot();
        QUrl scopedURL;
        QUrl folderURL;
        UniqueFd fd;
        FileItemIdentity identity;

    private:
        std::shared_ptr<FileAccessProvider> m_provider;
    };

    QFuture<FilesResult<FileRoot>> connectRoot(QUrl url, FileAccessMode mode, QList<FileRoot> roots);
    // Progress reports come on the worker's thread; each carries the entries found since the last.
    // Cancelling the future stops the listing at its next check.
    QFuture<FilesResult<FileListing>> list(FileRoot root, QUrl directory, Progress onProgress);
    QFuture<FilesResult<FileRoot>> changeAccessMode(FileRoot root, FileAccessMode mode, std::optional<QUrl> chosen);
    QFuture<FilesResult<void>> createFolder(
        FileRoot root, QUrl parent, QString name, std::optional<FileItemIdentity> expectedParent);
    QFuture<FilesResult<FileItemOutcome>> rename(FileRoot root, FileEntry entry, QString newName);
    QFuture<FilesResult<FileBatchResult>> perform(FileRoot root, QList<FileEntry> entries, FileBatchAction action);
    QFuture<FilesResult<FileItemOutcome>> transfer(FileRoot root, FileEntry entry, QUrl destination, bool copy);
    QFuture<FilesResult<void>> undo(FileRoot root, FileUndoRecord record);
    // Opens one item in its usual application; checks on the worker, opens on the main thread.
    QCoro::Task<FilesAnswer<void>> open(FileRoot root, FileEntry entry);
    QCoro::Task<FilesAnswer<void>> reveal(FileRoot root, QList<FileEntry> entries, FileItemOpening *opener = nullptr);

    // The synchronous steps, for the worker's own thread (and tests that drive it directly).
    [[nodiscard]] FilesResult<ResolvedRoot> resolveRoot(const FileRoot &root) const;
    [[nodiscard]] static FilesResult<QUrl> validateFolder(const QUrl &url);

    static constexpr int batchLimit = 500;

private:
    struct Cancel {
        std::function<bool()> isCancelled;
        [[nodiscard]] bool operator()() const { return isCancelled && isCancelled(); }
    };
    struct CheckedItem;

    FilesResult<FileRoot> connectRootNow(const QUrl &url, FileAccessMode mode, const QList<FileRoot> &roots) const;
    FilesResult<FileListing> listNow(
        const FileRoot &root, const QUrl &directory, const Progress &onProgress, const Cancel &cancel) const;
    FilesResult<FileRoot> changeAccessModeNow(
        const FileRoot &root, FileAccessMode mode, const std::optional<QUrl> &chosen) const;
    FilesResult<void> createFolderNow(const FileRoot &root, const QUrl &parent, const QString &name,
        const std::optional<FileItemIdentity> &expectedParent) const;
    FilesResult<FileItemOutcome> renameNow(const FileRoot &root, const FileEntry &entry, const QString &newName) const;
    FilesResult<FileItemOutcome> transferNow(
        const FileRoot &root, const FileEntry &entry, const QUrl &destination, bool copy, const Cancel &cancel) const;
    FilesResult<FileItemOutcome> trashNow(const FileRoot &root, const FileEntry &entry) const;
    FilesResult<FileBatchResult> performNow(const FileRoot &root, const QList<FileEntry> &entries,
        const FileBatchAction &action, const Cancel &cancel) const;
    FilesResult<void> undoNow(const FileRoot &root, const FileUndoRecord &record) const;
    FilesResult<ResolvedRoot> checkOpenable(const FileRoot &root, const QList<FileEntry> &entries) const;

    FilesResult<CheckedItem> checkItem(const ResolvedRoot &root, const FileEntry &entry, bool allowPackage) const;
    FilesResult<ContainedItem> availableDestination(const QUrl &url, const ResolvedRoot &root) const;
    FilesResult<void> checkCopyable(int parentFd, const QByteArray &name, const Cancel &cancel, bool top) const;

    std::shared_ptr<FileAccessProvider> m_access;
    std::shared_ptr<FileTrashProviding> m_trash;
    BeforeReadEntry m_beforeReadEntry;
    std::shared_ptr<FileItemOpening> m_opener;
    mutable QThreadPool m_pool;
};

// The trash of the freedesktop specification, by descriptor.
class SystemFileTrashProvider final : public FileTrashProviding {
public:
    SystemFileTrashProvider();
    // A trash with the given home folder and top-folder lookup (tests).
    SystemFileTrashProvider(QString homeTrash, std::function<std::optional<QString>(quint64)> topdirForDevice);
    ~SystemFileTrashProvider() override;
    FilesResult<Trashed> trashItem(int parentFd, const QByteArray &name, const QUrl &url) override;
    void forgetRestored(const QString &infoPath) override;
    void beginBatch() override;
    void endBatch() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plenk
