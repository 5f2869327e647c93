#pragma once

#include "space/SpacePreset.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace plenk {

// The five interaction cues; success is also the Focus completion sound.
enum class InteractionSound { buttonPress, panelOpen, panelClose, toggle, success };

inline constexpr std::array<InteractionSound, 5> allInteractionSounds {InteractionSound::buttonPress,
    InteractionSound::panelOpen, InteractionSound::panelClose, InteractionSound::toggle, InteractionSound::success};

[[nodiscard]] QString rawValue(InteractionSound cue);
// The case whose raw value equals `raw` exactly.
[[nodiscard]] std::optional<InteractionSound> interactionSoundFromRawValue(QStringView raw);
// The cue file's base name ("sound-toggle"), shared by every Space.
[[nodiscard]] QString cueFileBaseName(InteractionSound cue);
// The cue's file name in a Space, without its "wav" type: "sound-toggle-rain".
[[nodiscard]] QString interactionCueFileName(InteractionSound cue, SpacePreset space);

inline size_t qHash(InteractionSound cue, size_t seed = 0)
{
    return ::qHash(rawValue(cue), seed);
}

} // namespace plenk
