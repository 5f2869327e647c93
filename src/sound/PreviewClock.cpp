#include "sound/PreviewClock.h"

#include "platform/BootTimeTimer.h"

#include <QPointer>

namespace plenk {

namespace {

class BootTimeWait final : public PreviewWait {
public:
    explicit BootTimeWait(platform::BootTimeTimer *timer)
        : m_timer(timer)
    {
    }
    ~BootTimeWait() override
    {
        // The wake may be what ends the wait, so the timer can be inside its own signal here.
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }
    BootTimeWait(const BootTimeWait &) = delete;
    BootTimeWait &operator=(const BootTimeWait &) = delete;

private:
    QPointer<platform::BootTimeTimer> m_timer;
};

} // namespace

std::unique_ptr<PreviewWait> BootTimePreviewClock::wait(double seconds, std::function<void()> wake)
{
    auto *timer = new platform::BootTimeTimer;
    auto handle = std::make_unique<BootTimeWait>(timer);
    QObject::connect(timer, &platform::BootTimeTimer::timeout, timer, [wake = std::move(wake)] { wake(); });
    if (!timer->startAfter(seconds))
        return nullptr;
    return handle;
}

} // namespace plenk
