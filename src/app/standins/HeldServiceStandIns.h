#pragma once

#include <QtGlobal>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// Services that the store builds from the user defaults and holds for the screens, but never
// calls itself. Each stands in until its subsystem lands.

class DashboardLayoutStandIn final {
    Q_DISABLE_COPY_MOVE(DashboardLayoutStandIn)
public:
    explicit DashboardLayoutStandIn(platform::UserDefaults &) { }
    ~DashboardLayoutStandIn() = default;
};

class SolitaireSessionStandIn final {
    Q_DISABLE_COPY_MOVE(SolitaireSessionStandIn)
public:
    explicit SolitaireSessionStandIn(platform::UserDefaults &) { }
    ~SolitaireSessionStandIn() = default;
};

class MinesweeperSessionStandIn final {
    Q_DISABLE_COPY_MOVE(MinesweeperSessionStandIn)
public:
    explicit MinesweeperSessionStandIn(platform::UserDefaults &) { }
    ~MinesweeperSessionStandIn() = default;
};

} // namespace plenk
