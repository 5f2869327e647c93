#include "app/DeferredServices.h"

namespace plenk {

std::unique_ptr<DeferredServices> DeferredServices::make(platform::UserDefaults &, std::unique_ptr<LocalDrafts> drafts)
{
    if (!drafts)
        drafts = std::make_unique<LocalDrafts>();
    return std::unique_ptr<DeferredServices>(new DeferredServices(std::move(drafts)));
}

DeferredServices::DeferredServices(std::unique_ptr<LocalDrafts> drafts)
    : m_drafts(std::move(drafts))
{
}

DeferredServices::~DeferredServices() = default;

} // namespace plenk
