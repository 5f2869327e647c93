#pragma once

// Stand-ins for logind and timedated, owned by a second connection to the private session bus
// that the tests run on, so that the watchers meet them exactly as they meet the real ones on
// the system bus.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <vector>

#include <poll.h>
#include <unistd.h>

namespace delegate_fakes {

class FakeLoginManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLoginManager() override
    {
        for (const int fd : m_lockEnds)
            ::close(fd);
    }

    QStringList inhibitCalls; // "what|who|why|mode"

    // Whether the last lock handed out still has an open descriptor somewhere.
    [[nodiscard]] bool lastLockHeld() const
    {
        if (m_lockEnds.empty())
            return false;
        pollfd watch {m_lockEnds.back(), POLLIN, 0};
        return ::poll(&watch, 1, 0) == 0; // a closed writer shows as POLLHUP
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        inhibitCalls.append(QStringList {what, who, why, mode}.join(u'|'));
        int fds[2] = {-1, -1};
        if (::pipe(fds) != 0)
            return {};
        m_lockEnds.push_back(fds[0]);
        QDBusUnixFileDescriptor lock(fds[1]); // duplicates it
        ::close(fds[1]);
        return lock;
    }

Q_SIGNALS:
    void PrepareForSleep(bool start);
    void PrepareForShutdown(bool start);

private:
    std::vector<int> m_lockEnds;
};

// Owns the names of logind and timedated on the session bus (or only pretends to, when told
// not to own them) and sends their signals.
class FakeSystemServices final {
public:
    explicit FakeSystemServices(bool ownNames = true)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-system-services")))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &login,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        if (ownNames) {
            // Tests run side by side on one bus: wait in line for the names.
            for (const QString &name : names())
                m_bus.interface()->registerService(name, QDBusConnectionInterface::QueueService);
            m_ownsNames = QTest::qWaitFor(
                [this] {
                    for (const QString &name : names()) {
                        if (m_bus.interface()->serviceOwner(name).value() != m_bus.baseService())
                            return false;
                    }
                    return true;
                },
                60000);
        }
    }
    ~FakeSystemServices()
    {
        for (const QString &name : names())
            m_bus.unregisterService(name);
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-system-services"));
    }
    FakeSystemServices(const FakeSystemServices &) = delete;
    FakeSystemServices &operator=(const FakeSystemServices &) = delete;

    [[nodiscard]] bool isConnected() const { return m_bus.isConnected(); }
    [[nodiscard]] bool ownsNames() const { return m_ownsNames; }

    void sleep(bool start) { Q_EMIT login.PrepareForSleep(start); }
    void shutdown(bool start) { Q_EMIT login.PrepareForShutdown(start); }
    void timezone(const QString &zone)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/timedate1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.freedesktop.timedate1") << QVariantMap {{QStringLiteral("Timezone"), zone}}
               << QStringList {};
        m_bus.send(signal);
    }

    FakeLoginManager login;

private:
    static QStringList names()
    {
        return {QStringLiteral("org.freedesktop.login1"), QStringLiteral("org.freedesktop.timedate1")};
    }

    QDBusConnection m_bus;
    bool m_ownsNames = false;
};

} // namespace delegate_fakes
