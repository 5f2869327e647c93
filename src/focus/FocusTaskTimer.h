#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace plenk {

namespace platform {
class BootTimeTimer;
}

// The single-shot wait behind the Focus session's background loops. The system one sleeps on
// the boot-time clock, so time spent in suspend counts and a deadline that passed during
// suspend fires just after resume. After stop() no timeout() is delivered.
class FocusTaskTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Fires timeout() once, `seconds` from now. False when the wait could not be started.
    virtual bool startAfter(double seconds) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void timeout();
};

class BootTimeFocusTaskTimer final : public FocusTaskTimer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BootTimeFocusTaskTimer)
public:
    explicit BootTimeFocusTaskTimer(QObject *parent = nullptr);
    ~BootTimeFocusTaskTimer() override;
    bool startAfter(double seconds) override;
    void stop() override;

private:
    std::unique_ptr<platform::BootTimeTimer> m_timer;
};

// The three loops of a running session.
enum class FocusSessionLoop { ticker, deadline, checkpoint };

using FocusTaskTimerFactory = std::function<std::unique_ptr<FocusTaskTimer>(FocusSessionLoop)>;

} // namespace plenk
