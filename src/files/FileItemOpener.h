#pragma once

#include "files/FilesWorker.h"

namespace plenk {

// Opens items with the desktop's default application (GIO) and shows them in the file manager
// through org.freedesktop.FileManager1.ShowItems, falling back to opening the first item's
// folder. Neither blocks the main thread on the bus.
class SystemFileItemOpener final : public FileItemOpening {
public:
    QCoro::Task<bool> reveal(QList<QUrl> urls) override;
    bool open(const QUrl &url) override;

    // How long the file manager may take to answer before the folder is opened instead.
    static constexpr int revealTimeoutMs = 5000;
};

} // namespace plenk
