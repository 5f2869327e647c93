#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

class QSocketNotifier;

namespace plenk::platform {

// A single-shot timer on CLOCK_BOOTTIME (timerfd, absolute deadline). Unlike QTimer it keeps
// counting through suspend: a moment that passed while the machine slept fires just after
// resume. Cancelling with stop() guarantees that no timeout() is delivered afterwards.
class BootTimeTimer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BootTimeTimer)
public:
    explicit BootTimeTimer(QObject *parent = nullptr);
    ~BootTimeTimer() override;

    // Fires at `deadline` seconds on the boot-time clock (now or in the past fires at once).
    // Returns false when the timer could not be armed.
    bool startAt(double deadline);
    // Fires `seconds` from now.
    bool startAfter(double seconds);
    void stop();
    [[nodiscard]] bool isActive() const { return m_active; }

Q_SIGNALS:
    void timeout();

private:
    void onReadable();

    int m_fd = -1;
    bool m_active = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Suspends the calling coroutine for `seconds` on the boot-time clock. `context` guards the
// wait: when it is destroyed the coroutine is never resumed. Returns false when the wait
// could not be started.
QCoro::Task<bool> sleepBootTime(QObject *context, double seconds);

} // namespace plenk::platform
