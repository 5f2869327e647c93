/*
 * Holds notification requests until they are due, sends them to the desktop's notification server
 * over D-Bus and follows what becomes of them. A request starts in m_pending with a timer of its
 * own; when it fires, it leaves that list and becomes an entry in m_shown, which waits for the id
 * the server assigns. Close and click signals are matched to entries by that id, and are read only
 * when they come from the current owner of the service name. Since the ids belong to one server
 * process, a change of owner raises an epoch that makes earlier entries and outstanding replies
 * void. Replies arrive through the event loop, so their handlers look entries up afresh.
 */
#include "focus/notifications/NotificationCentre.h"

#include "platform/BootTimeTimer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <qcoro/qcorodbus.h>

#include <algorithm>
#include <cmath>

namespace plenk {

namespace {

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString busInterface = QStringLiteral("org.freedesktop.DBus");
// Sent with Notify and compared again in onActionInvoked, so both ends must use the same key.
const QString defaultActionKey = QStringLiteral("default");

// A dead or stuck bus must not leave a caller waiting for the default 25 seconds.
constexpr int busCallTimeoutMs = 3000;
// timerfd takes whole seconds in a time_t; beyond this a request can never come due anyway.
constexpr double longestInterval = 1e9;

// Builds a call to the bus daemon itself rather than to the notification server. It only prepares
// the message; callers send it and choose the time-out.
QDBusMessage busCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busInterface, method);
    call.setArguments(arguments);
    return call;
}

QDBusMessage nameHasOwnerCall(const QString &service)
{
    return busCall(QStringLiteral("NameHasOwner"), {service});
}

QDBusMessage listActivatableNamesCall()
{
    return busCall(QStringLiteral("ListActivatableNames"), {});
}

} // namespace

// The switch has no default branch, so a compiler can warn when a new error has no text. The empty
// string after it is reached only by a value outside the enumeration.
QString message(NotificationCentreError error)
{
    switch (error) {
    case NotificationCentreError::noSessionBus:
        return QStringLiteral("There is no session bus to reach a notification server.");
    case NotificationCentreError::noServer:
        return QStringLiteral("No notification server runs in this session.");
    case NotificationCentreError::timerUnavailable:
        return QStringLiteral("The notification could not be scheduled.");
    }
    return {};
}

// A request that is not due yet. There is at most one for an identifier, because add() removes the
// previous one before it appends.
struct NotificationCentre::Pending {
    QString identifier;
    NotificationContent content;
    std::unique_ptr<platform::BootTimeTimer> timer;
};

// A notification for which Notify was sent. While awaitingReply is set, serverId is still 0 or the
// id of the earlier notification being replaced, so it must not be matched against signals.
// closeRequested is set only during that wait, and the reply then removes the entry. There is at
// most one entry for an identifier, as fire() reuses the one it finds.
struct NotificationCentre::Shown {
    QString identifier;
    uint serverId = 0;
    quint64 serverEpoch = 0;
    quint64 token = 0; // tells this Notify's reply from that of an earlier one
    bool awaitingReply = false; // Notify sent, the server's id not known yet
    bool closeRequested = false;
};

// Without a connection nothing is subscribed and the object stays inert: add() answers
// noSessionBus, and so does serverState().
NotificationCentre::NotificationCentre(QDBusConnection connection, NotificationCentreOptions options, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_options(std::move(options))
{
    if (!m_connection.isConnected())
        return;
    // Each subscription waits on the bus: they are made once the first window is up. Until the
    // server's name is known, which takes a reply anyway, its signals are not ours to read.
    QMetaObject::invokeMethod(this, &NotificationCentre::watchServer, Qt::QueuedConnection);
}

// The owner watcher is connected before the current owner is asked for, so that a change during
// that question is counted in m_ownerChanges and the older answer can be recognised.
void NotificationCentre::watchServer()
{
    m_watcher = std::make_unique<QDBusServiceWatcher>(
        m_options.service, m_connection, QDBusServiceWatcher::WatchForOwnerChange);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](
            const QString &, const QString &oldOwner, const QString &newOwner) { onOwnerChanged(oldOwner, newOwner); });
    m_connection.connect(m_options.service, notificationsPath, notificationsInterface,
        QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(QDBusMessage)));
    m_connection.connect(m_options.service, notificationsPath, notificationsInterface, QStringLiteral("ActionInvoked"),
        this, SLOT(onActionInvoked(QDBusMessage)));
    readInitialOwner();
}

// Undoes the two subscriptions of watchServer() with the same arguments, which must stay identical
// for the match to be found. The call watchers are children of this object, so a reply still
// outstanding no longer reaches its handler. The destructor is defined here because the header
// only declares Pending, Shown and the timer.
NotificationCentre::~NotificationCentre()
{
    if (!m_connection.isConnected())
        return;
    m_connection.disconnect(m_options.service, notificationsPath, notificationsInterface,
        QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(QDBusMessage)));
    m_connection.disconnect(m_options.service, notificationsPath, notificationsInterface,
        QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(QDBusMessage)));
}

