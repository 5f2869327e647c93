#pragma once

#include "files/FileAccess.h"
#include "files/InboxModel.h"

#include <QFuture>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace plenk {

// Opens an item in its usual application. Called on the main thread.
class InboxItemOpening {
public:
    virtual ~InboxItemOpening() = default;
    [[nodiscard]] virtual bool open(const QUrl &url) = 0;
};

// The desktop's default application through GIO; "no handler" is a failure.
class SystemInboxItemOpener final : public InboxItemOpening {
public:
    bool open(const QUrl &url) override;
};

struct InboxListing {
    QList<InboxItem> items;
    int skippedCount = 0;
    bool truncated = false;
};

// What the worker's coroutines give (wrapped: g++ 12 trips over std::expected in a task).
template<typename T> struct InboxAnswer {
    InboxResult<T> result;
};

// The inbox's disk work, one operation at a time on its own thread. Nothing is kept between
// calls: each operation resolves its source, works through the open folder's descriptor,
// compares every item with the identity it was listed with, and never replaces, follows a link
// or touches a file with a second hard link.
class InboxWorker final {
public:
    // Runs after a folder was validated and before it is opened (tests swap folders there).
    using AfterValidate = std::function<void(const QUrl &canonical)>;

    explicit InboxWorker(std::shared_ptr<FileAccessProvider> access = {}, AfterValidate afterValidate = {});
    ~InboxWorker();
    InboxWorker(const InboxWorker &) = delete;
    InboxWorker &operator=(const InboxWorker &) = delete;

    // A folder proven usable: its link-free canonical URL and the identity it had then.
    struct ValidFolder {
        QUrl canonicalURL;
        FileItemIdentity identity;
    };

    // A source resolved for use. Access runs on `resolvedURL` until this goes.
    class ResolvedSource {
    public:
        ResolvedSource(std::shared_ptr<FileAccessProvider> provider, QUrl resolved);
        ResolvedSource(ResolvedSource &&other) noexcept;
        ResolvedSource &operator=(ResolvedSource &&) = delete;
        ResolvedSource(const ResolvedSource &) = delete;
        ~ResolvedSource();
        QUrl resolvedURL;
        ValidFolder folder;

    private:
        std::shared_ptr<FileAccessProvider> m_provider;
    };

    // A newly chosen folder as a source of `kind`, with a bookmark of `mode`.
    QFuture<InboxResult<InboxSource>> makeSource(InboxSourceKind kind, QUrl folder, FileAccessMode mode);
    QFuture<InboxResult<InboxSource>> updateAccess(InboxSource source, FileAccessMode mode, std::optional<QUrl> chosen);
    QFuture<InboxResult<FilePreview>> preview(InboxSource source, InboxItem item);
    // Checks on the worker, opens on the calling (main) thread, stops access on the worker.
    QCoro::Task<InboxAnswer<void>> open(InboxSource source, InboxItem item, std::shared_ptr<InboxItemOpening> opener);
    QFuture<InboxResult<void>> rename(InboxSource source, InboxItem item, QString newName);
    QFuture<InboxResult<void>> move(InboxSource source, InboxItem item, QUrl destination);
    // Resolves the source, lists it and stops the access.
    QFuture<InboxResult<InboxListing>> list(InboxSource source);

    // The synchronous steps, for the worker's own thread (and tests that drive it directly).
    [[nodiscard]] InboxResult<ResolvedSource> resolveSource(const InboxSource &source) const;
    [[nodiscard]] static InboxResult<ValidFolder> validateFolder(const QUrl &url);
    [[nodiscard]] InboxResult<InboxListing> listItems(const InboxSource &source, const ValidFolder &folder) const;
    [[nodiscard]] static InboxResult<InboxItem> makeItem(
        const QByteArray &name, const InboxSource &source, const QUrl &folderURL, int folderFd);
    InboxResult<InboxSource> updateAccessNow(
        const InboxSource &source, FileAccessMode mode, const std::optional<QUrl> &chosen) const;
    InboxResult<FilePreview> previewNow(const InboxSource &source, const InboxItem &item) const;
    InboxResult<void> renameNow(const InboxSource &source, const InboxItem &item, const QString &newName) const;
    InboxResult<void> moveNow(const InboxSource &source, const InboxItem &item, const QUrl &destination) const;
    InboxResult<InboxListing> listNow(const InboxSource &source) const;

    // Whether a name's lower-cased suffix names an image type, or a text (or JSON) type or one
    // of the well-known text suffixes.
    [[nodiscard]] static bool isImageName(const QString &name);
    [[nodiscard]] static bool isTextName(const QString &name);

    static constexpr int entryLimit = 2000;
    static constexpr int itemLimit = 200;
    static constexpr qint64 imageByteLimit = 10'485'760;
    static constexpr qint64 imagePixelLimit = 40'000'000;
    static constexpr int previewEdge = 800;
    static constexpr qint64 textByteLimit = 262'144;

private:
    InboxResult<UniqueFd> openFolder(const ValidFolder &folder) const;

    std::shared_ptr<FileAccessProvider> m_access;
    AfterValidate m_afterValidate;
    mutable QThreadPool m_pool;
};

// The bytes of one item, read through the folder's descriptor and checked against the item's
// identity. `truncated`: more than the limit was there, or fewer bytes than the file's size came.
struct InboxRead {
    QByteArray bytes;
    bool truncated = false;
};
[[nodiscard]] InboxResult<InboxRead> readInboxItem(
    const InboxItem &item, int folderFd, qint64 limit, bool truncationAllowed);

// The preview of bytes already read, by the rules for images and for text.
[[nodiscard]] FilePreview inboxImagePreview(const QByteArray &bytes);
[[nodiscard]] FilePreview inboxTextPreview(const InboxRead &read);

} // namespace plenk
