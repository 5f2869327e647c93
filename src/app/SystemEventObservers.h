#pragma once

#include "app/WallClockWatcher.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace plenk {

class LoginManagerWatcher;
class TimeZoneWatcher;

// The four system events after which the Focus clock must be read again: the computer woke, the
// wall clock was set, the time zone changed, a new calendar day began. Each event is reported
// once, on its own signal. A missing system bus or a missing logind silences only its own events.
class SystemEventObservers final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemEventObservers)
public:
    struct Options {
        // Where logind and timedated live; none: the system bus. Tests pass a private bus.
        std::optional<QDBusConnection> systemBus;
        QString localtimePath;
        WallClockWatcher::NextDayStart nextDayStart;
    };

    explicit SystemEventObservers(Options options = {}, QObject *parent = nullptr);
    ~SystemEventObservers() override;

Q_SIGNALS:
    void woke();
    void clockChanged();
    void timeZoneChanged();
    void dayChanged();

private:
    LoginManagerWatcher *m_login;
    WallClockWatcher *m_wallClock;
    TimeZoneWatcher *m_timeZone;
};

} // namespace plenk
