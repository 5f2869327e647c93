#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace plenk {

// logind's manager on the system bus: tells when the computer woke from sleep and when it is
// about to shut down, and can hold a delay inhibitor so that a shutdown waits for Plenk (logind
// waits at most its InhibitDelayMaxSec). Without a bus or without logind nothing is reported.
class LoginManagerWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginManagerWatcher)
public:
    explicit LoginManagerWatcher(QDBusConnection bus, QObject *parent = nullptr);
    ~LoginManagerWatcher() override;

    // Asks logind for a shutdown delay lock and keeps it until released. A shutdown that is
    // cancelled takes it again.
    void holdShutdownDelay();
    void releaseShutdownDelay();
    [[nodiscard]] bool holdsShutdownDelay() const { return m_delayLock.isValid(); }

Q_SIGNALS:
    void woke();
    void shutdownStarting();

private Q_SLOTS:
    void onPrepareForSleep(bool starting);
    void onPrepareForShutdown(bool starting);

private:
    void requestDelayLock();

    QDBusConnection m_bus;
    bool m_wantsDelayLock = false;
    bool m_lockRequested = false;
    quint64 m_lockRequestToken = 0;
    QDBusUnixFileDescriptor m_delayLock; // logind releases the lock when this descriptor closes
};

} // namespace plenk
