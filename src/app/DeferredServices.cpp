#include "app/DeferredServices.h"

namespace plenk {

std::unique_ptr<DeferredServices> DeferredServices::make(
    platform::UserDefaults &defaults, std::unique_ptr<LocalDrafts> drafts)
{
    // Files first: it only reads its connected folders, resolving and listing nothing.
    auto files = std::make_unique<FilesController>(defaults);
    if (!drafts)
        drafts = std::make_unique<LocalDrafts>();
    // The inbox reads its stored sources only; nothing is resolved or listed.
    auto inbox = std::make_unique<InboxController>(defaults);
    return std::unique_ptr<DeferredServices>(
        new DeferredServices(std::move(files), std::move(drafts), std::move(inbox)));
}

DeferredServices::DeferredServices(
    std::unique_ptr<FilesController> files, std::unique_ptr<LocalDrafts> drafts, std::unique_ptr<InboxController> inbox)
    : m_files(std::move(files))
    , m_drafts(std::move(drafts))
    , m_inbox(std::move(inbox))
{
}

DeferredServices::~DeferredServices() = default;

} // namespace plenk
