#pragma once

#include "collections/PocketDraft.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace plenk {

namespace platform {
struct AppPaths;
}

// Which of two byte strings the drafts file holds, as DraftStorage::match tells them apart.
struct DraftFileMatch {
    bool stored = false; // the bytes last read or written (or no file, when there were none)
    bool next = false; // the bytes about to be written
    friend bool operator==(const DraftFileMatch &, const DraftFileMatch &) = default;
};

// Where LocalDrafts keeps its file. Failures come as the drafts' own cases; an error of the
// system is storageFailure.
class DraftStorage {
public:
    virtual ~DraftStorage() = default;
    // The bytes of the drafts file, or nullopt when there is none.
    [[nodiscard]] virtual std::expected<std::optional<QByteArray>, DraftError> read() = 0;
    // Whether the file holds `stored` (nullopt: there is no file) and whether it holds `next`,
    // failing as read() fails. This one compares what read() gives; a storage may tell without
    // a copy of the file.
    [[nodiscard]] virtual std::expected<DraftFileMatch, DraftError> match(
        const std::optional<QByteArray> &stored, const QByteArray &next);
    // Replaces the file with `bytes` when it still holds `expected` (nullopt: still absent) or
    // already holds `bytes`; changedStorage when it holds anything else.
    [[nodiscard]] virtual std::expected<void, DraftError> write(
        const QByteArray &bytes, const std::optional<QByteArray> &expected)
        = 0;
};

// The file "drafts.json" in "<data root>/Drafts", the only one of its kind. Only a plain regular
// file with one link at exactly its path is read; only "no such file" (or "not a folder" on the
// way) counts as no file, so a file that cannot be examined is never taken for an absent one and
// written over. Writes go through an exclusive 0600 temporary file, synced, compared once more
// just before the rename, renamed, the folder synced, and the result read back.
class DraftFileStorage final : public DraftStorage {
public:
    static constexpr auto temporaryPrefix = ".drafts-";

    explicit DraftFileStorage(QString path);

    // <data root>/Drafts and <data root>/Drafts/drafts.json
    [[nodiscard]] static QString draftsDirectoryPath(const platform::AppPaths &paths);
    [[nodiscard]] static QString defaultPath(const platform::AppPaths &paths);

    [[nodiscard]] QString path() const { return m_path; }

    [[nodiscard]] std::expected<std::optional<QByteArray>, DraftError> read() override;
    // Compares the file piece by piece, with the same refusals and failures as read().
    [[nodiscard]] std::expected<DraftFileMatch, DraftError> match(
        const std::optional<QByteArray> &stored, const QByteArray &next) override;
    [[nodiscard]] std::expected<void, DraftError> write(
        const QByteArray &bytes, const std::optional<QByteArray> &expected) override;

    // Runs just before the comparison that precedes the rename; tests change the file there.
    std::function<void()> beforeLastCheck;

private:
    QString m_path;
};

} // namespace plenk
