/*
 * Asks desktop services over D-Bus to hold off idle sleep and keeps what is needed to give each
 * hold back. A start tries the portal first and, without it, turns to logind and the session
 * manager, where either grant is enough. Each attempt finds the service's current owner, watches
 * it, asks it and records the hold. Watchers drop a hold whose owner has left, and release raises
 * m_generation so that a coroutine still waiting returns its grant instead of recording it.
 */
#include "utilities/SystemKeepAwakeProvider.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorodbus.h>

#include <cmath>

#include <fcntl.h>

namespace plenk {

namespace {

// A dead or stuck service must not leave the coffee mug starting for long.
constexpr int callTimeoutMs = 2000;

// Only the bus names come from KeepAwakeServices; a fake service has to answer at these same paths
// and interfaces.
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString sessionManagerInterface = QStringLiteral("org.gnome.SessionManager");

// Portal and session manager flag: suspend (the display may still blank).
constexpr uint suspendFlag = 4;

// (The messages are built outside the coroutines: GCC 12 miscompiles QStringLiteral inside one.)

QDBusMessage getNameOwnerCall(const QString &name)
{
    // The bus itself answers this, and asking does not launch a service that is not running.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetNameOwner"));
    call.setArguments({name});
    return call;
}

QDBusMessage portalInhibitCall(const QString &owner)
{
    // Addressed to the unique name, not the well-known one, so the process that grants the hold is
    // the very one being watched. The logind and session manager calls do the same.
    QDBusMessage call = QDBusMessage::createMethodCall(owner, portalPath, portalInterface, QStringLiteral("Inhibit"));
    call.setArguments(
        {QString(), suspendFlag, QVariantMap {{QStringLiteral("reason"), SystemKeepAwakeProvider::reason}}});
    return call;
}

QDBusMessage portalCloseCall(const QString &owner, const QString &handle)
{
    // The handle is the object path of the portal's request; closing that request ends the
    // inhibition.
    return QDBusMessage::createMethodCall(owner, handle, requestInterface, QStringLiteral("Close"));
}

QDBusMessage loginInhibitCall(const QString &owner)
{
    QDBusMessage call = QDBusMessage::createMethodCall(owner, loginPath, loginInterface, QStringLiteral("Inhibit"));
    // What is blocked, who asks, why, and the mode. The reply carries a descriptor, and the block
    // lasts for as long as that stays open.
    call.setArguments({QStringLiteral("idle"), QStringLiteral("Plenk coffee mug"), SystemKeepAwakeProvider::reason,
        QStringLiteral("block")});
    return call;
}

QDBusMessage sessionManagerInhibitCall(const QString &owner)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(owner, sessionManagerPath, sessionManagerInterface, QStringLiteral("Inhibit"));
    // Qt derives the D-Bus types from the C++ ones, so the 0 and the flag have to be unsigned to
    // match the method's signature.
    call.setArguments({QStringLiteral("plenk"), 0u, SystemKeepAwakeProvider::reason, suspendFlag});
    return call;
}

QDBusMessage sessionManagerUninhibitCall(const QString &owner, uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        owner, sessionManagerPath, sessionManagerInterface, QStringLiteral("Uninhibit"));
    call.setArguments({cookie});
    return call;
}

bool isReply(const QDBusMessage &message)
{
    // Errors and timeouts arrive as messages of another type. The test for arguments lets callers
    // use constFirst, which must not be called on an empty list.
    return message.type() == QDBusMessage::ReplyMessage && !message.arguments().isEmpty();
}

// The unique name that owns `name` now, or an empty text when none does.
QCoro::Task<QString> ownerOf(QDBusConnection bus, QDBusMessage call)
{
    // The connection and the call are taken by value: the coroutine's own copies outlive the wait,
    // which references to a caller's temporaries might not.
    if (!bus.isConnected())
        co_return QString();
    const QDBusMessage reply = co_await bus.asyncCall(call, callTimeoutMs);
    co_return isReply(reply) ? reply.arguments().constFirst().toString() : QString();
}

// Our own copy of a received descriptor, close-on-exec, so that programs started later never
// inherit the hold.
QDBusUnixFileDescriptor ownDescriptor(const QDBusUnixFileDescriptor &received)
{
    QDBusUnixFileDescriptor owned;
    if (!received.isValid())
        return owned;
    // Takes the lowest free number from 3 up, leaving standard input, output and error alone, and
    // sets close-on-exec in the same step, so there is no moment in which a new process could
    // inherit the copy.
    const int copy = ::fcntl(received.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return owned;
    // Hands the number over without duplicating it again, so owned closes it when its last copy
    // goes.
    owned.giveFileDescriptor(copy);
    return owned;
}

} // namespace

const QString SystemKeepAwakeProvider::reason = QStringLiteral("A time-limited Plenk coffee mug, started by the user.");

KeepAwakeServices KeepAwakeServices::standard()
{
    return {QDBusConnection::sessionBus(), std::nullopt};
}

