#pragma once

// Fakes of the desktop portal, logind and the session manager, each a peer of its own on the test
// bus under a name of the test's own (so that tests running side by side never meet). Each
// records what it is asked and, like the real services, ends a hold when its caller leaves the
// bus; logind's hold is a pipe whose other end it watches for end of file.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QVariantMap>

#include <algorithm>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace plenk::test {

// A hold granted by a fake, and how it ended.
struct FakeHold {
    QString caller;
    QVariantList arguments;
    bool released = false; // Close, Uninhibit or the descriptor closed
    bool callerGone = false;
    [[nodiscard]] bool ended() const { return released || callerGone; }
};

class FakeInhibitService : public QObject {
    Q_OBJECT
public:
    ~FakeInhibitService() override { stop(); }

    // Takes `service` on a connection of its own.
    bool start(const QString &service)
    {
        m_service = service;
        m_connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
        m_watcher = std::make_unique<QDBusServiceWatcher>(
            QString(), m_connection, QDBusServiceWatcher::WatchForUnregistration);
        connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &caller) {
            for (FakeHold &hold : holds) {
                if (hold.caller == caller)
                    hold.callerGone = true;
            }
        });
        return m_connection.registerObject(m_path, this, QDBusConnection::ExportAllSlots)
            && m_connection.registerService(service);
    }
    // Leaves the bus, as a service that crashed or was replaced.
    void stop()
    {
        if (!m_connection.isConnected())
            return;
        m_watcher.reset();
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_connection = QDBusConnection(QString());
    }

    QList<FakeHold> holds;
    bool refuses = false;

    [[nodiscard]] bool allEnded() const
    {
        return std::all_of(holds.cbegin(), holds.cend(), [](const FakeHold &hold) { return hold.ended(); });
    }

protected:
    FakeInhibitService(QString path, QString connectionName)
        : m_path(std::move(path))
        , m_connectionName(std::move(connectionName) + QString::number(QCoreApplication::applicationPid()))
    {
    }

    // Records a hold for the caller of `message`; false (and an error reply) when refusing.
    bool grant(const QDBusMessage &message)
    {
        if (refuses) {
            message.setDelayedReply(true);
            m_connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
            return false;
        }
        if (m_watchesCallers)
            m_watcher->addWatchedService(message.service());
        holds.append({message.service(), message.arguments()});
        return true;
    }

    QDBusConnection m_connection {QString()};
    bool m_watchesCallers = true;

private:
    QString m_path;
    QString m_connectionName;
    QString m_service;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit FakePortalRequest(FakeHold *hold)
        : m_hold(hold)
    {
    }
    FakeHold *m_hold;
public Q_SLOTS:
    void Close() { m_hold->released = true; }
};

class FakePortal final : public FakeInhibitService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    FakePortal()
        : FakeInhibitService(QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("fake-portal"))
    {
        holds.reserve(16); // the requests point into the list
    }

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString &, uint, const QVariantMap &, const QDBusMessage &message)
    {
        if (!grant(message))
            return {};
        const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1").arg(holds.size());
        m_requests.push_back(std::make_unique<FakePortalRequest>(&holds.last()));
        m_connection.registerObject(handle, m_requests.back().get(), QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(handle);
    }

private:
    std::vector<std::unique_ptr<FakePortalRequest>> m_requests;
};

class FakeLoginManager final : public FakeInhibitService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    FakeLoginManager()
        : FakeInhibitService(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("fake-login"))
    {
        m_watchesCallers = false; // only the descriptor counts
        holds.reserve(16);
    }
    ~FakeLoginManager() override
    {
        for (const auto &[fd, notifier] : m_pipes)
            ::close(fd);
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(
        const QString &, const QString &, const QString &, const QString &, const QDBusMessage &message)
    {
        int ends[2];
        if (!grant(message) || ::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        // The block lasts until every copy of the write end is closed.
        FakeHold *hold = &holds.last();
        auto notifier = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [hold, fd = ends[0], n = notifier.get()] {
            char byte;
            if (::read(fd, &byte, 1) == 0) {
                hold->released = true;
                n->setEnabled(false);
            }
        });
        m_pipes.emplace_back(ends[0], std::move(notifier));
        QDBusUnixFileDescriptor writeEnd(ends[1]); // a copy
        ::close(ends[1]);
        return writeEnd;
    }

private:
    std::vector<std::pair<int, std::unique_ptr<QSocketNotifier>>> m_pipes;
};

class FakeSessionManager final : public FakeInhibitService {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    FakeSessionManager()
        : FakeInhibitService(QStringLiteral("/org/gnome/SessionManager"), QStringLiteral("fake-session-manager"))
    {
    }

public Q_SLOTS:
    uint Inhibit(const QString &, uint, const QString &, uint, const QDBusMessage &message)
    {
        if (!grant(message))
            return 0;
        return 100 + static_cast<uint>(holds.size());
    }
    void Uninhibit(uint cookie)
    {
        const qsizetype index = cookie - 101;
        if (index >= 0 && index < holds.size())
            holds[index].released = true;
    }
};

} // namespace plenk::test
