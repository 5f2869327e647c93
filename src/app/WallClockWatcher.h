#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace plenk {

// Tells when the wall clock was set (by hand, or by time synchronisation stepping it) and when a
// new local day begins. One CLOCK_REALTIME timerfd, armed at the next local midnight with
// TFD_TIMER_CANCEL_ON_SET, gives both: it is cancelled when the clock is set, and, being a
// wall-clock alarm, it also fires just after a resume that slept through midnight.
class WallClockWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallClockWatcher)
public:
    // Milliseconds since the Unix epoch at which the next day starts.
    using NextDayStart = std::function<qint64()>;

    // Without `nextDayStart`, the start of tomorrow in the system's time zone.
    explicit WallClockWatcher(NextDayStart nextDayStart = {}, QObject *parent = nullptr);
    ~WallClockWatcher() override;

    [[nodiscard]] static qint64 startOfNextLocalDay();

    // False when the timer could not be made; nothing is then reported.
    [[nodiscard]] bool isActive() const { return m_fd >= 0; }
    // Arms the alarm again at the next day start (after a time-zone change moved midnight).
    void rearm();

Q_SIGNALS:
    void clockChanged();
    void dayChanged();

private:
    void onReadable();

    NextDayStart m_nextDayStart;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace plenk
