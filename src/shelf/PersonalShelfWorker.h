#pragma once

#include "shelf/PersonalShelfProvider.h"

#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>

namespace plenk {

// A new or relocated shelf entry with its icon as PNG bytes (empty when there is none).
struct PersonalShelfMadeApp {
    PersonalShelfApp app;
    QByteArray iconData;
};

// What the worker's tasks give. Wrapped, because g++ 12 finds std::expected's comparison
// operators through a task's promise type and fails on them.
template<typename T> struct PersonalShelfAnswer {
    std::expected<T, PersonalShelfError> result;
};

// The shelf's serial worker: file work runs on its own one-thread pool, one request at a time;
// icons and launching hop to the main thread. Every access it starts it stops before it answers.
// Held through a shared pointer: a request keeps it alive until its answer, even when the store
// has gone.
class PersonalShelfWorker final : public std::enable_shared_from_this<PersonalShelfWorker> {
public:
    PersonalShelfWorker(
        std::unique_ptr<PersonalShelfProvider> provider, std::unique_ptr<PersonalShelfLaunching> launcher);
    ~PersonalShelfWorker();
    PersonalShelfWorker(const PersonalShelfWorker &) = delete;
    PersonalShelfWorker &operator=(const PersonalShelfWorker &) = delete;

    // Checks a chosen entry and bookmarks it; with `existing`, the entry must have the same
    // identifier (without regard to case) and keeps its id.
    QCoro::Task<PersonalShelfAnswer<PersonalShelfMadeApp>> makeApp(
        QString path, std::optional<PersonalShelfApp> existing);
    // Resolves and checks an entry; gives its icon.
    QCoro::Task<PersonalShelfAnswer<QByteArray>> checkApp(PersonalShelfApp app);
    // Resolves and checks an entry, then opens it with the launcher.
    QCoro::Task<PersonalShelfAnswer<void>> openApp(PersonalShelfApp app);

private:
    struct Checked {
        QString path; // where the bookmark led; its access is started
        AppBundleInspection inspection;
    };
    // On the worker thread.
    std::expected<Checked, PersonalShelfError> inspect(const PersonalShelfApp &app);
    QCoro::Task<> stopAccess(QString path);

    std::unique_ptr<PersonalShelfProvider> m_provider;
    std::unique_ptr<PersonalShelfLaunching> m_launcher;
    QThreadPool m_pool;
};

} // namespace plenk
