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

class FeedbackDraftStandIn final {
    Q_DISABLE_COPY_MOVE(FeedbackDraftStandIn)
public:
    explicit FeedbackDraftStandIn(platform::UserDefaults &) { }
    ~FeedbackDraftStandIn() = default;
};

} // namespace plenk
