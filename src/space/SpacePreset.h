#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace plenk {

// The four Spaces the user can live in. The order here is the order of every list of Spaces.
// Each Space's palette lives with the palettes (PlenkPalette::forSpace) and its default ambient
// track with the sound model (defaultAmbientTrack), so this type stays free of both.
enum class SpacePreset { morningCafe, rainyWindow, midnightDesk, stillwater };

inline constexpr std::array<SpacePreset, 4> allSpacePresets {
    SpacePreset::morningCafe, SpacePreset::rainyWindow, SpacePreset::midnightDesk, SpacePreset::stillwater};

[[nodiscard]] QString rawValue(SpacePreset space);
// The case whose raw value equals `raw` exactly (case-sensitive).
[[nodiscard]] std::optional<SpacePreset> spacePresetFromRawValue(QStringView raw);
[[nodiscard]] QString title(SpacePreset space);
[[nodiscard]] QString symbolName(SpacePreset space);
[[nodiscard]] QString subtitle(SpacePreset space);
// Appended to each interaction-cue file's base name; Stillwater shares Midnight Desk's files.
[[nodiscard]] QString cueFileSuffix(SpacePreset space);
[[nodiscard]] QString illustrationName(SpacePreset space);

// The Space for a value read from "plenk.space.selected", accepting the names earlier versions
// stored. Never fails: anything unknown is Morning Café.
[[nodiscard]] SpacePreset spacePresetFromStoredValue(const std::optional<QString> &stored);

// Hashes like its raw value, so maps keyed by Space agree with maps keyed by the raw text.
inline size_t qHash(SpacePreset space, size_t seed = 0)
{
    return ::qHash(rawValue(space), seed);
}

} // namespace plenk
