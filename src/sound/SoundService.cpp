/*
 * Keeps the sound settings and turns every change into calls on a SoundBackend. A setter
 * normalises and compares the value, stores it, emits its signal, refreshes the derived status and
 * summary, then usually goes through applyAmbient, where the enabled layers become a backend
 * request or a stop. The backend reports back through two handlers set in the constructor, which
 * can shrink the accepted tracks or restart the ambience. A welcome preview borrows the same
 * backend for a limited time, and commitWelcome holds back volume, mute, ambience and cues until a
 * batch of setter calls has finished.
 */
#include "sound/SoundService.h"

#include "sound/SilentSoundBackend.h"

#include "platform/UserDefaults.h"

#include <QCborMap>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace plenk {

// These keys name values already saved on users' machines; under a renamed key the constructor
// finds nothing and falls back to the defaults.
const QString SoundService::mutedKey = QStringLiteral("plenk.sound.muted");
const QString SoundService::volumeKey = QStringLiteral("plenk.sound.volume");
const QString SoundService::interactionVolumeKey = QStringLiteral("plenk.sound.interactionVolume.v1");
const QString SoundService::ambientEnabledKey = QStringLiteral("plenk.sound.ambientEnabled");
// Holds one map for all Spaces, from a Space's raw value to the stored form of its mix.
const QString SoundService::mixesKey = QStringLiteral("plenk.sound.mixes.v1");

const QString SoundService::noSoundServerText
    = QStringLiteral("Sound needs a PulseAudio or PipeWire server, and none is running.");
const QString SoundService::cueFailureText = QStringLiteral("That sound couldn’t be played. Try another preview.");
const QString SoundService::focusCompletionFailureText
    = QStringLiteral("The Focus completion sound couldn’t be played.");
const QString SoundService::welcomePreviewFailureText
    = QStringLiteral("This preview couldn’t play. You can still enter Plenk and try again in Sounds.");
const QString SoundService::mixerFullNotice = QStringLiteral("Your mix has three layers. Turn one off to make room.");
const QString SoundService::cueCollectionMissingText
    = QStringLiteral("The sound collection couldn’t be loaded. Try reopening Plenk.");

namespace {

// Any stored number counts, a Boolean as 0 or 1; not a number gives the default.
double readVolume(const QCborValue &stored)
{
    double value = defaultVolume;
    if (stored.isBool())
        value = stored.toBool() ? 1.0 : 0.0;
    else if (stored.isInteger() || stored.isDouble())
        value = stored.toDouble();
    return normalizedVolume(value);
}

// Gives a level from 0 to 1: -0.3 becomes 0, 1.7 becomes 1, and NaN or an infinity becomes the
// default 1.0.
double normalizedInteractionVolume(double volume)
{
    if (!std::isfinite(volume))
        return SoundService::defaultInteractionVolume;
    if (volume <= 0.0)
        return 0.0;
    return std::min(volume, 1.0);
}

} // namespace

