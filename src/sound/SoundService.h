#pragma once

#include "sound/AmbientMix.h"
#include "sound/AmbientStatus.h"
#include "sound/InteractionSound.h"
#include "sound/PreviewClock.h"
#include "sound/SoundBackend.h"
#include "sound/WelcomeDraft.h"
#include "space/SpacePreset.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The one owner of all sound state: mute, overall and interaction volume, the ambience switch,
// the mix of every Space, the welcome preview and the texts that describe failures. It keeps its
// settings in the user defaults and drives a SoundBackend. Main thread only.
class SoundService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoundService)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(
        double interactionVolume READ interactionVolume WRITE setInteractionVolume NOTIFY interactionVolumeChanged)
    Q_PROPERTY(bool isMuted READ isMuted WRITE setMuted NOTIFY isMutedChanged)
    Q_PROPERTY(bool isAmbientEnabled READ isAmbientEnabled WRITE setAmbientEnabled NOTIFY isAmbientEnabledChanged)
    Q_PROPERTY(bool isSuspended READ isSuspended WRITE setSuspended NOTIFY isSuspendedChanged)
    Q_PROPERTY(bool isAmbientPlaying READ isAmbientPlaying NOTIFY isAmbientPlayingChanged)

public:
    static constexpr double defaultVolume = plenk::defaultVolume;
    static constexpr double defaultInteractionVolume = 1.0;
    static constexpr double defaultWelcomePreviewDuration = 6.0;
    // The fade of every ambience change except a layer's level.
    static constexpr double standardFade = 1.6;
    static constexpr double layerLevelFade = 0.2;

    static const QString mutedKey;
    static const QString volumeKey;
    static const QString interactionVolumeKey;
    static const QString ambientEnabledKey;
    static const QString mixesKey;

    static const QString cueFailureText;
    static const QString focusCompletionFailureText;
    static const QString welcomePreviewFailureText;
    static const QString mixerFullNotice;
    static const QString cueCollectionMissingText;
    static const QString noSoundServerText;

    // Reads the stored settings (nothing is written back) and tells the backend the levels. With
    // no backend it plays nothing: the composition root passes the real one. It does not start the
    // ambience; the first selectSpace does.
    explicit SoundService(platform::UserDefaults &defaults, std::unique_ptr<SoundBackend> backend = {},
        double welcomePreviewDuration = defaultWelcomePreviewDuration, std::unique_ptr<PreviewClock> previewClock = {},
        QObject *parent = nullptr);
    ~SoundService() override;

    [[nodiscard]] static QString interactionCueFileName(InteractionSound cue, SpacePreset space)
    {
        return plenk::interactionCueFileName(cue, space);
    }

    // Levels and switches; a write persists at once and re-applies what it affects.
    [[nodiscard]] double volume() const { return m_volumeValue; }
    void setVolume(double volume);
    [[nodiscard]] double interactionVolume() const { return m_interactionVolumeValue; }
    void setInteractionVolume(double volume);
    [[nodiscard]] bool isMuted() const { return m_isMuted; }
    void setMuted(bool muted);
    [[nodiscard]] bool isAmbientEnabled() const { return m_isAmbientEnabled; }
    void setAmbientEnabled(bool enabled);
    // Writing false alone changes nothing that plays; follow it with applyAmbient.
    [[nodiscard]] bool isSuspended() const { return m_isSuspended; }
    void setSuspended(bool suspended);

    [[nodiscard]] SpacePreset selectedSpace() const { return m_selectedSpace; }
    [[nodiscard]] const std::map<SpacePreset, AmbientMix> &mixes() const { return m_mixes; }
    // The selected Space's mix (its default mix when none is kept).
    [[nodiscard]] AmbientMix currentMix() const;
    [[nodiscard]] bool isAmbientPlaying() const { return m_isAmbientPlaying; }
    [[nodiscard]] std::optional<AmbientTrack> welcomePreviewTrack() const { return m_welcomePreviewTrack; }
    [[nodiscard]] std::optional<QString> welcomePreviewIssue() const { return m_welcomePreviewIssue; }
    [[nodiscard]] std::optional<QString> ambientIssue() const { return m_ambientIssue; }
    [[nodiscard]] std::optional<QString> mixerNotice() const { return m_mixerNotice; }
    [[nodiscard]] std::optional<QString> lastPlaybackIssue() const { return m_lastPlaybackIssue; }
    [[nodiscard]] std::optional<InteractionSound> lastPlayedSound() const { return m_lastPlayedSound; }
    [[nodiscard]] bool isCommittingWelcome() const { return m_isCommittingWelcome; }

    // Derived texts and states.
    [[nodiscard]] AmbientStatus ambientStatus() const;
    // The current mix's layer names joined with " + ", or "A quiet mix".
    [[nodiscard]] QString mixSummary() const;
    // False while the backend has nowhere to play (no sound server).
    [[nodiscard]] bool isOutputAvailable() const { return m_isOutputAvailable; }
    // The sentence shown when no cue can play (no sound server, or the selected Space has no
    // cue file that plays); nothing otherwise.
    [[nodiscard]] std::optional<QString> cueStatus() const;
    [[nodiscard]] bool canPlayInteractionSound() const;

    // Brings the backend's ambience into line with the current state; ends a welcome preview.
    void applyAmbient(bool fadeOutWhenStopping, double fadeSeconds);
    // Makes a Space current, lifts the suspension and applies its ambience (even when unchanged).
    void selectSpace(SpacePreset space, bool playCue);
    // Stops every sound at once and keeps the ambience silent until lifted.
    void suspend();

    [[nodiscard]] bool isLayerEnabled(AmbientTrack track) const;
    // False (with the mixer notice, no cue) when a fourth layer is asked for.
    bool setLayer(AmbientTrack track, bool enabled);
    void setLayerVolume(AmbientTrack track, double level);
    void resetMix();
    void saveMixes();

    // Plays the draft Space's default track alone for the preview duration; a muted or silent
    // draft only ends a running preview.
    void startWelcomePreview(const WelcomeDraft &draft);
    // Forgets a running preview without touching the backend (follow it with applyAmbient).
    void cancelWelcomePreview();
    // Cancels a running preview and re-applies the ambience with a fade-out; nothing otherwise.
    void endWelcomePreview();
    // Runs `apply` (which writes the welcome's choices through the normal setters) as one change:
    // no cue plays and no level reaches the backend until it returns.
    void commitWelcome(bool isFirstRun, const std::function<void()> &apply);

    // The only way anything plays an interaction cue; the caller's action never depends on it.
    void playInteractionSound(InteractionSound cue);
    void playInteractionCue(InteractionSound cue) { playInteractionSound(cue); }
    void playFocusCompletionSound();

    // The backend's report that a layer stopped or failed to start.
    void handleAmbientPlaybackFailure(AmbientTrack track);
    // The backend's report that its output went away or came back; on return the ambience
    // that should play is started again.
    void handleOutputChanged(bool available);

