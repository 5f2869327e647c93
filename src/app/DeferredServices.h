#pragma once

#include "app/AppServices.h"
#include "files/FilesController.h"
#include "today/TodayController.h"

#include <QtGlobal>

#include <memory>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The services of the modules without a screen of their own. Building them reads their settings
// and files, so the store builds them only when something first asks (PlenkStore::deferred).
// The desks, pocket, capture inbox and inbox services join this record as their subsystems land.
class DeferredServices final {
    Q_DISABLE_COPY_MOVE(DeferredServices)
public:
    // Builds every member; a ready-made drafts keeper and Today provider are used as given. Today
    // reads nothing here: it reads only while active and shown.
    [[nodiscard]] static std::unique_ptr<DeferredServices> make(platform::UserDefaults &defaults,
        std::unique_ptr<LocalDrafts> drafts = {}, std::unique_ptr<TodayProviding> todayProvider = {});
    ~DeferredServices();

    [[nodiscard]] FilesController &files() const { return *m_files; }
    [[nodiscard]] LocalDrafts &drafts() const { return *m_drafts; }
    [[nodiscard]] TodayController &today() const { return *m_today; }

private:
    DeferredServices(std::unique_ptr<FilesController> files, std::unique_ptr<LocalDrafts> drafts,
        std::unique_ptr<TodayController> today);

    std::unique_ptr<FilesController> m_files;
    std::unique_ptr<LocalDrafts> m_drafts;
    std::unique_ptr<TodayController> m_today;
};

} // namespace plenk
