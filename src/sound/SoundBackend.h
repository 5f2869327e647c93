#pragma once

#include "sound/AmbientTrack.h"
#include "sound/InteractionSound.h"
#include "space/SpacePreset.h"

#include <functional>

namespace plenk {

// All sound output sits behind this seam: SoundService never touches a player. Every call is
// made on the main thread and answered synchronously.
class SoundBackend {
public:
    using AmbientFailureHandler = std::function<void(AmbientTrack)>;
    using OutputHandler = std::function<void(bool available)>;

    virtual ~SoundBackend() = default;

    // Called on the main thread, once per layer that fails to start after a request was answered.
    [[nodiscard]] virtual AmbientFailureHandler onAmbientPlaybackFailure() const = 0;
    virtual void setOnAmbientPlaybackFailure(AmbientFailureHandler handler) = 0;
    // Called on the main thread when the sound output goes away (every sounding layer has been
    // reported through the failure handler just before) and when it comes back.
    virtual void setOnOutputChanged(OutputHandler handler) { (void)handler; }
    // False while there is nowhere to play: no sound server.
    [[nodiscard]] virtual bool isOutputAvailable() const { return true; }

    // How many of the selected Space's five cue files can play (0...5).
    [[nodiscard]] virtual int availableCueCount() const = 0;

    // Muting stops every cue voice and the ambience at once; unmuting starts nothing.
    virtual void setMuted(bool muted) = 0;
    // Overall volume; out-of-range values are normalised, 0 stops everything at once.
    virtual void setVolume(double volume) = 0;
    // Volume of the interaction cues on top of the overall volume; 0 stops the cue voices.
    virtual void setInteractionVolume(double volume) = 0;
    // The Space whose cue files play from the next cue on.
    virtual void setSpace(SpacePreset space) = 0;

    // Moves the ambience to `gains` (mix levels, before the overall volume) over `fadeSeconds`.
    // Answers the tracks accepted into the new target; a track asked for and not answered failed.
    // Muted or at volume 0 it stops the ambience at once and answers nothing.
    virtual AmbientTrackSet setAmbient(const AmbientLevels &gains, double fadeSeconds) = 0;
    // Like setAmbient at an explicit volume, whatever the mute and overall volume say.
    virtual AmbientTrackSet previewAmbient(const AmbientLevels &gains, double volume, double fadeSeconds) = 0;
    // Stops the ambience at once, or fades it out over the backend's own 1.6 seconds.
    virtual void stopAmbient(bool fadeOut) = 0;

    // Plays a cue of the selected Space; true when it started.
    virtual bool play(InteractionSound cue) = 0;
    // Plays the Focus completion sound (the success cue, at a level that ignores the interaction
    // volume); true when it started.
    virtual bool playFocusCompletion() = 0;
    // Stops every cue voice and the ambience at once.
    virtual void stopAll() = 0;
};

} // namespace plenk
