#pragma once

#include "collections/DeskModel.h"

#include <QFuture>
#include <QThreadPool>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace plenk {

class FileAccessProvider;

// What the inspection of a chosen item gives: its display name, its clean absolute path and,
// for a desktop entry, its desktop-file id.
struct DeskInspection {
    QString name;
    QString location;
    std::optional<QString> bundleIdentifier;
    friend bool operator==(const DeskInspection &, const DeskInspection &) = default;
};

// Checks the item at a chosen local file URL strictly: only the original item (no symbolic link
// anywhere in its path), a desktop entry from the applications folders as an app, any real
// directory as a folder, and as a file only a regular file that is neither executable, a script
// nor an installer, and that we may read. Stateless; runs on any thread, never blocks on a pipe.
[[nodiscard]] std::expected<DeskInspection, DeskResourceError> inspectDeskResource(
    const QUrl &url, DeskResourceKind kind);

// A failure of DeskResourceWorker::makeResource: a desk sentence, or the bookmark's own failure
// as it came.
struct DeskResourceFailure {
    DeskResourceError error = DeskResourceError::invalidSelection;
    QString bookmarkMessage; // set when the bookmark could not be made
    [[nodiscard]] QString message() const
    {
        return bookmarkMessage.isEmpty() ? deskResourceErrorMessage(error) : bookmarkMessage;
    }
};

using DeskResourceResult = std::expected<DeskResource, DeskResourceFailure>;

// Turns chosen items into desk resources, one at a time on a thread of its own. Keeps no state
// between calls; every access it starts is stopped before the call ends.
class DeskResourceWorker final {
public:
    using Inspect = std::function<std::expected<DeskInspection, DeskResourceError>(const QUrl &, DeskResourceKind)>;

    explicit DeskResourceWorker(std::shared_ptr<FileAccessProvider> access = {}, Inspect inspect = inspectDeskResource);
    ~DeskResourceWorker();
    DeskResourceWorker(const DeskResourceWorker &) = delete;
    DeskResourceWorker &operator=(const DeskResourceWorker &) = delete;

    // The work itself, on the calling thread.
    [[nodiscard]] DeskResourceResult makeResourceNow(const QUrl &url, DeskResourceKind kind) const;
    // The same on the worker's thread.
    [[nodiscard]] QFuture<DeskResourceResult> makeResource(const QUrl &url, DeskResourceKind kind);

private:
    std::shared_ptr<FileAccessProvider> m_access;
    Inspect m_inspect;
    QThreadPool m_pool;
};

} // namespace plenk
