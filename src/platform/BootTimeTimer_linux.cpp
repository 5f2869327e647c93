#include "platform/BootTimeTimer.h"

#include "platform/Clocks.h"

#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/timerfd.h>
#include <unistd.h>

namespace plenk::platform {

BootTimeTimer::BootTimeTimer(QObject *parent)
    : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        m_notifier->setEnabled(false);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &BootTimeTimer::onReadable);
    }
}

BootTimeTimer::~BootTimeTimer()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool BootTimeTimer::startAt(double deadline)
{
    if (m_fd < 0 || !std::isfinite(deadline))
        return false;
    stop();
    // A zero it_value disarms a timerfd, so a moment at or before zero becomes one nanosecond.
    itimerspec spec {};
    // The upper bound is far beyond any real wait and keeps the conversion to time_t defined.
    const double clamped = std::clamp(deadline, 1e-9, 1e12);
    spec.it_value.tv_sec = static_cast<time_t>(std::floor(clamped));
    spec.it_value.tv_nsec = static_cast<long>((clamped - std::floor(clamped)) * 1e9);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1;
    if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
        return false;
    m_active = true;
    m_notifier->setEnabled(true);
    return true;
}

bool BootTimeTimer::startAfter(double seconds)
{
    const auto now = bootTimeSeconds();
    if (!now || !std::isfinite(seconds))
        return false;
    return startAt(*now + std::max(seconds, 0.0));
}

void BootTimeTimer::stop()
{
    if (m_fd < 0)
        return;
    itimerspec off {};
    ::timerfd_settime(m_fd, 0, &off, nullptr);
    // Drain an expiry that happened before the disarm so it cannot be delivered later.
    uint64_t expirations = 0;
    while (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) { }
    m_notifier->setEnabled(false);
    m_active = false;
}

void BootTimeTimer::onReadable()
{
    uint64_t expirations = 0;
    ssize_t n;
    while ((n = ::read(m_fd, &expirations, sizeof expirations)) < 0 && errno == EINTR) { }
    if (n != sizeof expirations || !m_active)
        return;
    m_active = false;
    m_notifier->setEnabled(false);
    Q_EMIT timeout();
}

QCoro::Task<bool> sleepBootTime(QObject *context, double seconds)
{
    QPointer<QObject> guard(context);
    // Deleted later, not with this frame: the frame may end inside the timer's own signal.
    const auto deleteLater = [](BootTimeTimer *t) { t->deleteLater(); };
    std::unique_ptr<BootTimeTimer, decltype(deleteLater)> timer(new BootTimeTimer, deleteLater);
    if (!timer->startAfter(seconds))
        co_return false;
    // The timer lives in this frame; destroying the context wakes us with false.
    struct Awaiter {
        BootTimeTimer *timer;
        QObject *context;
        bool fired = false;
        QMetaObject::Connection a, b;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            a = QObject::connect(timer, &BootTimeTimer::timeout, timer, [this, h] {
                fired = true;
                disconnectAll();
                h.resume();
            });
            if (context)
                b = QObject::connect(context, &QObject::destroyed, timer, [this, h] {
                    disconnectAll();
                    h.resume();
                });
        }
        void disconnectAll()
        {
            QObject::disconnect(a);
            QObject::disconnect(b);
        }
        bool await_resume() const noexcept { return fired; }
    };
    // Named, not a braced temporary: g++ 12 destroys such a temporary twice across a suspension.
    Awaiter awaiter {timer.get(), context, false, {}, {}};
    const bool fired = co_await awaiter;
    co_return fired &&guard;
}

} // namespace plenk::platform
