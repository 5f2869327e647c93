#pragma once

#include "collections/CapturePacket.h"
#include "collections/PocketDraft.h"
#include "collections/PocketItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <sys/types.h>

namespace plenk {

namespace platform {
struct AppPaths;
}

// <data root>/Pocket: "index.json", "Files" and "Trash".
[[nodiscard]] QString pocketRootPath(const platform::AppPaths &paths);

// Begins and ends access to a place the user chose. Linux has no sandbox, so the default does
// nothing, but the brackets stay where the access would be needed.
class PocketSecurityScope {
public:
    virtual ~PocketSecurityScope() = default;
    [[nodiscard]] virtual bool begin(const QString &path) = 0;
    virtual void end(const QString &path) = 0;
};

class SystemPocketSecurityScope final : public PocketSecurityScope {
public:
    [[nodiscard]] bool begin(const QString &) override { return true; }
    void end(const QString &) override { }
};

// Replaces the index with `bytes` when it still holds `expected` (nullopt: still absent).
class PocketIndexWriting {
public:
    virtual ~PocketIndexWriting() = default;
    [[nodiscard]] virtual PocketResult<void> replaceIndex(
        const QString &indexPath, const QByteArray &bytes, const std::optional<QByteArray> &expected)
        = 0;
};

// Compare-and-write through a synced temporary file beside the index (in the Pocket folder,
// never in "Files" or "Trash"), a rename and a synced folder.
class AtomicPocketIndexWriter final : public PocketIndexWriting {
public:
    static constexpr auto temporaryPrefix = ".pocket-index-";
    [[nodiscard]] PocketResult<void> replaceIndex(
        const QString &indexPath, const QByteArray &bytes, const std::optional<QByteArray> &expected) override;
};

// The identity of a file made by createFileExclusively.
struct PocketCreatedPayload {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
};

// Creates `path` (it must not exist; EEXIST is changedStorage) with mode 0600, writes and syncs
// `bytes`, then syncs the folder, so the copy is on the disk before an index can name it. On a
// failure after creation the file is removed again.
[[nodiscard]] PocketResult<PocketCreatedPayload> createFileExclusively(const QByteArray &bytes, const QString &path);
// Unlinks the created file when the path still names that very file; never fails.
void rollBackCreatedFile(const PocketCreatedPayload &payload);
// The path of the item's copy inside `root`/`folder` when it is a plain file of byteCount bytes.
[[nodiscard]] std::optional<QString> storedCopyPath(const PocketItem &item, const QString &root, const QString &folder);

// The bytes, title and extension of a file the user chose.
struct ChosenFile {
    QByteArray bytes;
    QString title;
    QString extension;
};
[[nodiscard]] PocketResult<ChosenFile> readChosenFile(const QString &path, qint64 limit);

struct PocketAddFilesResult {
    QList<PocketItem> items;
    int added = 0;
    QStringList failureLines;
};

// All of Pocket's file work. Not thread-safe: the store runs every call on one worker thread,
// one at a time, and each call runs from start to end without waiting on anything.
//
// Compare before change: every change first checks that the folders are still there and the
// index still holds exactly the bytes last read or written. The index is the commit point: a
// new copy is created and synced before the index names it, and rolled back when the index
// cannot be written; a removal moves the copy into "Trash", writes the index, then deletes it.
// What a crash leaves between those steps is cleaned up at load; anything that does not look
// like Pocket's own files stops Pocket with changedStorage, and nothing is repaired.
class PocketWorker final {
public:
    PocketWorker(
        QString rootPath, std::shared_ptr<PocketSecurityScope> scope, std::shared_ptr<PocketIndexWriting> indexWriter);

    [[nodiscard]] PocketResult<QList<PocketItem>> load();
    // Saves a note or link draft as an item with the draft's id. Saving it again unchanged
    // writes nothing; a different item under that id is DraftError::destinationConflict.
    [[nodiscard]] PocketResult<QList<PocketItem>> saveDraft(const PocketDraft &draft);
    [[nodiscard]] PocketResult<PocketAddFilesResult> addFiles(const QStringList &paths);
    [[nodiscard]] PocketResult<void> addData(
        const QByteArray &bytes, PocketKind kind, const QString &title, const QString &extension);
    // (entries, true) when the very same capture is already in Pocket (its copy, if any, still
    // holds the payload byte for byte); a different item under its id is CaptureError::conflict.
    [[nodiscard]] PocketResult<std::pair<QList<PocketItem>, bool>> importCapture(const CapturePacket &packet);
    [[nodiscard]] PocketResult<QList<PocketItem>> remove(const QUuid &id);
    [[nodiscard]] PocketResult<void> exportItem(const QUuid &id, const QString &destination);

    [[nodiscard]] PocketResult<void> checkStorageUnchanged() const;
    [[nodiscard]] PocketResult<void> checkCapacity(qint64 extraBytes) const;
    [[nodiscard]] PocketResult<void> writeIndex(const QList<PocketItem> &items);
    [[nodiscard]] PocketResult<void> reconcile(const QList<PocketItem> &items) const;

    [[nodiscard]] const QList<PocketItem> &entries() const { return m_entries; }
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] QString rootPath() const { return m_root; }
    [[nodiscard]] QString indexPath() const;
    [[nodiscard]] QString filesPath() const;
    [[nodiscard]] QString trashPath() const;

private:
    [[nodiscard]] PocketResult<void> checkFoldersUnchanged() const;

    QString m_root;
    std::shared_ptr<PocketSecurityScope> m_scope;
    std::shared_ptr<PocketIndexWriting> m_indexWriter;
    bool m_loaded = false;
    QList<PocketItem> m_entries;
    std::optional<QByteArray> m_indexData;
};

} // namespace plenk