// A null backend or clock is replaced here, so the other methods use both without checking.
// Loading assigns the members directly, so it emits no signals.
SoundService::SoundService(platform::UserDefaults &defaults, std::unique_ptr<SoundBackend> backend,
    double welcomePreviewDuration, std::unique_ptr<PreviewClock> previewClock, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_backend(backend ? std::move(backend) : std::make_unique<SilentSoundBackend>())
    , m_previewClock(previewClock ? std::move(previewClock) : std::make_unique<BootTimePreviewClock>())
    , m_welcomePreviewDuration(welcomePreviewDuration)
{
    m_isMuted = m_defaults.boolValue(mutedKey).value_or(false);
    m_volumeValue = readVolume(m_defaults.value(volumeKey));
    // A finite number outside the range is clamped, so a stored 1.5 loads as 1.0; a missing or
    // non-finite one loads as the default.
    const auto interaction = m_defaults.numberValue(interactionVolumeKey);
    m_interactionVolumeValue
        = interaction && std::isfinite(*interaction) ? std::clamp(*interaction, 0.0, 1.0) : defaultInteractionVolume;
    m_isAmbientEnabled = m_defaults.boolValue(ambientEnabledKey).value_or(true);

    const QCborMap stored = m_defaults.dictionaryValue(mixesKey).value_or(QCborMap());
    for (const SpacePreset space : allSpacePresets) {
        const QCborValue entry = stored.value(rawValue(space));
        // A missing or unreadable entry falls back to that Space's default alone, so one bad entry
        // doesn't cost the other Spaces their mixes.
        m_mixes[space] = AmbientMix::fromStoredForm(entry).value_or(AmbientMix::defaultMix(space));
    }

    m_backend->setMuted(m_isMuted);
    m_backend->setVolume(m_volumeValue);
    m_backend->setInteractionVolume(m_interactionVolumeValue);
    // The handlers hold a guarded pointer, which turns null once the service is gone, rather than
    // a bare `this`.
    QPointer<SoundService> self(this);
    m_backend->setOnAmbientPlaybackFailure([self](AmbientTrack track) {
        if (self)
            self->handleAmbientPlaybackFailure(track);
    });
    // This is the baseline that handleOutputChanged compares with; a report that repeats it is
    // ignored.
    m_isOutputAvailable = m_backend->isOutputAvailable();
    m_backend->setOnOutputChanged([self](bool available) {
        if (self)
            self->handleOutputChanged(available);
    });

    // Seeding the shown values last, from the loaded state, means the first updateDerived emits
    // only for a real change.
    m_shownStatus = ambientStatus();
    m_shownSummary = mixSummary();
}

SoundService::~SoundService()
{
    // The backend outlives this body; it must not call back into a service being torn down.
    m_backend->setOnAmbientPlaybackFailure({});
    m_backend->setOnOutputChanged({});
    m_welcomePreviewTask.reset();
}

// MARK: levels and switches

void SoundService::setVolume(double volume)
{
    const double value = normalizedVolume(volume);
    if (value == m_volumeValue)
        return;
    // The member and the stored setting are updated before the signal, so a slot that reads either
    // one sees the new value.
    m_volumeValue = value;
    m_defaults.setValue(volumeKey, QCborValue(value));
    Q_EMIT volumeChanged(value);
    updateDerived();
    // The backend must know the volume before the ambience is applied. Going from 0 to 0.5 in the
    // other order, it would still be at 0, accept no track, and every wanted layer would be listed
    // as failed. During a welcome commit, commitWelcome sends the volume instead.
    if (!m_isCommittingWelcome)
        m_backend->setVolume(value);
    applyAmbient(false, standardFade);
}

void SoundService::setInteractionVolume(double volume)
{
    const double value = normalizedInteractionVolume(volume);
    if (value == m_interactionVolumeValue)
        return;
    m_interactionVolumeValue = value;
    m_defaults.setValue(interactionVolumeKey, QCborValue(value));
    Q_EMIT interactionVolumeChanged(value);
    m_backend->setInteractionVolume(value);
}

void SoundService::setMuted(bool muted)
{
    if (muted == m_isMuted)
        return;
    m_isMuted = muted;
    m_defaults.setValue(mutedKey, QCborValue(muted));
    Q_EMIT isMutedChanged(muted);
    updateDerived();
    // As with the volume, the backend is unmuted before applyAmbient asks it for tracks.
    if (!m_isCommittingWelcome)
        m_backend->setMuted(muted);
    applyAmbient(false, standardFade);
    // Only unmuting is confirmed with a cue, and it comes after the backend has been unmuted so
    // that it can be heard.
    if (!muted && !m_isCommittingWelcome)
        playInteractionSound(InteractionSound::toggle);
}

void SoundService::setAmbientEnabled(bool enabled)
{
    if (enabled == m_isAmbientEnabled)
        return;
    m_isAmbientEnabled = enabled;
    m_defaults.setValue(ambientEnabledKey, QCborValue(enabled));
    Q_EMIT isAmbientEnabledChanged(enabled);
    updateDerived();
    applyAmbient(false, standardFade);
    playInteractionSound(InteractionSound::toggle);
}

void SoundService::setSuspended(bool suspended)
{
    if (suspended == m_isSuspended)
        return;
    // Only the flag and what is derived from it change here; suspend and selectSpace add the
    // backend calls.
    m_isSuspended = suspended;
    Q_EMIT isSuspendedChanged(suspended);
    updateDerived();
}

// MARK: derived state

AmbientMix SoundService::currentMix() const
{
    const auto found = m_mixes.find(m_selectedSpace);
    return found == m_mixes.end() ? AmbientMix::defaultMix(m_selectedSpace) : found->second;
}

AmbientStatus SoundService::ambientStatus() const
{
    const AmbientMix mix = currentMix();
    const auto layers = mix.layers();
    // all_of is true for an empty list, so a mix without layers also counts as all levels zero;
    // hasLayers tells the two cases apart.
    return ambientStatusFor({
        .isMuted = m_isMuted,
        .volume = m_volumeValue,
        .isAmbientEnabled = m_isAmbientEnabled,
        .hasLayers = !layers.empty(),
        .allLayerLevelsZero
        = std::ranges::all_of(layers, [](const AmbientLayer &layer) { return layer.volume == 0.0; }),
        .isSuspended = m_isSuspended,
        .isPreviewing = m_welcomePreviewTrack.has_value(),
        .isAmbientPlaying = m_isAmbientPlaying,
        .hasAmbientIssue = m_ambientIssue.has_value(),
    });
}

QString SoundService::mixSummary() const
{
    const AmbientMix mix = currentMix();
    if (mix.enabledTracks().empty())
        return QStringLiteral("A quiet mix");
    QStringList names;
    for (const AmbientTrack track : mix.enabledTracks())
        names.append(title(track));
    return names.join(QStringLiteral(" + "));
}

std::optional<QString> SoundService::cueStatus() const
{
    // The missing server is checked first, so its sentence wins when there are no playable cues
    // either.
    if (!m_isOutputAvailable)
        return noSoundServerText;
    if (m_backend->availableCueCount() == 0)
        return cueCollectionMissingText;
    return std::nullopt;
}

bool SoundService::canPlayInteractionSound() const
{
    // Output availability is not part of this test, so without a server a cue is still requested
    // and a refusal is reported as a playback issue.
    return !m_isMuted && m_volumeValue > 0.0 && m_interactionVolumeValue > 0.0;
}

// Every setter whose member feeds ambientStatus or mixSummary calls this after the change. The
// shown value is replaced before the signal goes out, so a slot that causes another update
// compares with the new one.
void SoundService::updateDerived()
{
    const AmbientStatus status = ambientStatus();
    if (status != m_shownStatus) {
        m_shownStatus = status;
        Q_EMIT ambientStatusChanged(status);
    }
    const QString summary = mixSummary();
    if (summary != m_shownSummary) {
        m_shownSummary = summary;
        Q_EMIT mixSummaryChanged(summary);
    }
}

// MARK: ambience

void SoundService::applyAmbient(bool fadeOutWhenStopping, double fadeSeconds)
{
    // Inside a welcome commit the request is only noted; commitWelcome applies the final state
    // once, however many setters asked.
    if (m_isCommittingWelcome) {
        m_welcomeCommitNeedsUpdate = true;
        return;
    }
    // Any ordinary apply takes the backend over from a preview, so changing the volume during one
    // ends it.
    cancelWelcomePreview();
    // Earlier failures are forgotten, so each apply asks for every wanted layer again.
    m_failedAmbientTracks.clear();

    if (!m_isSuspended && !m_isMuted && m_volumeValue > 0.0 && m_isAmbientEnabled) {
        AmbientLevels wanted;
        // Layers at level 0 are left out, so they can't be mistaken for failures. With A at 0.5, B
        // at 0 and C at 0.3, A and C are requested; if only A is answered, C alone is marked as
        // failed.
        for (const AmbientLayer &layer : currentMix().layers()) {
            if (layer.volume > 0.0)
                wanted[layer.track] = layer.volume;
        }
        m_acceptedAmbientTracks = m_backend->setAmbient(wanted, fadeSeconds);
        for (const auto &entry : wanted) {
            if (!m_acceptedAmbientTracks.contains(entry.first))
                m_failedAmbientTracks.insert(entry.first);
        }
        setAmbientPlaying(!m_acceptedAmbientTracks.empty());
        updateAmbientIssue();
        return;
    }

    // Only the ambience switch being off fades out on its own; mute, zero volume and the
    // suspension stop at once.
    const bool fadeOut = fadeOutWhenStopping || (!m_isSuspended && !m_isMuted && m_volumeValue > 0.0);
    // This branch uses the backend's own fade length and ignores `fadeSeconds`. Passing true for
    // `fadeOutWhenStopping` forces a fade even when muted or suspended, which lets a preview end
    // softly.
    m_backend->stopAmbient(fadeOut);
    m_acceptedAmbientTracks.clear();
    setAmbientPlaying(false);
    setAmbientIssue(std::nullopt);
}

void SoundService::handleAmbientPlaybackFailure(AmbientTrack track)
{
    // While a preview runs, reports about other tracks are dropped, because the normal mix isn't
    // what is playing.
    if (m_welcomePreviewTrack) {
        if (*m_welcomePreviewTrack == track) {
            // The issue outlives the end of the preview; only the next startWelcomePreview that
            // passes its checks clears it.
            setWelcomePreviewIssue(welcomePreviewFailureText);
            endWelcomePreview();
        }
        return;
    }
    const AmbientMix mix = currentMix();
    // A report can arrive after the state has moved on, so one for a layer that should no longer
    // sound is ignored.
    if (m_isSuspended || m_isMuted || !m_isAmbientEnabled || !(m_volumeValue > 0.0) || !mix.isEnabled(track))
        return;
    // A layer at level 0 was never requested by applyAmbient, so it can't have failed.
    if (const auto stored = mix.volumes().find(track); stored != mix.volumes().end() && !(stored->second > 0.0))
        return;
    // The track moves from one set to the other. If A fails out of A and B, B remains and the
    // ambience still counts as playing; if B fails too, it doesn't.
    m_acceptedAmbientTracks.erase(track);
    m_failedAmbientTracks.insert(track);
    setAmbientPlaying(!m_acceptedAmbientTracks.empty());
    updateAmbientIssue();
}

void SoundService::handleOutputChanged(bool available)
{
    if (available == m_isOutputAvailable)
        return;
    m_isOutputAvailable = available;
    Q_EMIT isOutputAvailableChanged(available);
    // A failed preview's sentence no longer applies either way: the cue line says why.
    setLastPlaybackIssue(std::nullopt);
    // Applying would cancel a running preview, so one is left alone. When the output goes away
    // nothing is stopped here, since the failure handler has already reported each layer.
    if (available && !m_welcomePreviewTrack && !m_isCommittingWelcome)
        applyAmbient(false, standardFade);
}

void SoundService::updateAmbientIssue()
{
    if (m_failedAmbientTracks.empty()) {
        setAmbientIssue(std::nullopt);
        return;
    }
    QStringList names;
    for (const AmbientTrack track : m_failedAmbientTracks) // a std::set walks in case order
        names.append(title(track));
    setAmbientIssue(QStringLiteral("Couldn’t play ") + names.join(QStringLiteral(", "))
        + QStringLiteral(". Try turning that layer off and on again."));
}

void SoundService::selectSpace(SpacePreset space, bool playCue)
{
    // The order matters: the backend gets the Space before the cue, so the cue comes from the new
    // Space, and the suspension is lifted before applyAmbient, which would otherwise stop the
    // ambience.
    setSelectedSpace(space);
    m_backend->setSpace(space);
    setMixerNotice(std::nullopt);
    setSuspended(false);
    applyAmbient(false, standardFade);
    if (playCue)
        playInteractionSound(InteractionSound::buttonPress);
}

void SoundService::suspend()
{
    cancelWelcomePreview();
    // The flag is set before the backend stops, so a failure report arriving from then on is
    // dropped by handleAmbientPlaybackFailure.
    setSuspended(true);
    m_backend->stopAll();
    m_acceptedAmbientTracks.clear();
    m_failedAmbientTracks.clear();
    setAmbientPlaying(false);
    setAmbientIssue(std::nullopt);
    setLastPlaybackIssue(std::nullopt);
}

// MARK: mix editing

bool SoundService::isLayerEnabled(AmbientTrack track) const
{
    return currentMix().isEnabled(track);
}

bool SoundService::setLayer(AmbientTrack track, bool enabled)
{
    // Asking for the state a layer already has succeeds without saving, re-applying or playing a
    // cue.
    if (enabled == isLayerEnabled(track))
        return true;
    // The edit is made on a copy, so a refused layer leaves the kept mix untouched.
    AmbientMix mix = currentMix();
    if (!mix.setEnabled(track, enabled)) {
        setMixerNotice(mixerFullNotice);
        return false;
    }
    setCurrentMix(mix);
    setMixerNotice(std::nullopt);
    saveMixes();
    applyAmbient(false, standardFade);
    playInteractionSound(InteractionSound::toggle);
    return true;
}

void SoundService::setLayerVolume(AmbientTrack track, double level)
{
    const double value = AmbientMix::normalizedLevel(level);
    AmbientMix mix = currentMix();
    if (value == mix.level(track))
        return;
    mix.setLevel(track, value);
    setCurrentMix(mix);
    saveMixes();
    // A level change uses the short 0.2 second fade and plays no cue, unlike switching a layer.
    applyAmbient(false, layerLevelFade);
}

void SoundService::resetMix()
{
    const AmbientMix fresh = AmbientMix::defaultMix(m_selectedSpace);
    if (currentMix() == fresh)
        return;
    setCurrentMix(fresh);
    setMixerNotice(std::nullopt);
    saveMixes();
    applyAmbient(false, standardFade);
    playInteractionSound(InteractionSound::buttonPress);
}

// Writes the mixes of all Spaces in one value, under the same raw values the constructor looks up.
// setCurrentMix doesn't save, so its callers call this.
void SoundService::saveMixes()
{
    QCborMap stored;
    for (const auto &[space, mix] : m_mixes)
        stored.insert(rawValue(space), mix.storedForm());
    m_defaults.setValue(mixesKey, stored);
}

// MARK: welcome

void SoundService::startWelcomePreview(const WelcomeDraft &draft)
{
    // A draft that fails this test skips to the last line, which ends a running preview or does
    // nothing.
    if (!draft.isMuted && draft.isAmbientEnabled && std::isfinite(draft.volume) && draft.volume > 0.0) {
        cancelWelcomePreview();
        setWelcomePreviewIssue(std::nullopt);
        const AmbientTrack track = defaultAmbientTrack(draft.space);
        setWelcomePreviewTrack(track);
        m_acceptedAmbientTracks.clear();
        m_failedAmbientTracks.clear();
        setAmbientPlaying(false);
        setAmbientIssue(std::nullopt);

        // The draft's volume goes along explicitly, capped at 1, because the draft is not the
        // service's own state and the preview must sound even if the service is muted.
        const AmbientTrackSet answered = m_backend->previewAmbient(
            AmbientMix::defaultMix(draft.space).gains(), std::min(draft.volume, 1.0), standardFade);
        if (answered.contains(track)) {
            // Each cancel raises the revision. A wake that captured 3 finds 4 after a cancel and
            // does nothing, so it can't end a newer preview.
            const qint64 revision = m_welcomePreviewRevision;
            QPointer<SoundService> self(this);
            m_welcomePreviewTask = m_previewClock->wait(m_welcomePreviewDuration, [self, revision] {
                if (self && self->m_welcomePreviewRevision == revision && self->m_welcomePreviewTrack)
                    self->endWelcomePreview();
            });
            // A wait that cannot be armed would leave the preview playing for good.
            if (m_welcomePreviewTask)
                return;
        } else {
            setWelcomePreviewIssue(welcomePreviewFailureText);
        }
    }
    // Reached by every path except an armed preview, so a refused or untimed one is cleared and
    // the normal ambience returns.
    endWelcomePreview();
}

void SoundService::cancelWelcomePreview()
{
    // The revision rises even when no preview is running, which does no harm because it is only
    // compared for equality.
    ++m_welcomePreviewRevision;
    m_welcomePreviewTask.reset();
    setWelcomePreviewTrack(std::nullopt);
}

void SoundService::endWelcomePreview()
{
    if (!m_welcomePreviewTrack)
        return;
    cancelWelcomePreview();
    // Asks for a fade because the preview may have been sounding over settings that are muted or
    // at volume 0.
    applyAmbient(true, standardFade);
}

void SoundService::commitWelcome(bool isFirstRun, const std::function<void()> &apply)
{
    // Noted before the cancel below clears the track; the backend is still playing the preview, so
    // the ambience must be applied later even if no setter asks for it.
    const bool previewWasRunning = m_welcomePreviewTrack.has_value();
    const double notedVolume = m_volumeValue;
    const bool notedMuted = m_isMuted;
    cancelWelcomePreview();

    m_isCommittingWelcome = true;
    m_welcomeCommitNeedsUpdate = false;
    if (apply)
        apply();
    m_isCommittingWelcome = false;

    // Only the net change is sent: 0.5 to 0.8 and back to 0.5 sends nothing. Both levels go out
    // before applyAmbient, which depends on them.
    if (m_volumeValue != notedVolume)
        m_backend->setVolume(m_volumeValue);
    if (m_isMuted != notedMuted)
        m_backend->setMuted(m_isMuted);

    // A first run always applies, even if nothing was changed, and has to lift the suspension
    // first or the ambience would stay stopped.
    if (isFirstRun) {
        setSuspended(false);
        applyAmbient(previewWasRunning, standardFade);
    } else if (previewWasRunning || m_welcomeCommitNeedsUpdate) {
        applyAmbient(previewWasRunning, standardFade);
    }
}

// MARK: cues

void SoundService::playInteractionSound(InteractionSound cue)
{
    // A skipped cue leaves the last sound and the last issue as they were; only a real attempt
    // updates them.
    if (m_isCommittingWelcome || !canPlayInteractionSound())
        return;
    if (m_backend->play(cue)) {
        setLastPlayedSound(cue);
        setLastPlaybackIssue(std::nullopt);
    } else {
        setLastPlaybackIssue(cueFailureText);
    }
}

void SoundService::playFocusCompletionSound()
{
    // The interaction volume is left out on purpose of this test, so the completion sound plays
    // even when cues are turned down to 0.
    if (m_isCommittingWelcome || m_isMuted || !(m_volumeValue > 0.0))
        return;
    if (m_backend->playFocusCompletion()) {
        setLastPlayedSound(InteractionSound::success);
        setLastPlaybackIssue(std::nullopt);
    } else {
        setLastPlaybackIssue(focusCompletionFailureText);
    }
}

// MARK: change-guarded setters

void SoundService::setSelectedSpace(SpacePreset space)
{
    if (space == m_selectedSpace)
        return;
    m_selectedSpace = space;
    Q_EMIT selectedSpaceChanged(space);
    // The mix summary and status follow the selected Space's mix, so they can change although no
    // mix was edited.
    updateDerived();
}

void SoundService::setCurrentMix(const AmbientMix &mix)
{
    AmbientMix &entry = m_mixes[m_selectedSpace];
    if (entry == mix)
        return;
    entry = mix;
    Q_EMIT mixesChanged();
    updateDerived();
}

void SoundService::setAmbientPlaying(bool playing)
{
    if (playing == m_isAmbientPlaying)
        return;
    m_isAmbientPlaying = playing;
    Q_EMIT isAmbientPlayingChanged(playing);
    updateDerived();
}

void SoundService::setWelcomePreviewTrack(std::optional<AmbientTrack> track)
{
    if (track == m_welcomePreviewTrack)
        return;
    m_welcomePreviewTrack = track;
    Q_EMIT welcomePreviewTrackChanged();
    updateDerived();
}

void SoundService::setWelcomePreviewIssue(std::optional<QString> issue)
{
    if (issue == m_welcomePreviewIssue)
        return;
    m_welcomePreviewIssue = std::move(issue);
    // This issue isn't an input of ambientStatus, so nothing derived needs refreshing, unlike with
    // the ambient issue.
    Q_EMIT welcomePreviewIssueChanged();
}

void SoundService::setAmbientIssue(std::optional<QString> issue)
{
    if (issue == m_ambientIssue)
        return;
    m_ambientIssue = std::move(issue);
    Q_EMIT ambientIssueChanged();
    updateDerived();
}

void SoundService::setMixerNotice(std::optional<QString> notice)
{
    if (notice == m_mixerNotice)
        return;
    m_mixerNotice = std::move(notice);
    Q_EMIT mixerNoticeChanged();
}

void SoundService::setLastPlaybackIssue(std::optional<QString> issue)
{
    if (issue == m_lastPlaybackIssue)
        return;
    m_lastPlaybackIssue = std::move(issue);
    Q_EMIT lastPlaybackIssueChanged();
}

void SoundService::setLastPlayedSound(InteractionSound cue)
{
    // Playing the same cue twice in a row emits nothing the second time, so the signal can't be
    // used to count plays.
    if (m_lastPlayedSound == cue)
        return;
    m_lastPlayedSound = cue;
    Q_EMIT lastPlayedSoundChanged();
}

} // namespace plenk
