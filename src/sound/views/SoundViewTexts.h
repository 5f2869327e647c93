#pragma once

#include "sound/AmbientStatus.h"
#include "sound/AmbientTrack.h"
#include "sound/InteractionSound.h"

#include <QString>

namespace plenk {

// The words and symbols the sound screens show for each layer and cue. They are presentation
// only, so they live with the views rather than with the sound model.

[[nodiscard]] QString ambientTrackSymbol(AmbientTrack track);
[[nodiscard]] QString ambientTrackDescription(AmbientTrack track);

[[nodiscard]] QString cueTitle(InteractionSound cue);
[[nodiscard]] QString cueDescription(InteractionSound cue);
[[nodiscard]] QString cueSymbol(InteractionSound cue);

// The symbol shown beside the ambience status title.
[[nodiscard]] QString ambientStatusSymbol(AmbientStatus status);

// What a layer's switch tells assistive tools it will do.
[[nodiscard]] QString layerSwitchHint(bool inMix, int layerCount);

} // namespace plenk
