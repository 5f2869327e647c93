#pragma once

#include "utilities/UtilityImageOptions.h"

#include <QFuture>
#include <QThreadPool>

#include <expected>
#include <optional>

namespace plenk {

// All file and image work of the image utility, one call at a time on a thread of its own. A
// select reads the chosen file once into memory under strict checks; every later copy is made
// from those held bytes, so what is decoded is exactly what was examined. Copies appear at their
// destination complete or not at all and never replace anything.
class UtilityImageWorker final {
    Q_DISABLE_COPY_MOVE(UtilityImageWorker)
public:
    using SelectResult = std::expected<UtilityImageInfo, UtilityImageError>;
    using ExportResult = std::expected<UtilityImageExport, UtilityImageError>;

    UtilityImageWorker();
    // Waits for a call in flight; the held bytes go with the worker.
    ~UtilityImageWorker();

    // A failed select keeps the previous selection.
    [[nodiscard]] QFuture<SelectResult> select(const QUrl &url);
    // Never changes the selection, so one selection can give several copies.
    [[nodiscard]] QFuture<ExportResult> exportCopy(const QUrl &destination, const UtilityImageOptions &options);

private:
    struct Selection {
        QByteArray data;
        UtilityImageInfo info;
    };

    SelectResult selectNow(const QUrl &url);
    ExportResult exportNow(const QUrl &destination, const UtilityImageOptions &options) const;

    std::optional<Selection> m_selection; // touched only on the pool's thread
    QThreadPool m_pool; // declared last: destroyed first, so it waits before the selection goes
};

// A file URL with an absolute path, no "." or ".." component, no host but "localhost" and no
// control character.
[[nodiscard]] bool isLocalImageFileURL(const QUrl &url);

} // namespace plenk
