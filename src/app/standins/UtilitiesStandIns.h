#pragma once

#include "app/standins/StandInCallLog.h"

#include <QObject>
#include <QtGlobal>

#include <functional>

namespace plenk {

// Stand-ins for the computer utilities until they land.

enum class KeepAwakeSoundStandIn { start, stop, complete };

// The coffee mug: the store only holds it; its sounds go through the callback it is built with.
// A QObject so that the application delegate can hold it weakly.
class KeepAwakeSessionStandIn final : public QObject, public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(KeepAwakeSessionStandIn)
public:
    explicit KeepAwakeSessionStandIn(std::function<void(KeepAwakeSoundStandIn)> onSound)
        : m_onSound(std::move(onSound))
    {
    }
    ~KeepAwakeSessionStandIn() override = default;

    // Ends a running mug and releases the keep-awake assertion as the application quits.
    void stopForQuit() { record(QStringLiteral("coffee.stopForQuit")); }

private:
    std::function<void(KeepAwakeSoundStandIn)> m_onSound;
};

class UtilityImageControllerStandIn final {
    Q_DISABLE_COPY_MOVE(UtilityImageControllerStandIn)
public:
    UtilityImageControllerStandIn() = default;
    ~UtilityImageControllerStandIn() = default;
};

} // namespace plenk
