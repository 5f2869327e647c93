#include "app/DeferredServices.h"

#include "collections/PocketStore.h"
#include "collections/PocketWorker.h"
#include "platform/AppPaths.h"

namespace plenk {

std::unique_ptr<DeferredServices> DeferredServices::make(
    platform::UserDefaults &defaults, std::unique_ptr<LocalDrafts> drafts, std::unique_ptr<PocketStore> pocket)
{
    // Files first: it only reads its connected folders, resolving and listing nothing.
    auto files = std::make_unique<FilesController>(defaults);
    if (!pocket) {
        pocket = std::make_unique<PocketStore>(pocketRootPath(platform::AppPaths::fromEnvironment()),
            std::make_shared<SystemPocketSecurityScope>(), std::make_shared<AtomicPocketIndexWriter>());
    }
    if (!drafts)
        drafts = std::make_unique<LocalDrafts>();
    auto services = std::unique_ptr<DeferredServices>(
        new DeferredServices(std::move(files), std::move(pocket), std::move(drafts)));
    services->m_desks = std::make_unique<SavedDesks>(defaults);
    return services;
}

DeferredServices::DeferredServices(
    std::unique_ptr<FilesController> files, std::unique_ptr<PocketStore> pocket, std::unique_ptr<LocalDrafts> drafts)
    : m_files(std::move(files))
    , m_pocket(std::move(pocket))
    , m_drafts(std::move(drafts))
{
}

DeferredServices::~DeferredServices() = default;

} // namespace plenk