std::expected<void, NotificationCentreError> NotificationCentre::add(
    const QString &identifier, const NotificationContent &content, double interval)
{
    if (!m_connection.isConnected())
        return std::unexpected(NotificationCentreError::noSessionBus);
    // The comparison also sends NaN to zero, as it is not greater than 0. So -5 gives 0, 90 stays
    // 90 and 2e9 becomes 1e9.
    const double delay = interval > 0 ? std::min(interval, longestInterval) : 0.0;
    auto timer = std::make_unique<platform::BootTimeTimer>();
    // The new timer is started before the old request is removed: if it cannot start, the request
    // already pending under this identifier stays in force.
    if (!timer->startAfter(delay))
        return std::unexpected(NotificationCentreError::timerUnavailable);
    connect(timer.get(), &platform::BootTimeTimer::timeout, this, [this, identifier] { fire(identifier); });
    removePending({identifier});
    m_pending.push_back(std::make_unique<Pending>(Pending {identifier, content, std::move(timer)}));
    return {};
}

QStringList NotificationCentre::pendingIdentifiers() const
{
    QStringList identifiers;
    for (const auto &pending : m_pending)
        identifiers.append(pending->identifier);
    return identifiers;
}

// Leaves out entries whose closing was asked for while the server's id was unknown. To the caller
// they are gone, though the entry remains until the reply comes.
QStringList NotificationCentre::deliveredIdentifiers() const
{
    QStringList identifiers;
    for (const Shown &shown : m_shown) {
        if (!shown.closeRequested)
            identifiers.append(shown.identifier);
    }
    return identifiers;
}

// Unknown identifiers are ignored. The timer is stopped first, then destroyed together with its
// entry.
void NotificationCentre::removePending(const QStringList &identifiers)
{
    std::erase_if(m_pending, [&](const std::unique_ptr<Pending> &pending) {
        if (!identifiers.contains(pending->identifier))
            return false;
        pending->timer->stop();
        return true;
    });
}

// An entry with a known id is closed and erased right away, without waiting for the server to
// confirm. One whose Notify is unanswered has no usable id yet, so it is only marked and the reply
// handler in fire() sends the close.
void NotificationCentre::removeDelivered(const QStringList &identifiers)
{
    std::erase_if(m_shown, [&](Shown &shown) {
        if (shown.closeRequested || !identifiers.contains(shown.identifier))
            return false;
        if (shown.awaitingReply) {
            // Closed as soon as the server tells us its id.
            shown.closeRequested = true;
            return false;
        }
        sendClose(shown.serverId);
        return true;
    });
}

// An empty function restores the default, since fire() asks the hook only when there is one.
void NotificationCentre::setPresentationHook(std::function<bool(const QString &)> hook)
{
    m_presentationHook = std::move(hook);
}

// Asks at most two questions, the cheaper outcome first: a current owner means running, and only
// otherwise is the list of startable names read. An error or time-out counts as "no", so a bus
// that answers neither call yields absent after about six seconds, twice busCallTimeoutMs.
QCoro::Task<NotificationServerState> NotificationCentre::serverState() const
{
    // Copies: the coroutine may resume after this object is gone.
    QDBusConnection bus = m_connection;
    const QString service = m_options.service;
    if (!bus.isConnected())
        co_return NotificationServerState::noSessionBus;

    // (The messages are built outside: GCC 12 miscompiles QStringLiteral inside a coroutine.)
    const QDBusMessage owned = co_await bus.asyncCall(nameHasOwnerCall(service), busCallTimeoutMs);
    if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty()
        && owned.arguments().constFirst().toBool())
        co_return NotificationServerState::running;

    const QDBusMessage activatable = co_await bus.asyncCall(listActivatableNamesCall(), busCallTimeoutMs);
    if (activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty()
        && activatable.arguments().constFirst().toStringList().contains(service))
        co_return NotificationServerState::activatable;
    co_return NotificationServerState::absent;
}

