#include "sound/engine/SoundClock.h"

#include "platform/BootTimeTimer.h"
#include "platform/Clocks.h"

#include <QTimer>

namespace plenk {

namespace {

class BootTimeCall final : public ScheduledCall {
public:
    BootTimeCall(double seconds, std::function<void()> callback)
        : m_timer(new platform::BootTimeTimer)
    {
        QObject::connect(m_timer, &platform::BootTimeTimer::timeout, m_timer, std::move(callback));
        if (!m_timer->startAfter(seconds)) {
            // No timerfd: fall back to the ordinary timer rather than never calling.
            QTimer::singleShot(int(seconds * 1000), m_timer, [timer = m_timer] { Q_EMIT timer->timeout(); });
        }
    }
    ~BootTimeCall() override
    {
        // The call may be cancelled from inside its own callback: stop now, free later.
        m_timer->stop();
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        m_timer->deleteLater();
    }
    Q_DISABLE_COPY_MOVE(BootTimeCall)

private:
    platform::BootTimeTimer *m_timer;
};

} // namespace

double ContinuousSoundClock::now()
{
    return platform::bootTimeSeconds().value_or(0.0);
}

std::unique_ptr<ScheduledCall> ContinuousSoundClock::callAfter(double seconds, std::function<void()> callback)
{
    return std::make_unique<BootTimeCall>(seconds, std::move(callback));
}

} // namespace plenk
