#pragma once

#include "sound/AmbientTransitionPlanner.h"
#include "sound/SoundBackend.h"
#include "sound/engine/LocalSoundPlayer.h"
#include "sound/Volume.h"
#include "sound/engine/SoundClock.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace plenk {

namespace platform {
class ResourceBundle;
}

// The application's sound backend: three voices per cue file and one looping player per
// ambient track, and every ambience change carried out as planned crossfade phases that never
// let more than three layers sound. Main thread only. The files are found when it is created;
// a Space's cues are read when it is first chosen, or asked for, so a start holds one Space's cues
// rather than all four. The first Space's wait for the event loop's next turn, so that reading
// them does not hold up the first window.
class LocalSoundBackend final : public SoundBackend {
public:
    enum class CueCategory { interaction, focusCompletion };

    // The players play through an AudioEngine on the default output when `players` is null;
    // `clock` defaults to the continuous clock. Finds every sound file of `bundle` now.
    explicit LocalSoundBackend(const platform::ResourceBundle &bundle, std::unique_ptr<SoundPlayerFactory> players = {},
        std::unique_ptr<SoundClock> clock = {});
    ~LocalSoundBackend() override;
    Q_DISABLE_COPY_MOVE(LocalSoundBackend)

    [[nodiscard]] AmbientFailureHandler onAmbientPlaybackFailure() const override { return m_onAmbientPlaybackFailure; }
    void setOnAmbientPlaybackFailure(AmbientFailureHandler handler) override;
    void setOnOutputChanged(OutputHandler handler) override { m_onOutputChanged = std::move(handler); }
    [[nodiscard]] bool isOutputAvailable() const override { return m_factory->isOutputAvailable(); }
    [[nodiscard]] int availableCueCount() const override;
    void setMuted(bool muted) override;
    void setVolume(double volume) override;
    void setInteractionVolume(double volume) override;
    void setSpace(SpacePreset space) override;
    AmbientTrackSet setAmbient(const AmbientLevels &gains, double fadeSeconds) override;
    AmbientTrackSet previewAmbient(const AmbientLevels &gains, double volume, double fadeSeconds) override;
    void stopAmbient(bool fadeOut) override;
    bool play(InteractionSound cue) override;
    bool playFocusCompletion() override;
    void stopAll() override;

    // Read-only views for tests and diagnostics.
    [[nodiscard]] float volume() const { return m_volume; }
    [[nodiscard]] float interactionVolume() const { return m_interactionVolume; }
    [[nodiscard]] bool isMuted() const { return m_muted; }
    [[nodiscard]] const AmbientLevels &ambientGains() const { return m_ambientGains; }
    [[nodiscard]] const AmbientLevels &ambientTarget() const { return m_ambientTarget; }
    [[nodiscard]] bool isFading() const { return m_fadeTask != nullptr; }
    [[nodiscard]] bool hasAmbientPlayer(AmbientTrack track) const { return m_ambientPlayers.contains(track); }
    [[nodiscard]] AmbientTrackSet playingAmbientTracks() const;

private:
    struct Voice {
        std::unique_ptr<LocalSoundPlayer> player;
        double startedAt = 0;
        CueCategory category = CueCategory::interaction;
    };
    class FadeTask;
    friend class FadeTask;

    void load(const platform::ResourceBundle &bundle);
    void loadCues(SpacePreset space);
    // Reads the current Space's cues if that has not happened yet.
    void ensureCues();
    void playerEnded(LocalSoundPlayer &player);
    void outputChanged(bool available);
    void reportFailures(const std::vector<AmbientTrack> &tracks);
    [[nodiscard]] float voiceLevel(const Voice &voice) const;
    static void stopVoice(Voice &voice);
    void stopAllVoices();
    bool playCue(InteractionSound cue, CueCategory category);

    AmbientTrackSet requestAmbient(const AmbientLevels &gains, double factor, double fadeSeconds);
    AmbientTrackSet setAmbientTarget(const AmbientLevels &target, double fadeSeconds);
    std::vector<AmbientTrack> startPlayers(const std::vector<AmbientTrack> &tracks);
    void stopAmbientTracks(const AmbientTrackSet &tracks);
    void applyGains();
    void cancelFade();

    // Declared first so that it is destroyed last: the players below may belong to its engine.
    std::unique_ptr<SoundPlayerFactory> m_factory;
    std::unique_ptr<SoundClock> m_clock;
    std::map<QString, QString> m_cueFiles; // file name to path, for every cue file found
    std::map<QString, std::vector<Voice>> m_voices; // of the cue files read; empty when unplayable
    std::map<AmbientTrack, std::unique_ptr<LocalSoundPlayer>> m_ambientPlayers;
    AmbientLevels m_ambientGains;
    AmbientLevels m_ambientTarget;
    qint64 m_transitionRevision = 0;
    std::shared_ptr<FadeTask> m_fadeTask;
    bool m_muted = false;
    float m_volume = float(defaultVolume);
    float m_interactionVolume = 1.0f;
    SpacePreset m_space = SpacePreset::morningCafe;
    AmbientFailureHandler m_onAmbientPlaybackFailure;
    OutputHandler m_onOutputChanged;
    std::set<SpacePreset> m_spacesRead;
    // Until the event loop has turned once, a Space chosen is not read at once.
    bool m_startingUp = true;
    // Carries the reading of the first Space's cues to the event loop; never outlives the backend.
    QObject m_queue;
};

} // namespace plenk
