/*
 * Builds a SceneWait on the platform's boot-time timer: start, stop and isActive go straight to
 * that timer, and its timeout is passed on as the wait's own signal.
 */
#include "space/views/SceneWait.h"

#include "platform/BootTimeTimer.h"

namespace plenk {

namespace {

class BootTimeWait final : public SceneWait {
public:
    BootTimeWait()
        : m_timer(this)
    {
        connect(&m_timer, &platform::BootTimeTimer::timeout, this, &SceneWait::timeout);
    }
    void start(double seconds) override { m_timer.startAfter(seconds); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    platform::BootTimeTimer m_timer;
};

} // namespace

std::unique_ptr<SceneWait> makeBootTimeWait()
{
    return std::make_unique<BootTimeWait>();
}

} // namespace plenk
