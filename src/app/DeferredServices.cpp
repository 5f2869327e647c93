#include "app/DeferredServices.h"

namespace plenk {

std::unique_ptr<DeferredServices> DeferredServices::make(platform::UserDefaults &defaults,
    std::unique_ptr<LocalDrafts> drafts, std::unique_ptr<TodayProviding> todayProvider)
{
    // Files first: it only reads its connected folders, resolving and listing nothing.
    auto files = std::make_unique<FilesController>(defaults);
    if (!drafts)
        drafts = std::make_unique<LocalDrafts>();
    // Today last: it reads its four connection keys and nothing else.
    auto today = std::make_unique<TodayController>(defaults, std::move(todayProvider));
    return std::unique_ptr<DeferredServices>(
        new DeferredServices(std::move(files), std::move(drafts), std::move(today)));
}

DeferredServices::DeferredServices(
    std::unique_ptr<FilesController> files, std::unique_ptr<LocalDrafts> drafts, std::unique_ptr<TodayController> today)
    : m_files(std::move(files))
    , m_drafts(std::move(drafts))
    , m_today(std::move(today))
{
}

DeferredServices::~DeferredServices() = default;

} // namespace plenk
