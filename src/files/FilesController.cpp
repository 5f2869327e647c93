/*
 * Keeps the connected folders and the selection, and signals only real changes. The roots are
 * loaded once at construction; later changes come through setRoots and stay in memory here.
 */
#include "files/FilesController.h"

#include "files/FileItemOpener.h"

namespace plenk {

// A given worker wins: accessProvider is used only when the worker is null.
FilesController::FilesController(platform::UserDefaults &defaults, std::shared_ptr<FilesWorker> worker,
    std::shared_ptr<FileItemOpening> opener, std::shared_ptr<FileAccessProvider> accessProvider, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_worker(worker ? std::move(worker)
                      : std::make_shared<FilesWorker>(
                          accessProvider ? std::move(accessProvider) : std::make_shared<SystemFileAccessProvider>()))
    , m_opener(opener ? std::move(opener) : std::make_shared<SystemFileItemOpener>())
    , m_roots(readFileRoots(defaults))
{
}

FilesController::~FilesController()
{
    // Asks a listing still held here to stop; cancelling does not wait for it.
    if (m_listingTask)
        m_listingTask->cancel();
}

void FilesController::setRoots(const QList<FileRoot> &roots)
{
    if (roots == m_roots)
        return;
    m_roots = roots;
    Q_EMIT rootsChanged();
}

void FilesController::setSelectedRootID(const std::optional<QUuid> &id)
{
    if (id == m_selectedRootID)
        return;
    m_selectedRootID = id;
    Q_EMIT selectedRootIDChanged();
}

// The selection is stored as an id and looked up on each call, so an id whose root was removed
// gives nullopt.
std::optional<FileRoot> FilesController::selectedRoot() const
{
    if (!m_selectedRootID)
        return std::nullopt;
    for (const FileRoot &root : m_roots) {
        if (root.id == *m_selectedRootID)
            return root;
    }
    return std::nullopt;
}

} // namespace plenk
