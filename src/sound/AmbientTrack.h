#pragma once

#include "space/SpacePreset.h"

#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <set>

namespace plenk {

// The eight looping ambient layers. The order here is the order of every list of tracks and the
// last tie-break of the transition planner.
enum class AmbientTrack { cafeMurmur, rain, waves, deskHum, fire, keyboard, thunder, vinyl };

inline constexpr std::array<AmbientTrack, 8> allAmbientTracks {AmbientTrack::cafeMurmur, AmbientTrack::rain,
    AmbientTrack::waves, AmbientTrack::deskHum, AmbientTrack::fire, AmbientTrack::keyboard, AmbientTrack::thunder,
    AmbientTrack::vinyl};

// Levels by track; a std::map iterates in case order, which every rule here relies on.
using AmbientLevels = std::map<AmbientTrack, double>;
using AmbientTrackSet = std::set<AmbientTrack>;

[[nodiscard]] QString rawValue(AmbientTrack track);
// The case whose raw value equals `raw` exactly.
[[nodiscard]] std::optional<AmbientTrack> ambientTrackFromRawValue(QStringView raw);
// The display name ("Window rain").
[[nodiscard]] QString title(AmbientTrack track);
// The looping resource's name without its "m4a" type ("ambient-rain").
[[nodiscard]] QString resourceName(AmbientTrack track);

// The one layer of a Space's default mix, the track the welcome previews and a reset returns to.
[[nodiscard]] AmbientTrack defaultAmbientTrack(SpacePreset space);

inline size_t qHash(AmbientTrack track, size_t seed = 0)
{
    return ::qHash(rawValue(track), seed);
}

} // namespace plenk