// Turns a due request into a Notify call. The request is taken out of m_pending before the hook
// runs, so the hook sees it as no longer pending and a refusal leaves nothing behind.
void NotificationCentre::fire(const QString &identifier)
{
    const auto found = std::find_if(
        m_pending.begin(), m_pending.end(), [&](const auto &pending) { return pending->identifier == identifier; });
    if (found == m_pending.end())
        return;
    std::unique_ptr<Pending> pending = std::move(*found);
    m_pending.erase(found);
    // We are inside the timer's own signal: let it finish before it goes.
    pending->timer.release()->deleteLater();

    if (m_presentationHook && !m_presentationHook(identifier))
        return;

    // Each Notify gets a number of its own. If a request for the same identifier fires while call
    // 4 is unanswered, the entry takes token 5, and the reply to 4 then finds no entry and is
    // ignored.
    const quint64 token = ++m_lastToken;
    // Zero asks the server for a new notification; a known id makes it replace that one on screen.
    uint replaces = 0;
    auto shown = findShown(identifier);
    if (shown != m_shown.end() && !shown->awaitingReply) {
        replaces = shown->serverId;
    } else if (shown == m_shown.end()) {
        m_shown.push_back(Shown {identifier, 0, m_serverEpoch, token, true, false});
        shown = std::prev(m_shown.end());
    }
    // Reusing an entry also clears an earlier close request: the newer notification is wanted,
    // even if the previous one was to be closed.
    shown->token = token;
    shown->serverEpoch = m_serverEpoch;
    shown->awaitingReply = true;
    shown->closeRequested = false;

    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    if (!m_options.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_options.desktopEntry);
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_options.service, notificationsPath, notificationsInterface, QStringLiteral("Notify"));
    // The order and types are those of the Notify signature, so `replaces` has to remain an
    // unsigned 32-bit value. Actions are a flat list of key and label pairs, and -1 leaves the
    // display time to the server.
    call.setArguments({m_options.appName, replaces, m_options.appIcon, pending->content.title, pending->content.body,
        QStringList {defaultActionKey, m_options.defaultActionLabel}, hints, -1});
    // No short time-out here: the bus may first have to start the server.
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, token](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        // Searched by token instead of keeping an iterator, because m_shown may have grown or
        // shrunk since the call was sent.
        const auto entry
            = std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown &other) { return other.token == token; });
        if (entry == m_shown.end())
            return;
        // An entry sent in epoch 0 whose reply arrives in epoch 1 holds an id from a server that
        // has gone, so it is dropped just like a failed call.
        if (reply.isError() || entry->serverEpoch != m_serverEpoch) {
            m_shown.erase(entry);
            return;
        }
        // removeDelivered() came before the reply; now that the id is known, the close can be
        // sent.
        if (entry->closeRequested) {
            sendClose(reply.value());
            m_shown.erase(entry);
            return;
        }
        entry->serverId = reply.value();
        entry->awaitingReply = false;
    });
}

void NotificationCentre::sendClose(uint serverId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_options.service, notificationsPath, notificationsInterface, QStringLiteral("CloseNotification"));
    call.setArguments({serverId});
    // Nothing to learn from the answer: a notification already gone is just as closed.
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, busCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, &QObject::deleteLater);
}

// Going from no owner to ":1.7" keeps all entries. Going from ":1.7" to nobody, or straight to
// ":1.9", raises the epoch and forgets the notifications whose id was known.
void NotificationCentre::onOwnerChanged(const QString &oldOwner, const QString &newOwner)
{
    ++m_ownerChanges;
    m_owner = newOwner;
    if (oldOwner.isEmpty())
        return; // a server arrived (perhaps started for our own Notify): nothing it knew is lost
    ++m_serverEpoch;
    // The replies still awaited carry the old epoch and are dropped when they come.
    std::erase_if(m_shown, [](const Shown &shown) { return !shown.awaitingReply; });
}

// If nobody owns the name, the bus answers with an error and m_owner stays empty until the watcher
// reports an arrival.
void NotificationCentre::readInitialOwner()
{
    const quint64 changesBefore = m_ownerChanges;
    auto *watcher = new QDBusPendingCallWatcher(
        m_connection.asyncCall(busCall(QStringLiteral("GetNameOwner"), {m_options.service}), busCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, changesBefore](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QString> reply = *call;
        // A change seen meanwhile is newer than this answer.
        if (reply.isError() || m_ownerChanges != changesBefore)
            return;
        m_owner = reply.value();
    });
}

// A signal carries its sender's unique connection name, not the well-known one, which is why the
// owner is tracked. While the owner is unknown no signal is accepted.
bool NotificationCentre::isFromOwner(const QDBusMessage &message) const
{
    return !m_owner.isEmpty() && message.service() == m_owner;
}

std::vector<NotificationCentre::Shown>::iterator NotificationCentre::findShownByServerId(uint serverId)
{
    return std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown &shown) {
        return !shown.awaitingReply && !shown.closeRequested && shown.serverId == serverId;
    });
}

// Unlike the search by server id, this also finds entries that await a reply or are marked for
// closing, which keeps fire() from adding a second one.
std::vector<NotificationCentre::Shown>::iterator NotificationCentre::findShown(const QString &identifier)
{
    return std::find_if(
        m_shown.begin(), m_shown.end(), [&](const Shown &shown) { return shown.identifier == identifier; });
}

// Only the id, the first argument, is used; the reason for closing makes no difference.
// Notifications closed through removeDelivered() are already out of the list, so their signal
// finds nothing.
void NotificationCentre::onNotificationClosed(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (!isFromOwner(message) || arguments.isEmpty())
        return;
    const auto shown = findShownByServerId(arguments.constFirst().toUInt());
    if (shown != m_shown.end())
        m_shown.erase(shown);
}

// The arguments are the id and the action key. The entry stays in the list after a click and
// leaves it when the server reports the notification closed.
void NotificationCentre::onActionInvoked(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (!isFromOwner(message) || arguments.size() < 2 || arguments.at(1).toString() != defaultActionKey)
        return;
    const auto shown = findShownByServerId(arguments.constFirst().toUInt());
    if (shown != m_shown.end())
        Q_EMIT activated(shown->identifier);
}

} // namespace plenk