SystemKeepAwakeProvider::SystemKeepAwakeProvider(KeepAwakeServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_sessionWatcher(std::make_unique<QDBusServiceWatcher>(
          QString(), m_services.sessionBus, QDBusServiceWatcher::WatchForUnregistration))
{
    // Watching the granting service's unique name: when that process goes, so does its hold.
    connect(m_sessionWatcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &owner) {
        // Both holds are tested, since one process may own both names on the session bus.
        if (m_portal && m_portal->owner == owner)
            m_portal.reset();
        if (m_sessionManager && m_sessionManager->owner == owner)
            m_sessionManager.reset();
        // The bus does not hand out a unique name twice, so this watch has nothing more to report.
        m_sessionWatcher->removeWatchedService(owner);
    });
}

QDBusConnection SystemKeepAwakeProvider::systemBus()
{
    if (!m_services.systemBus)
        m_services.systemBus = QDBusConnection::systemBus();
    return *m_services.systemBus;
}

QDBusServiceWatcher &SystemKeepAwakeProvider::systemWatcher()
{
    // Created at the first logind attempt, because building the watcher already needs the system
    // bus connection.
    if (!m_systemWatcher) {
        m_systemWatcher = std::make_unique<QDBusServiceWatcher>(
            QString(), systemBus(), QDBusServiceWatcher::WatchForUnregistration);
        connect(m_systemWatcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &owner) {
            if (m_login && m_login->owner == owner)
                m_login.reset();
            m_systemWatcher->removeWatchedService(owner);
        });
    }
    return *m_systemWatcher;
}

SystemKeepAwakeProvider::~SystemKeepAwakeProvider()
{
    (void)release();
}

bool SystemKeepAwakeProvider::isActive() const
{
    // Reads local state only and asks no service. A granting process that has left shows up here
    // once its watcher's signal has been delivered.
    return m_portal.has_value() || (m_login && m_login->descriptor.isValid()) || m_sessionManager.has_value();
}

QCoro::Task<std::expected<void, KeepAwakeError>> SystemKeepAwakeProvider::start(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 1 || seconds > 7200)
        co_return std::unexpected(KeepAwakeError::invalidDuration);
    // m_starting covers the time in which a request is out but no hold is recorded yet.
    if (isActive() || m_starting)
        co_return std::unexpected(KeepAwakeError::alreadyActive);

    m_starting = true;
    // A snapshot to compare after each wait: if it is 3 here and release makes the member 4, the
    // rest of this start is abandoned and any late grant is given back.
    const quint64 generation = m_generation;
    const QPointer<SystemKeepAwakeProvider> self(this);
    bool held = co_await inhibitThroughPortal(generation);
    if (!self)
        co_return std::unexpected(KeepAwakeError::creationFailed);
    // Without a portal hold the next two are both tried, unless a release has come in between.
    if (!held && generation == m_generation) {
        held = co_await inhibitThroughLoginManager(generation);
        if (!self)
            co_return std::unexpected(KeepAwakeError::creationFailed);
        if (generation == m_generation) {
            const bool sessionManagerHeld = co_await inhibitThroughSessionManager(generation);
            if (!self)
                co_return std::unexpected(KeepAwakeError::creationFailed);
            // One grant is enough: a refusal by logind with a cookie from the session manager
            // still counts as held.
            held = held || sessionManagerHeld;
        }
    }
    m_starting = false;
    // isActive is tested again because a service may have left after granting, for example logind
    // while the session manager was being asked.
    if (!held || generation != m_generation || !isActive())
        co_return std::unexpected(KeepAwakeError::creationFailed);
    co_return std::expected<void, KeepAwakeError> {};
}

QCoro::Task<bool> SystemKeepAwakeProvider::inhibitThroughPortal(quint64 generation)
{
    const QPointer<SystemKeepAwakeProvider> self(this);
    // A local copy of the connection, so that a grant arriving after the provider is destroyed can
    // still be handed back.
    QDBusConnection bus = m_services.sessionBus;
    const QString owner = co_await ownerOf(bus, getNameOwnerCall(m_services.portal));
    if (!self || owner.isEmpty() || generation != m_generation)
        co_return false;
    // Watched before asking, so that a portal leaving right after granting is seen.
    m_sessionWatcher->addWatchedService(owner);
    const QDBusMessage reply = co_await bus.asyncCall(portalInhibitCall(owner), callTimeoutMs);
    // An error, a timeout or an unusable reply leaves the handle empty, which below means that
    // nothing was granted.
    const QString handle
        = isReply(reply) ? qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path() : QString();
    // Only locals may be used on this path; even the generation lives in the destroyed provider.
    if (!self) {
        if (!handle.isEmpty())
            bus.send(portalCloseCall(owner, handle));
        co_return false;
    }
    // Reached by a refusal or by a release during the wait; in the second case there is a grant to
    // close before leaving.
    if (handle.isEmpty() || generation != m_generation) {
        if (!handle.isEmpty())
            bus.send(portalCloseCall(owner, handle));
        unwatch(*m_sessionWatcher, owner);
        co_return false;
    }
    m_portal = PortalHold {owner, handle};
    co_return true;
}

