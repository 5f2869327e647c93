#pragma once

#include "app/AppServices.h"
#include "collections/PocketStore.h"
#include "collections/SavedDesks.h"
#include "files/FilesController.h"

#include <QtGlobal>

#include <memory>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The services of the modules without a screen of their own. Building them reads their settings
// and files, so the store builds them only when something first asks (PlenkStore::deferred).
// The desks, pocket, capture inbox, inbox and today services join this record as their
// subsystems land.
class DeferredServices final {
    Q_DISABLE_COPY_MOVE(DeferredServices)
public:
    // Builds every member; a ready-made Pocket store or drafts keeper is used as given. Pocket
    // is created under the data root without touching the disk.
    [[nodiscard]] static std::unique_ptr<DeferredServices> make(platform::UserDefaults &defaults,
        std::unique_ptr<LocalDrafts> drafts = {}, std::unique_ptr<PocketStore> pocket = {});
    ~DeferredServices();

    [[nodiscard]] FilesController &files() const { return *m_files; }
    [[nodiscard]] PocketStore &pocket() const { return *m_pocket; }
    [[nodiscard]] LocalDrafts &drafts() const { return *m_drafts; }
    [[nodiscard]] SavedDesks &desks() const { return *m_desks; }

private:
    DeferredServices(std::unique_ptr<FilesController> files, std::unique_ptr<PocketStore> pocket,
        std::unique_ptr<LocalDrafts> drafts);

    std::unique_ptr<FilesController> m_files;
    std::unique_ptr<PocketStore> m_pocket;
    std::unique_ptr<LocalDrafts> m_drafts;
    // Loaded on the main thread as the services are built; it reads one settings value.
    std::unique_ptr<SavedDesks> m_desks;
};

} // namespace plenk
