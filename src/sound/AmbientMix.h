#pragma once

#include "sound/AmbientTrack.h"

#include <QCborMap>
#include <QCborValue>

#include <optional>
#include <vector>

namespace plenk {

// One row of a mix as the screens show it.
struct AmbientLayer {
    AmbientTrack track = AmbientTrack::cafeMurmur;
    double volume = 0.0;
    friend bool operator==(const AmbientLayer &, const AmbientLayer &) = default;
};

// One Space's mix: at most three enabled tracks, in the order the user switched them on, and a
// level for any track (enabled or not, so a layer switched off keeps its level).
class AmbientMix {
public:
    static constexpr double defaultLevel = 0.7;
    static constexpr int maximumLayers = 3;

    // A mix with no layers and no levels.
    AmbientMix() = default;
    // The normalising construction every mix goes through: repeated tracks and tracks beyond the
    // third are dropped, and each level is mapped as normalizedLevel() does.
    AmbientMix(const std::vector<AmbientTrack> &enabledTracks, const AmbientLevels &volumes);

    // The Space's default track alone, with no stored level.
    [[nodiscard]] static AmbientMix defaultMix(SpacePreset space);

    // Not a number gives the default level; the rest is clamped to 0...1.
    [[nodiscard]] static double normalizedLevel(double level);

    [[nodiscard]] const std::vector<AmbientTrack> &enabledTracks() const { return m_enabledTracks; }
    [[nodiscard]] const AmbientLevels &volumes() const { return m_volumes; }

    [[nodiscard]] bool isEnabled(AmbientTrack track) const;
    // The stored level, or the default level when the track has none.
    [[nodiscard]] double level(AmbientTrack track) const;
    // The enabled tracks in order, each with its level.
    [[nodiscard]] std::vector<AmbientLayer> layers() const;
    // The same pairs as a map (enabled tracks only).
    [[nodiscard]] AmbientLevels gains() const;

    // Switches a layer. Refuses (false, nothing changed) only to enable a fourth layer;
    // disabling always succeeds. Levels are never touched.
    [[nodiscard]] bool setEnabled(AmbientTrack track, bool enabled);
    // Stores a level (normalised) for the track, enabled or not.
    void setLevel(AmbientTrack track, double level);

    // {"enabled": [raw values in order], "volumes": {raw value: level}}.
    [[nodiscard]] QCborMap storedForm() const;
    // Reads a stored mix; nothing when the value is unreadable. Unknown names are skipped
    // before the limit of three applies; one value in "volumes" that is not a number drops
    // every level of the mix.
    [[nodiscard]] static std::optional<AmbientMix> fromStoredForm(const QCborValue &value);

    friend bool operator==(const AmbientMix &, const AmbientMix &) = default;

private:
    std::vector<AmbientTrack> m_enabledTracks;
    AmbientLevels m_volumes;
};

} // namespace plenk
