#pragma once

#include "app/standins/StandInCallLog.h"
#include "space/SpacePreset.h"

#include <functional>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// Stand-ins for the sound model until it lands: the operations the store and the composition
// root call, with just enough state for the store's rules to be exercised.

enum class InteractionSoundStandIn { buttonPress, panelOpen, panelClose, toggle, success };
enum class AmbientTrackStandIn { cafe, rain, waves, desk, fire, keyboard, thunder, vinyl };

[[nodiscard]] QString standInName(InteractionSoundStandIn cue);

class SoundServiceStandIn final : public RecordingStandIn {
    Q_DISABLE_COPY_MOVE(SoundServiceStandIn)
public:
    SoundServiceStandIn(platform::UserDefaults &defaults, double welcomePreviewDuration);
    ~SoundServiceStandIn() = default;

    [[nodiscard]] bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    // Kept as given, unclamped, so that callers' own guards can be exercised.
    [[nodiscard]] double volume() const { return m_volume; }
    void setVolume(double volume);
    [[nodiscard]] bool isAmbientEnabled() const { return m_ambientEnabled; }
    void setAmbientEnabled(bool enabled);
    [[nodiscard]] bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    [[nodiscard]] bool isCommittingWelcome() const { return m_committingWelcome; }
    [[nodiscard]] std::optional<AmbientTrackStandIn> welcomePreviewTrack() const { return m_previewTrack; }
    // Stands for the welcome sheet starting its preview of a layer.
    void setWelcomePreviewTrack(std::optional<AmbientTrackStandIn> track) { m_previewTrack = track; }
    [[nodiscard]] std::optional<InteractionSoundStandIn> lastPlayedSound() const { return m_lastPlayed; }
    [[nodiscard]] bool canPlayInteractionSound() const { return !m_muted && m_volume > 0.0; }

    // Skipped while the welcome's choices are being committed or while sounds cannot play.
    void playInteractionCue(InteractionSoundStandIn cue);
    void playFocusCompletionSound();
    void selectSpace(SpacePreset space, bool playCue);
    void applyAmbient(bool fadeOutWhenStopping, double fadeSeconds);
    void suspend();
    void cancelWelcomePreview();
    // Runs `applyChoices` with cues held back, then lifts a first run's suspension.
    void commitWelcome(bool firstRun, const std::function<void()> &applyChoices);

private:
    bool m_muted = false;
    double m_volume = 0.35;
    bool m_ambientEnabled = true;
    bool m_suspended = false;
    bool m_committingWelcome = false;
    std::optional<AmbientTrackStandIn> m_previewTrack;
    std::optional<InteractionSoundStandIn> m_lastPlayed;
};

} // namespace plenk
