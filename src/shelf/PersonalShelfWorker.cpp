/*
 * Runs each shelf request as a coroutine that alternates between a one-thread pool and the thread
 * that awaits it. Provider calls are pool jobs; between them the coroutine loads an icon or
 * launches the entry. Access started by a successful job stays open across that step and ends with
 * a further job, while a failing job ends its own access. The single thread orders jobs, not whole
 * requests, so another request's job may run between a check and its stop.
 */
#include "shelf/PersonalShelfWorker.h"

#include "platform/StrictJson.h"
#include "shelf/AppBundleInspection.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace plenk {

namespace {

bool sameIdentifier(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

PersonalShelfWorker::PersonalShelfWorker(
    std::unique_ptr<PersonalShelfProvider> provider, std::unique_ptr<PersonalShelfLaunching> launcher)
    : m_provider(std::move(provider))
    , m_launcher(std::move(launcher))
{
    // One thread means that provider calls never overlap, so a provider needs no lock against this
    // worker.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("PersonalShelfWorker"));
}

PersonalShelfWorker::~PersonalShelfWorker()
{
    // Queued jobs use the worker through a bare pointer, so the pool must be idle before the
    // members go.
    m_pool.waitForDone();
}

QCoro::Task<PersonalShelfAnswer<PersonalShelfMadeApp>> PersonalShelfWorker::makeApp(
    QString path, std::optional<PersonalShelfApp> existing)
{
    // A shared pointer must already own the worker, or shared_from_this throws.
    const auto self = shared_from_this();
    struct Made {
        PersonalShelfApp app;
        QString iconName;
    };
    // `self` keeps the worker alive until this task ends, which is after the pool has run the
    // job; the jobs themselves hold no reference, so the worker is never destroyed on its own
    // pool thread. Futures and tasks are named before they are awaited throughout: g++ 12
    // destroys some temporaries of a co_await expression twice.
    auto making
        = QtConcurrent::run(&m_pool, [worker = this, path, existing]() -> std::expected<Made, PersonalShelfError> {
              PersonalShelfProvider &provider = *worker->m_provider;
              if (!provider.startAccess(path))
                  return std::unexpected(PersonalShelfError::needsAccess);
              // Once access has started, every failing return has to pass through here to end it.
              const auto fail = [&](PersonalShelfError error) {
                  provider.stopAccess(path);
                  return std::unexpected(error);
              };
              const auto inspection = provider.inspect(path);
              if (!inspection)
                  return fail(inspection.error());
              // When locating "org.example.Tool.desktop" again, "org.example.tool.desktop" is
              // accepted and "org.example.Other.desktop" gives wrongApp. A first choice has
              // nothing to compare with.
              if (existing && !sameIdentifier(existing->bundleIdentifier, inspection->bundleIdentifier))
                  return fail(PersonalShelfError::wrongApp);
              // The bookmark is of the path as chosen, so a linked export keeps following its link.
              const auto bookmark = provider.createBookmark(path);
              if (!bookmark)
                  return fail(bookmark.error());
              const QUuid id = existing ? existing->id : platform::newUuid();
              // The saved path is the inspected one, which later checks compare with; it can
              // differ from the chosen path held in the bookmark.
              return Made {
                  PersonalShelfApp {id, inspection->name, inspection->bundleIdentifier, inspection->path, *bookmark},
                  inspection->iconName};
          });
    const std::expected<Made, PersonalShelfError> made = co_await making;
    if (!made)
        co_return {std::unexpected(made.error())};
    // The icon is read while access is still started, so the stop has to come after it.
    const QByteArray icon = appIconData(made->iconName);
    auto stopping = stopAccess(path);
    co_await stopping;
    co_return {PersonalShelfMadeApp {made->app, icon}};
}

// Success returns with access started, and the caller must then call stopAccess with Checked's
// path. Every failure leaves no access open.
std::expected<PersonalShelfWorker::Checked, PersonalShelfError> PersonalShelfWorker::inspect(
    const PersonalShelfApp &app)
{
    const auto resolution = m_provider->resolveBookmark(app.bookmarkData, app.bundleIdentifier);
    if (!resolution)
        return std::unexpected(resolution.error());
    if (resolution->isStale)
        return std::unexpected(PersonalShelfError::staleBookmark);
    const QString &path = resolution->path;
    if (!m_provider->startAccess(path))
        return std::unexpected(PersonalShelfError::needsAccess);
    const auto fail = [&](PersonalShelfError error) {
        m_provider->stopAccess(path);
        return std::unexpected(error);
    };
    const auto inspection = m_provider->inspect(path);
    if (!inspection)
        return fail(inspection.error());
    if (!sameIdentifier(app.bundleIdentifier, inspection->bundleIdentifier))
        return fail(PersonalShelfError::wrongApp);
    // The identifier is tested first, so movedApp means the right entry at a new path: saved in
    // /usr/share/applications, say, but now found in the user's own folder.
    if (app.path != inspection->path)
        return fail(PersonalShelfError::movedApp);
    return Checked {path, *inspection};
}

// The path is taken by value because the coroutine may outlast the caller's string.
QCoro::Task<> PersonalShelfWorker::stopAccess(QString path)
{
    const auto self = shared_from_this();
    auto stopping = QtConcurrent::run(&m_pool, [worker = this, path] { worker->m_provider->stopAccess(path); });
    co_await stopping;
}

QCoro::Task<PersonalShelfAnswer<QByteArray>> PersonalShelfWorker::checkApp(PersonalShelfApp app)
{
    const auto self = shared_from_this();
    auto checking = QtConcurrent::run(&m_pool, [worker = this, app] { return worker->inspect(app); });
    const auto checked = co_await checking;
    if (!checked)
        co_return {std::unexpected(checked.error())};
    const QByteArray icon = appIconData(checked->inspection.iconName);
    auto stopping = stopAccess(checked->path);
    co_await stopping;
    co_return {icon};
}

QCoro::Task<PersonalShelfAnswer<void>> PersonalShelfWorker::openApp(PersonalShelfApp app)
{
    const auto self = shared_from_this();
    auto checking = QtConcurrent::run(&m_pool, [worker = this, app] { return worker->inspect(app); });
    const auto checked = co_await checking;
    if (!checked)
        co_return {std::unexpected(checked.error())};
    // Access stays open until the launcher's future has finished.
    auto opening = m_launcher->open(checked->path);
    const bool opened = co_await opening;
    auto stopping = stopAccess(checked->path);
    co_await stopping;
    // Tested only after the stop, so a failed launch gives its access back too.
    if (!opened)
        co_return {std::unexpected(PersonalShelfError::launchFailed)};
    co_return {};
}

} // namespace plenk
