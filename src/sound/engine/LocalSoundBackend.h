#pragma once

#include "sound/AmbientTransitionPlanner.h"
#include "sound/SoundBackend.h"
#include "sound/engine/LocalSoundPlayer.h"
#include "sound/Volume.h"
#include "sound/engine/SoundClock.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace plenk {

namespace platform {
class ResourceBundle;
}

class AudioEngine;
class AudioVoice;

// The application's sound backend: three voices per cue file and one looping player per
// ambient track, all loaded once when it is created, and every ambience change carried out as
// planned crossfade phases that never let more than three layers sound. Main thread only.
class LocalSoundBackend final : public SoundBackend {
public:
    enum class CueCategory { interaction, focusCompletion };

    // The players play through an AudioEngine on the default output when `players` is null;
    // `clock` defaults to the continuous clock. Loads every sound file of `bundle` now.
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

    // The default players: voices of an AudioEngine.
    class NativePlayer;

private:
    struct Voice {
        std::unique_ptr<LocalSoundPlayer> player;
        double startedAt = 0;
        CueCategory category = CueCategory::interaction;
    };
    class FadeTask;
    friend class FadeTask;

    void load(const platform::ResourceBundle &bundle);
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
    std::map<QString, std::vector<Voice>> m_voices;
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
};

// Wraps one AudioEngine voice.
class LocalSoundBackend::NativePlayer final : public LocalSoundPlayer {
public:
    explicit NativePlayer(std::unique_ptr<AudioVoice> voice);
    ~NativePlayer() override;
    Q_DISABLE_COPY_MOVE(NativePlayer)

    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] float volume() const override;
    void setVolume(float volume) override;
    [[nodiscard]] double position() const override;
    void setPosition(double seconds) override;
    bool play() override;
    void stop() override;
    [[nodiscard]] int slot() const;

private:
    std::unique_ptr<AudioVoice> m_voice;
};

// Makes NativePlayers on an engine it owns (or one it is given).
class EngineSoundPlayerFactory final : public SoundPlayerFactory {
public:
    explicit EngineSoundPlayerFactory(std::unique_ptr<AudioEngine> engine);
    ~EngineSoundPlayerFactory() override;
    Q_DISABLE_COPY_MOVE(EngineSoundPlayerFactory)

    [[nodiscard]] AudioEngine &engine() { return *m_engine; }
    [[nodiscard]] std::vector<std::unique_ptr<LocalSoundPlayer>> makeCuePlayers(
        const QByteArray &bytes, int count) override;
    [[nodiscard]] std::unique_ptr<LocalSoundPlayer> makeLoopPlayer(const QString &path) override;
    void setEvents(Events events) override { m_events = std::move(events); }
    [[nodiscard]] bool isOutputAvailable() const override;

private:
    std::unique_ptr<AudioEngine> m_engine;
    Events m_events;
    // Every player made, by engine slot; players are destroyed before the factory.
    std::map<int, LocalSoundPlayer *> m_players;
};

} // namespace plenk
