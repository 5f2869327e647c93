#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>

namespace plenk {

SingleInstance::SingleInstance(const QString &runtimeDir, QObject *parent)
    : QObject(parent)
    , m_lock(std::make_unique<QLockFile>(runtimeDir + u"/plenk.lock"))
{
    QDir().mkpath(runtimeDir);
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_registered)
        QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(serviceName));
}

bool SingleInstance::claim()
{
    auto bus = QDBusConnection::sessionBus();
    const auto service = QString::fromLatin1(serviceName);
    if (!m_lock->tryLock(0)) {
        // Another Plenk holds the lock (a stale lock from a crashed process is taken over by
        // tryLock). Ask it to show itself; this runs before any window, so a short blocking
        // call is fine.
        if (bus.isConnected()) {
            auto call = QDBusMessage::createMethodCall(
                service, QString::fromLatin1(objectPath), service, QStringLiteral("Activate"));
            bus.call(call, QDBus::Block, 2000);
        }
        return false;
    }
    if (bus.isConnected()) {
        bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
        m_registered = bus.registerService(service);
    }
    return true;
}

void SingleInstance::Activate()
{
    if (m_onActivate)
        m_onActivate();
}

} // namespace plenk
