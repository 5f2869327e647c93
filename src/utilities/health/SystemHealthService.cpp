#include "utilities/health/SystemHealthService.h"

#include "utilities/health/LiveSystemHealthProvider.h"

#include "platform/BootTimeTimer.h"

namespace plenk {

SystemHealthService::SystemHealthService(
    std::unique_ptr<SystemHealthProviding> provider, bool automaticallyRefreshes, QObject *parent)
    : QObject(parent)
    , m_provider(provider ? std::move(provider) : std::make_unique<LiveSystemHealthProvider>())
    , m_automaticallyRefreshes(automaticallyRefreshes)
    , m_timer(new platform::BootTimeTimer(this))
{
    connect(m_timer, &platform::BootTimeTimer::timeout, this, &SystemHealthService::onTimeout);
    m_snapshot = m_provider->snapshot();
}

SystemHealthService::~SystemHealthService() = default;

void SystemHealthService::setSnapshot(SystemHealthSnapshot snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged(m_snapshot);
}

void SystemHealthService::refresh()
{
    setSnapshot(m_provider->snapshot());
}

void SystemHealthService::startRefreshing()
{
    if (!m_automaticallyRefreshes || m_refreshing)
        return;
    refresh();
    // A timer that cannot be armed leaves the service idle, so the next start tries again.
    m_refreshing = m_timer->startAfter(refreshInterval);
}

void SystemHealthService::stopRefreshing()
{
    m_timer->stop(); // no timeout is delivered after this
    m_refreshing = false;
}

void SystemHealthService::onTimeout()
{
    refresh();
    // An observer may have stopped the refresh meanwhile. The next reading is 15 seconds after
    // this one.
    if (m_refreshing)
        m_refreshing = m_timer->startAfter(refreshInterval);
}

} // namespace plenk
