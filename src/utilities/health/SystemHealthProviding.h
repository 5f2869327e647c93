#pragma once

#include "utilities/health/SystemHealthSnapshot.h"

namespace plenk {

// Where the health readings come from. Never fails: what cannot be read is absent or unavailable.
class SystemHealthProviding {
public:
    virtual ~SystemHealthProviding() = default;
    [[nodiscard]] virtual SystemHealthSnapshot snapshot() = 0;
};

} // namespace plenk
