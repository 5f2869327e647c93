#pragma once

#include "space/SpacePreset.h"
#include "sound/Volume.h"

namespace plenk {

// The welcome sheet's working choices: what its preview plays and what completing it applies.
struct WelcomeDraft {
    SpacePreset space = SpacePreset::morningCafe;
    double volume = defaultVolume;
    bool isMuted = false;
    bool isAmbientEnabled = true;
    friend bool operator==(const WelcomeDraft &, const WelcomeDraft &) = default;
};

} // namespace plenk
