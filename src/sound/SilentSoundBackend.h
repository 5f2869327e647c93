#pragma once

#include "sound/SoundBackend.h"

namespace plenk {

// A backend that plays nothing: no cue is available, no layer is accepted, every play request
// is refused and every setting is ignored.
class SilentSoundBackend final : public SoundBackend {
public:
    explicit SilentSoundBackend(AmbientFailureHandler handler = {})
        : m_onAmbientPlaybackFailure(std::move(handler))
    {
    }

    [[nodiscard]] AmbientFailureHandler onAmbientPlaybackFailure() const override { return m_onAmbientPlaybackFailure; }
    void setOnAmbientPlaybackFailure(AmbientFailureHandler handler) override
    {
        m_onAmbientPlaybackFailure = std::move(handler);
    }
    [[nodiscard]] int availableCueCount() const override { return 0; }
    void setMuted(bool) override { }
    void setVolume(double) override { }
    void setInteractionVolume(double) override { }
    void setSpace(SpacePreset) override { }
    AmbientTrackSet setAmbient(const AmbientLevels &, double) override { return {}; }
    AmbientTrackSet previewAmbient(const AmbientLevels &, double, double) override { return {}; }
    void stopAmbient(bool) override { }
    bool play(InteractionSound) override { return false; }
    bool playFocusCompletion() override { return false; }
    void stopAll() override { }

private:
    AmbientFailureHandler m_onAmbientPlaybackFailure;
};

} // namespace plenk
