#pragma once

#include "app/AppServices.h"
#include "collections/CaptureFolderInbox.h"
#include "collections/LocalDrafts.h"
#include "collections/PocketStore.h"
#include "collections/SavedDesks.h"
#include "files/FilesController.h"
#include "files/InboxController.h"
#include "today/TodayController.h"

#include <QtGlobal>

#include <memory>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The services of the modules without a screen of their own. Building them reads their settings
// and files, so the store builds them only when something first asks (PlenkStore::deferred).
class DeferredServices final {
    Q_DISABLE_COPY_MOVE(DeferredServices)
public:
    // Ready-made parts (tests give fakes); each one absent is built with the system's defaults.
    struct Parts {
        std::unique_ptr<LocalDrafts> drafts {};
        std::unique_ptr<PocketStore> pocket {};
        std::unique_ptr<TodayProviding> todayProvider {};
    };

    // Builds every member. None touches the disk or the bus beyond reading its settings and the
    // drafts file: Pocket is created under the data root unloaded, Today reads only while active
    // and shown.
    [[nodiscard]] static std::unique_ptr<DeferredServices> make(platform::UserDefaults &defaults, Parts parts);
    [[nodiscard]] static std::unique_ptr<DeferredServices> make(platform::UserDefaults &defaults);
    ~DeferredServices();

    [[nodiscard]] FilesController &files() const { return *m_files; }
    [[nodiscard]] SavedDesks &desks() const { return *m_desks; }
    [[nodiscard]] PocketStore &pocket() const { return *m_pocket; }
    [[nodiscard]] LocalDrafts &drafts() const { return *m_drafts; }
    [[nodiscard]] CaptureFolderInbox &captureInbox() const { return *m_captureInbox; }
    [[nodiscard]] InboxController &inbox() const { return *m_inbox; }
    [[nodiscard]] TodayController &today() const { return *m_today; }

private:
    DeferredServices() = default;

    std::unique_ptr<FilesController> m_files;
    // Loaded on the main thread as the services are built; it reads one settings value.
    std::unique_ptr<SavedDesks> m_desks;
    std::unique_ptr<PocketStore> m_pocket;
    std::unique_ptr<LocalDrafts> m_drafts;
    std::unique_ptr<CaptureFolderInbox> m_captureInbox;
    std::unique_ptr<InboxController> m_inbox;
    std::unique_ptr<TodayController> m_today;
};

} // namespace plenk