Q_SIGNALS:
    void volumeChanged(double volume);
    void interactionVolumeChanged(double volume);
    void isMutedChanged(bool muted);
    void isAmbientEnabledChanged(bool enabled);
    void isSuspendedChanged(bool suspended);
    void isAmbientPlayingChanged(bool playing);
    void selectedSpaceChanged(plenk::SpacePreset space);
    void mixesChanged();
    void welcomePreviewTrackChanged();
    void welcomePreviewIssueChanged();
    void ambientIssueChanged();
    void mixerNoticeChanged();
    void lastPlaybackIssueChanged();
    void lastPlayedSoundChanged();
    void isOutputAvailableChanged(bool available);
    // The derived summaries, emitted only when their value changes.
    void ambientStatusChanged(plenk::AmbientStatus status);
    void mixSummaryChanged(const QString &summary);

private:
    void updateAmbientIssue();
    void updateDerived();
    void setSelectedSpace(SpacePreset space);
    void setCurrentMix(const AmbientMix &mix);
    void setAmbientPlaying(bool playing);
    void setWelcomePreviewTrack(std::optional<AmbientTrack> track);
    void setWelcomePreviewIssue(std::optional<QString> issue);
    void setAmbientIssue(std::optional<QString> issue);
    void setMixerNotice(std::optional<QString> notice);
    void setLastPlaybackIssue(std::optional<QString> issue);
    void setLastPlayedSound(InteractionSound cue);

    platform::UserDefaults &m_defaults;
    std::unique_ptr<SoundBackend> m_backend;
    std::unique_ptr<PreviewClock> m_previewClock;
    bool m_isCommittingWelcome = false;
    bool m_welcomeCommitNeedsUpdate = false;
    double m_welcomePreviewDuration;
    std::unique_ptr<PreviewWait> m_welcomePreviewTask;
    qint64 m_welcomePreviewRevision = 0;
    std::optional<AmbientTrack> m_welcomePreviewTrack;
    std::optional<QString> m_welcomePreviewIssue;
    bool m_isSuspended = false;
    AmbientTrackSet m_acceptedAmbientTracks;
    AmbientTrackSet m_failedAmbientTracks;
    double m_volumeValue = defaultVolume;
    double m_interactionVolumeValue = defaultInteractionVolume;
    SpacePreset m_selectedSpace = SpacePreset::morningCafe;
    std::map<SpacePreset, AmbientMix> m_mixes;
    bool m_isMuted = false;
    bool m_isAmbientEnabled = true;
    bool m_isAmbientPlaying = false;
    bool m_isOutputAvailable = true;
    std::optional<QString> m_ambientIssue;
    std::optional<QString> m_mixerNotice;
    std::optional<QString> m_lastPlaybackIssue;
    std::optional<InteractionSound> m_lastPlayedSound;

    AmbientStatus m_shownStatus = AmbientStatus::ready;
    QString m_shownSummary;
};

} // namespace plenk
