#include "app/SingleInstance.h"

#include "platform/AppPaths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

#include <cstdio>

namespace plenk {

SingleInstance::SingleInstance(const QString &runtimeDir, QObject *parent)
    : SingleInstance(runtimeDir, QString::fromLatin1(serviceName), parent)
{
}

SingleInstance::SingleInstance(const QString &runtimeDir, QString busName, QObject *parent)
    : QObject(parent)
    , m_runtimeDir(runtimeDir)
    , m_busName(std::move(busName))
{
}

SingleInstance::~SingleInstance()
{
    if (m_registered)
        QDBusConnection::sessionBus().unregisterService(m_busName);
}

QString SingleInstance::lockFilePath() const
{
    return m_runtimeDir + u"/plenk.lock";
}

bool SingleInstance::claim()
{
    auto bus = QDBusConnection::sessionBus();
    switch (takeLock()) {
    case LockOutcome::taken:
        break;
    case LockOutcome::heldByAnother:
        // A live Plenk of this user holds it. Ask it to show itself; this runs before any
        // window, so a short blocking call is fine.
        activateOther(bus);
        return false;
    case LockOutcome::unavailable: {
        std::fprintf(
            stderr, "plenk: %s; the session bus alone keeps Plenk to one instance.\n", qPrintable(m_lockProblem));
        // The session-bus name decides: another Plenk that owns it is asked to show itself.
        QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
        if (names && names->isServiceRegistered(m_busName).value()) {
            activateOther(bus);
            return false;
        }
        break;
    }
    }
    if (bus.isConnected()) {
        bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
        m_registered = bus.registerService(m_busName);
    }
    return true;
}

SingleInstance::LockOutcome SingleInstance::takeLock()
{
    // The folder holds a lock that decides who runs: it must be ours alone. A missing one (the
    // fallback under /tmp) is made private; an existing one is checked, never changed.
    if (!QFileInfo(m_runtimeDir).exists() && !platform::ensurePrivateFolder(m_runtimeDir)) {
        m_lockProblem = QStringLiteral("could not create the folder %1 for the lock file").arg(m_runtimeDir);
        return LockOutcome::unavailable;
    }
    if (const QString problem = platform::privateFolderProblem(m_runtimeDir); !problem.isEmpty()) {
        m_lockProblem = QStringLiteral("refused to keep the lock file in %1: %2").arg(m_runtimeDir, problem);
        return LockOutcome::unavailable;
    }
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    m_lock->setStaleLockTime(0); // a stale lock from a crashed process is taken over
    if (m_lock->tryLock(0)) {
        QFile::setPermissions(lockFilePath(), QFile::ReadOwner | QFile::WriteOwner);
        return LockOutcome::taken;
    }
    // Held: by a live process whose lock can be read (a dead one's is taken over above).
    qint64 holder = 0;
    QString host;
    QString application;
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&holder, &host, &application))
        return LockOutcome::heldByAnother;
    m_lockProblem = QStringLiteral("could not create the lock file %1").arg(lockFilePath());
    m_lock.reset();
    return LockOutcome::unavailable;
}

void SingleInstance::activateOther(QDBusConnection &bus) const
{
    if (!bus.isConnected())
        return;
    auto call = QDBusMessage::createMethodCall(
        m_busName, QString::fromLatin1(objectPath), QString::fromLatin1(serviceName), QStringLiteral("Activate"));
    bus.call(call, QDBus::Block, 2000);
}

void SingleInstance::Activate()
{
    if (m_onActivate)
        m_onActivate();
}

} // namespace plenk
