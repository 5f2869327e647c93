#pragma once

#include "utilities/KeepAwakeProvider.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace plenk {

// Where the keep-awake is asked for: the desktop portal and the session manager on the session
// bus, logind on the system bus. Tests point the names at fakes of their own.
struct KeepAwakeServices {
    QDBusConnection sessionBus;
    // None: the system bus, connected when first needed rather than while Plenk starts.
    std::optional<QDBusConnection> systemBus;
    QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    QString loginManager = QStringLiteral("org.freedesktop.login1");
    QString sessionManager = QStringLiteral("org.gnome.SessionManager");

    [[nodiscard]] static KeepAwakeServices standard();
};

// Keeps the computer from idle sleep while letting the display sleep: the portal's Inhibit
// (suspend) where a portal runs, otherwise a logind "idle" block held as a descriptor plus the
// session manager's suspend inhibitor where one runs. Every hold is tied to our bus connection
// or to the descriptor, so it ends with the process, however it ends; the descriptor is
// close-on-exec, so no program started from Plenk keeps it. The hold has no timeout of its own:
// the session's timer releases it.
class SystemKeepAwakeProvider final : public QObject, public KeepAwakeProviding {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemKeepAwakeProvider)
public:
    static const QString reason;

    explicit SystemKeepAwakeProvider(
        KeepAwakeServices services = KeepAwakeServices::standard(), QObject *parent = nullptr);
    ~SystemKeepAwakeProvider() override;

    // True while a hold is kept and the service that granted it is still the one running.
    [[nodiscard]] bool isActive() const override;
    [[nodiscard]] QCoro::Task<std::expected<void, KeepAwakeError>> start(double seconds) override;
    // Sends the releases without waiting for their replies and closes the descriptor; a start
    // still in flight releases what it is granted. Never fails.
    std::expected<void, KeepAwakeError> release() override;

private:
    struct PortalHold {
        QString owner;
        QString handle;
    };
    struct LoginHold {
        QString owner;
        QDBusUnixFileDescriptor descriptor;
    };
    struct SessionManagerHold {
        QString owner;
        uint cookie = 0;
    };

    QCoro::Task<bool> inhibitThroughPortal(quint64 generation);
    QCoro::Task<bool> inhibitThroughLoginManager(quint64 generation);
    QCoro::Task<bool> inhibitThroughSessionManager(quint64 generation);
    void unwatch(QDBusServiceWatcher &watcher, const QString &owner);
    QDBusConnection systemBus();
    QDBusServiceWatcher &systemWatcher();
    void releasePortal();
    void releaseLogin();
    void releaseSessionManager();

    KeepAwakeServices m_services;
    std::unique_ptr<QDBusServiceWatcher> m_sessionWatcher;
    std::unique_ptr<QDBusServiceWatcher> m_systemWatcher;
    std::optional<PortalHold> m_portal;
    std::optional<LoginHold> m_login;
    std::optional<SessionManagerHold> m_sessionManager;
    // Raised by release(): a start that sees it moved gives up what it is granted.
    quint64 m_generation = 0;
    bool m_starting = false;
};

} // namespace plenk
