#pragma once

#include "platform/ApplicationId.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;

namespace plenk {

namespace platform {
class BootTimeTimer;
}

// Whether anything can show our notifications.
enum class NotificationServerState {
    noSessionBus, // no session bus to talk to
    absent, // nobody owns the service name and the bus cannot start anyone for it
    activatable, // nobody owns it now, but the bus starts a server on the first call
    running, // a server owns the name
};

enum class NotificationCentreError { noSessionBus, noServer, timerUnavailable };
[[nodiscard]] QString message(NotificationCentreError error);

struct NotificationContent {
    QString title;
    QString body;
};

struct NotificationCentreOptions {
    // The well-known name of the desktop's notification server; tests pass one of their own.
    QString service = QStringLiteral("org.freedesktop.Notifications");
    QString appName;
    QString appIcon;
    // Desktop-file id without ".desktop", sent as the "desktop-entry" hint; none when empty.
    QString desktopEntry;
    // Label of the "default" action (the click on the notification's body).
    QString defaultActionLabel;

    // What Plenk itself sends: its name, its desktop entry (the server finds the icon through
    // it) and the label of the click on a Focus notification.
    [[nodiscard]] static NotificationCentreOptions plenk()
    {
        NotificationCentreOptions options;
        options.appName = QStringLiteral("Plenk");
        options.desktopEntry = platform::applicationId;
        options.defaultActionLabel = QStringLiteral("Open Focus");
        return options;
    }
};

// An in-process notification centre over org.freedesktop.Notifications. Requests wait here on
// the boot-time clock (so a moment that passes during suspend fires just after resume) and are
// sent with Notify when due, without sound. "Delivered" are the notifications shown and not yet
// reported closed. Pending requests live only as long as this object. Every D-Bus call is
// asynchronous.
class NotificationCentre final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCentre)
public:
    explicit NotificationCentre(
        QDBusConnection connection, NotificationCentreOptions options = {}, QObject *parent = nullptr);
    ~NotificationCentre() override;

    // Schedules `identifier` to be shown `interval` seconds from now (clamped to zero and
    // about thirty years). An identifier already pending is replaced; one already shown is
    // replaced on screen when the new request is due.
    std::expected<void, NotificationCentreError> add(
        const QString &identifier, const NotificationContent &content, double interval);
    [[nodiscard]] QStringList pendingIdentifiers() const;
    [[nodiscard]] QStringList deliveredIdentifiers() const;
    void removePending(const QStringList &identifiers);
    // Asks the server to close these notifications; they leave the delivered list at once.
    void removeDelivered(const QStringList &identifiers);

    // Asked when a request is due; a false answer drops it without showing it. Default: show.
    void setPresentationHook(std::function<bool(const QString &identifier)> hook);

    // Reads whether a server owns or can be started for the service name. Safe to outlive
    // this object: after suspending it touches only its own copies.
    [[nodiscard]] QCoro::Task<NotificationServerState> serverState() const;

    [[nodiscard]] const NotificationCentreOptions &options() const { return m_options; }

Q_SIGNALS:
    // The user clicked the notification (its "default" action), as told by the current server.
    void activated(const QString &identifier);

private Q_SLOTS:
    void onNotificationClosed(const QDBusMessage &message);
    void onActionInvoked(const QDBusMessage &message);

private:
    struct Pending;
    struct Shown;

    void fire(const QString &identifier);
    void onOwnerChanged(const QString &oldOwner, const QString &newOwner);
    void watchServer();
    void readInitialOwner();
    void sendClose(uint serverId);
    [[nodiscard]] bool isFromOwner(const QDBusMessage &message) const;
    std::vector<Shown>::iterator findShownByServerId(uint serverId);
    std::vector<Shown>::iterator findShown(const QString &identifier);

    QDBusConnection m_connection;
    NotificationCentreOptions m_options;
    std::function<bool(const QString &)> m_presentationHook;
    std::vector<std::unique_ptr<Pending>> m_pending;
    std::vector<Shown> m_shown;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    QString m_owner;
    // Raised whenever a server goes away: ids it handed out mean nothing to its successor.
    quint64 m_serverEpoch = 0;
    quint64 m_ownerChanges = 0;
    quint64 m_lastToken = 0;
};

} // namespace plenk
