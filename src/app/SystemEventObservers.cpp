/*
 * Gathers three watchers behind one object and passes their signals on as its own. The options are
 * resolved first, since the bus and the zone path go into the watchers' constructors. The watchers
 * are children of this object and are deleted with it. A zone change also drives the wall-clock
 * watcher.
 */
#include "app/SystemEventObservers.h"

#include "app/LoginManagerWatcher.h"
#include "app/TimeZoneWatcher.h"

namespace plenk {

SystemEventObservers::SystemEventObservers(Options options, QObject *parent)
    : QObject(parent)
{
    const QDBusConnection bus = options.systemBus ? *options.systemBus : QDBusConnection::systemBus();
    const QString localtime
        = options.localtimePath.isEmpty() ? TimeZoneWatcher::systemLocaltimePath : options.localtimePath;

    m_login = new LoginManagerWatcher(bus, this);
    m_wallClock = new WallClockWatcher(std::move(options.nextDayStart), this);
    m_timeZone = new TimeZoneWatcher(bus, localtime, this);

    connect(m_login, &LoginManagerWatcher::woke, this, &SystemEventObservers::woke);
    connect(m_wallClock, &WallClockWatcher::clockChanged, this, &SystemEventObservers::clockChanged);
    connect(m_wallClock, &WallClockWatcher::dayChanged, this, &SystemEventObservers::dayChanged);
    connect(m_timeZone, &TimeZoneWatcher::timeZoneChanged, this, [this] {
        // Local midnight moved with the zone.
        m_wallClock->rearm();
        // Comes after rearm(), so that listeners find the day alarm already set for the new zone.
        Q_EMIT timeZoneChanged();
    });
}

SystemEventObservers::~SystemEventObservers() = default;

} // namespace plenk
