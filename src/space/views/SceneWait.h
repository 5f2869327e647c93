#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace plenk {

// A single-shot wait of the living scene and the mascot (the end of a greeting, a blink, the
// next frame of a clip). Restarting replaces the pending wait; stopping guarantees no timeout.
class SceneWait : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SceneWait() override = default;

    virtual void start(double seconds) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};

using SceneWaitFactory = std::function<std::unique_ptr<SceneWait>()>;

// Waits on the boot-time clock, which keeps counting through suspend.
[[nodiscard]] std::unique_ptr<SceneWait> makeBootTimeWait();

} // namespace plenk
