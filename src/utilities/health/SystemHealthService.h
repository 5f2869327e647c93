#pragma once

#include "utilities/health/SystemHealthProviding.h"
#include "utilities/health/SystemHealthSnapshot.h"

#include <QObject>

#include <memory>

namespace plenk {

namespace platform {
class BootTimeTimer;
}

// The latest health reading, on the main thread. It reads once when created; while refreshing
// (which the store allows only while somebody can see a reading) it reads at once and then every
// 15 seconds on the sleep-inclusive clock. Idle, nothing is armed.
class SystemHealthService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemHealthService)
    Q_PROPERTY(plenk::SystemHealthSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
public:
    static constexpr double refreshInterval = 15.0;

    // With no provider, the live one.
    explicit SystemHealthService(std::unique_ptr<SystemHealthProviding> provider = {},
        bool automaticallyRefreshes = true, QObject *parent = nullptr);
    ~SystemHealthService() override;

    [[nodiscard]] const SystemHealthSnapshot &snapshot() const { return m_snapshot; }
    [[nodiscard]] bool automaticallyRefreshes() const { return m_automaticallyRefreshes; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }

    // Takes one reading now (the System screen's Refresh).
    void refresh();
    // Reads at once and starts the 15-second refresh; nothing when it runs already or the
    // service does not refresh automatically.
    void startRefreshing();
    // Harmless when nothing runs.
    void stopRefreshing();

Q_SIGNALS:
    void snapshotChanged(const plenk::SystemHealthSnapshot &snapshot);

private:
    void setSnapshot(SystemHealthSnapshot snapshot);
    void onTimeout();

    SystemHealthSnapshot m_snapshot;
    std::unique_ptr<SystemHealthProviding> m_provider;
    bool m_automaticallyRefreshes;
    bool m_refreshing = false;
    platform::BootTimeTimer *m_timer; // child; armed only while refreshing
};

} // namespace plenk
