#include "app/DeferredServices.h"

#include "collections/PocketStore.h"
#include "collections/PocketWorker.h"
#include "files/FileAccess.h"
#include "platform/AppPaths.h"

namespace plenk {

std::unique_ptr<DeferredServices> DeferredServices::make(platform::UserDefaults &defaults, Parts parts)
{
    std::unique_ptr<DeferredServices> services(new DeferredServices);
    // Files first: it only reads its connected folders, resolving and listing nothing.
    services->m_files = std::make_unique<FilesController>(defaults);
    services->m_desks = std::make_unique<SavedDesks>(defaults);
    services->m_pocket = parts.pocket
        ? std::move(parts.pocket)
        : std::make_unique<PocketStore>(pocketRootPath(platform::AppPaths::fromEnvironment()),
            std::make_shared<SystemPocketSecurityScope>(), std::make_shared<AtomicPocketIndexWriter>());
    // The drafts read their file now, with the default storage and the system clock.
    services->m_drafts = parts.drafts ? std::move(parts.drafts) : std::make_unique<LocalDrafts>();
    // Capture restores its stored folder connection only; nothing is scanned.
    services->m_captureInbox = std::make_unique<CaptureFolderInbox>(
        &defaults, std::make_shared<SystemFileAccessProvider>(), std::make_shared<SystemPocketSecurityScope>());
    // The inbox reads its stored sources only; nothing is resolved or listed.
    services->m_inbox = std::make_unique<InboxController>(defaults);
    // Today last: it reads its four connection keys and nothing else.
    services->m_today = std::make_unique<TodayController>(defaults, std::move(parts.todayProvider));
    return services;
}

std::unique_ptr<DeferredServices> DeferredServices::make(platform::UserDefaults &defaults)
{
    return make(defaults, Parts {});
}

DeferredServices::~DeferredServices() = default;

} // namespace plenk
