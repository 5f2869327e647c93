/*
 * Asks the session bus whether two Evolution Data Server names are owned or can be started, and
 * boils the answers down to one cached access value. A round of three asynchronous calls goes out
 * on construction and again on each owner change of either name. The replies of a round share one
 * record, and the last of them decides, so an event loop must run before the cached value can
 * leave notDetermined on a connected bus.
 */
#include "today/TodayStoreAvailability.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <memory>

using namespace Qt::StringLiterals;

namespace plenk {

TodayStoreAvailability::TodayStoreAvailability(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Stored directly, not through setAccess: nobody can be connected to the signal while the
        // constructor still runs.
        m_access = TodayAccess::unavailable;
        return;
    }
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_watcher->setWatchedServices(serviceNames());
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TodayStoreAvailability::ask);
    ask();
}

TodayStoreAvailability::~TodayStoreAvailability() = default;

QStringList TodayStoreAvailability::serviceNames()
{
    return {u"org.gnome.evolution.dataserver.Sources5"_s, u"org.gnome.evolution.dataserver.Calendar8"_s};
}

void TodayStoreAvailability::ask()
{
    // One question: which names have owners, and which can be started. Only the newest
    // question's answer counts.
    const quint64 question = ++m_question;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString daemon = u"org.freedesktop.DBus"_s;
    const QString path = u"/org/freedesktop/DBus"_s;

    struct Answers {
        int outstanding = 0;
        bool failed = false;
        QStringList reachable;
    };
    auto answers = std::make_shared<Answers>();
    const auto settle = [this, question, answers] {
        // With two names the count runs 3, 2, 1, 0, and only the last reply gets past this line. A
        // round overtaken by a newer one stops here and leaves the cached value alone.
        if (--answers->outstanding > 0 || question != m_question)
            return;
        // One failed call settles the whole round as unavailable, even if the other replies named
        // both services.
        if (answers->failed) {
            setAccess(TodayAccess::unavailable);
            return;
        }
        // Owned and activatable names share one list, so duplicates do no harm. If Sources5 has an
        // owner and Calendar8 is merely activatable, both are found and access is full.
        for (const QString &name : serviceNames()) {
            if (!answers->reachable.contains(name)) {
                setAccess(TodayAccess::unavailable);
                return;
            }
        }
        setAccess(TodayAccess::fullAccess);
    };

    const auto watch = [&](const QDBusMessage &message, auto onReply) {
        // The watcher reports from the event loop, so all three calls are counted before the first
        // reply can lower the count.
        ++answers->outstanding;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, onReply, settle, answers] {
            watcher->deleteLater();
            if (watcher->isError())
                answers->failed = true;
            else
                onReply(*watcher);
            settle();
        });
    };

    for (const QString &name : serviceNames()) {
        QDBusMessage hasOwner = QDBusMessage::createMethodCall(daemon, path, daemon, u"NameHasOwner"_s);
        hasOwner << name;
        watch(hasOwner, [answers, name](QDBusPendingCallWatcher &call) {
            if (QDBusPendingReply<bool>(call).value())
                answers->reachable.append(name);
        });
    }
    watch(QDBusMessage::createMethodCall(daemon, path, daemon, u"ListActivatableNames"_s),
        [answers](
            QDBusPendingCallWatcher &call) { answers->reachable += QDBusPendingReply<QStringList>(call).value(); });
}

void TodayStoreAvailability::setAccess(TodayAccess access)
{
    // The exchange hands back the previous value, so a round that confirms the known access emits
    // nothing.
    if (m_access.exchange(access) == access)
        return;
    Q_EMIT accessChanged();
}

} // namespace plenk
