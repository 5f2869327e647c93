#pragma once

#include <cmath>

namespace plenk {

// The overall volume when nothing usable is stored or asked for.
inline constexpr double defaultVolume = 0.35;

// The one rule for an overall volume from any source: not a number gives the default, the rest
// is clamped to 0...1 (infinities included).
[[nodiscard]] inline double normalizedVolume(double volume)
{
    if (std::isnan(volume))
        return defaultVolume;
    if (volume <= 0.0)
        return 0.0;
    return volume < 1.0 ? volume : 1.0;
}

} // namespace plenk
