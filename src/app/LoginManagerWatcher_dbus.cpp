/*
 * Relays logind's sleep and shutdown signals and obtains, without blocking, the descriptor that
 * delays a shutdown. Whether the lock is wanted, requested or held is tracked separately, because
 * a release can overtake a reply still on its way. A token ties each reply to the request that is
 * current.
 */
#include "app/LoginManagerWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace plenk {

namespace {

QString service()
{
    return QStringLiteral("org.freedesktop.login1");
}

QString path()
{
    return QStringLiteral("/org/freedesktop/login1");
}

QString interface()
{
    return QStringLiteral("org.freedesktop.login1.Manager");
}

} // namespace

LoginManagerWatcher::LoginManagerWatcher(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Signals are matched against the current owner of the name, so nobody else can fake them.
    m_bus.connect(
        service(), path(), interface(), QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    m_bus.connect(
        service(), path(), interface(), QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool)));
}

LoginManagerWatcher::~LoginManagerWatcher()
{
    if (!m_bus.isConnected())
        return;
    m_bus.disconnect(
        service(), path(), interface(), QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    m_bus.disconnect(
        service(), path(), interface(), QStringLiteral("PrepareForShutdown"), this, SLOT(onPrepareForShutdown(bool)));
}

void LoginManagerWatcher::holdShutdownDelay()
{
    m_wantsDelayLock = true;
    requestDelayLock();
}

void LoginManagerWatcher::releaseShutdownDelay()
{
    m_wantsDelayLock = false;
    ++m_lockRequestToken; // a reply still on its way is dropped
    m_lockRequested = false;
    // Drops this object's reference to the descriptor; it closes once no other copy shares it.
    m_delayLock = QDBusUnixFileDescriptor();
}

void LoginManagerWatcher::requestDelayLock()
{
    // At most one request or lock exists at a time, so repeated calls are harmless.
    if (!m_bus.isConnected() || !m_wantsDelayLock || m_lockRequested || m_delayLock.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), interface(), QStringLiteral("Inhibit"));
    call.setArguments({QStringLiteral("shutdown"), QStringLiteral("Plenk"), QStringLiteral("Saving the Focus session"),
        QStringLiteral("delay")});
    m_lockRequested = true;
    // Hold, release, hold gives tokens 1, 2 and 3: the first reply carries 1, no longer matches
    // and is dropped.
    const quint64 token = ++m_lockRequestToken;
    // The reply comes through the event loop, so holdsShutdownDelay() is still false when a first
    // holdShutdownDelay() returns.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, token](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        // This test comes before the flag is cleared; otherwise a stale reply would mark the newer
        // request as finished.
        if (token != m_lockRequestToken)
            return;
        m_lockRequested = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        // An error leaves the lock unheld but the request flag cleared, so a later call can ask
        // again.
        if (reply.isValid() && reply.value().isValid())
            m_delayLock = reply.value();
    });
}

void LoginManagerWatcher::onPrepareForSleep(bool starting)
{
    // logind sends true before sleeping and false after waking.
    if (!starting)
        Q_EMIT woke();
}

void LoginManagerWatcher::onPrepareForShutdown(bool starting)
{
    if (starting) {
        Q_EMIT shutdownStarting();
        return;
    }
    // The shutdown was called off: be ready for the next one.
    requestDelayLock();
}

} // namespace plenk