QCoro::Task<bool> SystemKeepAwakeProvider::inhibitThroughLoginManager(quint64 generation)
{
    const QPointer<SystemKeepAwakeProvider> self(this);
    QDBusConnection bus = systemBus();
    const QString owner = co_await ownerOf(bus, getNameOwnerCall(m_services.loginManager));
    if (!self || owner.isEmpty() || generation != m_generation)
        co_return false;
    // Watched before the request, as with the portal, so that an owner leaving right after its
    // grant is noticed.
    systemWatcher().addWatchedService(owner);
    QDBusMessage reply = co_await bus.asyncCall(loginInhibitCall(owner), callTimeoutMs);
    QDBusUnixFileDescriptor descriptor;
    if (isReply(reply))
        descriptor = ownDescriptor(qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst()));
    // The reply still holds the received descriptor, and logind's block lasts while any duplicate
    // is open; kept alive, it could outlast a release.
    reply = QDBusMessage(); // our copy is the one that counts
    if (!self)
        co_return false; // the descriptor closes as it goes
    // A grant that came too late needs no message back: the local descriptor closes on return and
    // ends the block.
    if (!descriptor.isValid() || generation != m_generation) {
        unwatch(systemWatcher(), owner);
        co_return false;
    }
    // Copies of a QDBusUnixFileDescriptor share one descriptor, so the block stays when the local
    // one goes and ends when m_login is reset.
    m_login = LoginHold {owner, descriptor};
    co_return true;
}

QCoro::Task<bool> SystemKeepAwakeProvider::inhibitThroughSessionManager(quint64 generation)
{
    const QPointer<SystemKeepAwakeProvider> self(this);
    QDBusConnection bus = m_services.sessionBus;
    const QString owner = co_await ownerOf(bus, getNameOwnerCall(m_services.sessionManager));
    if (!self || owner.isEmpty() || generation != m_generation)
        co_return false;
    m_sessionWatcher->addWatchedService(owner);
    const QDBusMessage reply = co_await bus.asyncCall(sessionManagerInhibitCall(owner), callTimeoutMs);
    // Optional, so that a cookie of 0 is still told apart from no grant at all.
    const std::optional<uint> cookie
        = isReply(reply) ? std::optional(reply.arguments().constFirst().toUInt()) : std::nullopt;
    if (!self) {
        if (cookie)
            bus.send(sessionManagerUninhibitCall(owner, *cookie));
        co_return false;
    }
    // As with the portal, a grant that a release has overtaken is handed back and not recorded.
    if (!cookie || generation != m_generation) {
        if (cookie)
            bus.send(sessionManagerUninhibitCall(owner, *cookie));
        unwatch(*m_sessionWatcher, owner);
        co_return false;
    }
    m_sessionManager = SessionManagerHold {owner, *cookie};
    co_return true;
}

void SystemKeepAwakeProvider::unwatch(QDBusServiceWatcher &watcher, const QString &owner)
{
    // The portal and the session manager share one watcher and may have the same owner, so ending
    // one hold must not stop the watch the other relies on. Callers clear their own hold first;
    // otherwise it would count as still needed here.
    const bool stillNeeded = (m_portal && m_portal->owner == owner)
        || (m_sessionManager && m_sessionManager->owner == owner && &watcher == m_sessionWatcher.get())
        || (m_login && m_login->owner == owner && &watcher == m_systemWatcher.get());
    if (!stillNeeded)
        watcher.removeWatchedService(owner);
}

std::expected<void, KeepAwakeError> SystemKeepAwakeProvider::release()
{
    // Raised even when nothing is held, since that is how a start still waiting for its first
    // reply learns of the release.
    ++m_generation;
    releasePortal();
    releaseLogin();
    releaseSessionManager();
    return {};
}

void SystemKeepAwakeProvider::releasePortal()
{
    if (!m_portal)
        return;
    // Taken out of the member first, so isActive no longer counts it and unwatch sees only the
    // other holds.
    const PortalHold hold = *std::exchange(m_portal, std::nullopt);
    m_services.sessionBus.send(portalCloseCall(hold.owner, hold.handle));
    unwatch(*m_sessionWatcher, hold.owner);
}

void SystemKeepAwakeProvider::releaseLogin()
{
    if (!m_login)
        return;
    // Copied before the reset, which destroys the stored text that unwatch still needs.
    const QString owner = m_login->owner;
    m_login.reset(); // closing our descriptor ends logind's block
    unwatch(systemWatcher(), owner);
}

void SystemKeepAwakeProvider::releaseSessionManager()
{
    if (!m_sessionManager)
        return;
    // Same order as for the portal: empty the member, send the cookie back, then drop the watch if
    // no other hold needs it.
    const SessionManagerHold hold = *std::exchange(m_sessionManager, std::nullopt);
    m_services.sessionBus.send(sessionManagerUninhibitCall(hold.owner, hold.cookie));
    unwatch(*m_sessionWatcher, hold.owner);
}

} // namespace plenk
