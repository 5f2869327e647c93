#pragma once

#include "app/standins/StandInCallLog.h"

#include <QtGlobal>

namespace plenk {

// Stand-ins for the computer utilities until they land.

class UtilityImageControllerStandIn final {
    Q_DISABLE_COPY_MOVE(UtilityImageControllerStandIn)
public:
    UtilityImageControllerStandIn() = default;
    ~UtilityImageControllerStandIn() = default;
};

} // namespace plenk
