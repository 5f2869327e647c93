/*
 * Waits on a timer descriptor through the event loop and turns each read into at most one signal.
 * rearm() sets the alarm from the day-start function; onReadable() tells an expiry from a clock
 * change by the read's result. It then calls rearm() again before it emits, which keeps the cycle
 * going.
 */
#include "app/WallClockWatcher.h"

#include <QDate>
#include <QDateTime>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <sys/timerfd.h>
#include <unistd.h>

namespace plenk {

WallClockWatcher::WallClockWatcher(NextDayStart nextDayStart, QObject *parent)
    : QObject(parent)
    , m_nextDayStart(nextDayStart ? std::move(nextDayStart) : NextDayStart(&WallClockWatcher::startOfNextLocalDay))
    , m_fd(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &WallClockWatcher::onReadable);
    rearm();
}

WallClockWatcher::~WallClockWatcher()
{
    // The notifier must stop watching the descriptor before it is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 WallClockWatcher::startOfNextLocalDay()
{
    // startOfDay() copes with a day that begins after a daylight-saving gap.
    return QDate::currentDate().addDays(1).startOfDay().toMSecsSinceEpoch();
}

void WallClockWatcher::rearm()
{
    if (m_fd < 0)
        return;
    // A time already past fires at once and leads straight back here, so the function must return
    // a future one.
    const qint64 at = std::max<qint64>(m_nextDayStart(), 0);
    itimerspec spec {};
    spec.it_value.tv_sec = static_cast<time_t>(at / 1000);
    // The rest of the second in nanoseconds: 1500 ms gives 1 s and 500000000 ns.
    spec.it_value.tv_nsec = static_cast<long>((at % 1000) * 1000000);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1; // zero would disarm the timer
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void WallClockWatcher::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    // Taken before rearm(), whose system calls may overwrite errno.
    const bool clockWasSet = got < 0 && errno == ECANCELED;
    // Either way the alarm must be armed again: a cancelled timer stays cancelled until set.
    rearm();
    if (clockWasSet)
        Q_EMIT clockChanged();
    else if (got == sizeof expirations)
        Q_EMIT dayChanged();
}

} // namespace plenk
