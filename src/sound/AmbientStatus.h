#pragma once

#include <QString>

namespace plenk {

// The ten-state summary of the ambience that the screens, the top bar and the companion show.
enum class AmbientStatus {
    playing,
    partlyPlaying,
    muted,
    volumeZero,
    off,
    noLayers,
    levelsZero,
    unavailable,
    paused,
    ready
};

[[nodiscard]] QString title(AmbientStatus status);
[[nodiscard]] QString explanation(AmbientStatus status);

// What the summary is decided from; the first rule that applies wins, in the order of the fields.
struct AmbientStatusInputs {
    bool isMuted = false;
    double volume = 0.0;
    bool isAmbientEnabled = true;
    bool hasLayers = false;
    bool allLayerLevelsZero = false;
    bool isSuspended = false;
    bool isPreviewing = false;
    bool isAmbientPlaying = false;
    bool hasAmbientIssue = false;
};

[[nodiscard]] AmbientStatus ambientStatusFor(const AmbientStatusInputs &inputs);

// A level as a whole percent, truncated toward zero. The small nudge keeps a level such as 0.29,
// whose binary value sits just below it, from reading one point low.
[[nodiscard]] int wholePercent(double level);
// wholePercent followed by "%" (the kit has its own percentText, which reads "Off" at zero).
[[nodiscard]] QString wholePercentText(double level);

} // namespace plenk
