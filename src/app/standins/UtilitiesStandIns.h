#pragma once

#include "app/standins/StandInCallLog.h"

#include <QtGlobal>

namespace plenk {

// Stand-ins for the computer utilities until they land.

// The health check-in: what the store's display gate starts and stops.
class SystemHealthServiceStandIn final : public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(SystemHealthServiceStandIn)
public:
    // Takes its first reading at once.
    explicit SystemHealthServiceStandIn(bool automaticallyRefreshes)
        : m_automaticallyRefreshes(automaticallyRefreshes)
    {
    }
    ~SystemHealthServiceStandIn() = default;

    [[nodiscard]] bool automaticallyRefreshes() const { return m_automaticallyRefreshes; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    // Reads the provider once and keeps the snapshot.
    void takeReading() { record(QStringLiteral("health.takeReading")); }
    void startRefreshing()
    {
        record(QStringLiteral("health.startRefreshing"));
        m_refreshing = true;
    }
    void stopRefreshing()
    {
        if (!m_refreshing)
            return;
        record(QStringLiteral("health.stopRefreshing"));
        m_refreshing = false;
    }

private:
    bool m_automaticallyRefreshes;
    bool m_refreshing = false;
};

} // namespace plenk
