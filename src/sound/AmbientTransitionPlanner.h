#pragma once

#include "sound/AmbientTrack.h"

#include <vector>

namespace plenk {

// The change from the tracks sounding now to a new ambient target, split into steps that never
// let more than three looping players sound at once. Levels here are gains: a mix level already
// multiplied by the overall volume, in 0...1. Pure functions: no state, no players.

// One step of a transition: start these tracks at level 0, fade every player to `targetGains`
// (a track missing from it fades to 0), then stop `tracksToStopAfterFade`.
struct AmbientTransitionPhase {
    std::vector<AmbientTrack> tracksToStart;
    AmbientLevels targetGains;
    AmbientTrackSet tracksToStopAfterFade;
    friend bool operator==(const AmbientTransitionPhase &, const AmbientTransitionPhase &) = default;
};

// At most three tracks, the first ones in case order whose level is finite and above 0, each
// lowered to 1 at most. The kept tracks are the first three, not the three loudest.
[[nodiscard]] AmbientLevels normalizeAmbientTarget(const AmbientLevels &levels);

// Strict total order: the higher level first (no level counts as 0), then case order.
[[nodiscard]] bool compareLayersLoudestFirst(AmbientTrack a, AmbientTrack b, const AmbientLevels &levels);

// Clamps every level to 0...1 (not finite gives 0), then scales them down together so that they
// never add up to more than 3.
[[nodiscard]] AmbientLevels normalizeAmbientGains(const AmbientLevels &gains);

// The smoothstep blend of two sets of levels at `progress` (clamped to 0...1, not a number gives
// 0); the result holds all eight tracks.
[[nodiscard]] AmbientLevels crossfadeGains(const AmbientLevels &from, const AmbientLevels &to, double progress);

// The phases that move from `playing` (at `currentGains`; entries of other tracks are ignored) to
// `target` (normalised here). An empty list means nothing needs to change.
[[nodiscard]] std::vector<AmbientTransitionPhase> planAmbientTransition(
    const AmbientTrackSet &playing, const AmbientLevels &currentGains, const AmbientLevels &target);

} // namespace plenk
