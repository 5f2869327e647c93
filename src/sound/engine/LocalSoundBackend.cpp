#include "sound/engine/LocalSoundBackend.h"

#include "sound/engine/AudioEngine.h"
#include "sound/engine/EngineSoundPlayerFactory.h"

#include "platform/ResourceBundle.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <deque>

namespace plenk {

namespace {

Q_LOGGING_CATEGORY(lcSoundFiles, "plenk.sound.files", QtWarningMsg)

// Player volume of an ambient layer per unit of gain: the layers sit well under the cues.
constexpr float ambientPlayerScale = 0.15f;
// Cue voices play at the overall volume times this.
constexpr float cueScale = 0.35f;
constexpr int voicesPerCueFile = 3;
constexpr int maxSoundingCueVoices = 6;
constexpr double defaultFadeSeconds = 1.6;
constexpr double fadeStepSeconds = 0.025;
// A cue file larger than this is not read: ours are a few hundred kilobytes.
constexpr qint64 maxCueFileBytes = 16 * 1024 * 1024;

AmbientTrackSet tracksOf(const AmbientLevels &levels)
{
    AmbientTrackSet tracks;
    for (const auto &[track, level] : levels)
        tracks.insert(track);
    return tracks;
}

std::optional<QByteArray> readCueFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxCueFileBytes)
        return std::nullopt;
    // One byte more than the size seen, so a file that grew meanwhile is noticed and refused.
    QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > file.size() || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

// The running transition: carries out the phases of one request, one 25-millisecond fade step
// at a time, on the main thread. It acts only while its revision is the backend's current one
// and it has not been cancelled; the backend cancels it when a newer request or an immediate
// stop replaces it, and when the backend is destroyed, so a task that outlives either touches
// nothing. Every entry point holds a strong reference to the task, because the failure callback
// and the last phase may drop the backend's own reference to it.
class LocalSoundBackend::FadeTask final : public std::enable_shared_from_this<FadeTask> {
public:
    FadeTask(LocalSoundBackend &backend, std::vector<AmbientTransitionPhase> phases, qint64 revision, double deadline)
        : m_backend(backend)
        , m_phases(phases.begin(), phases.end())
        , m_revision(revision)
        , m_deadline(deadline)
    {
    }

    // The first phase's players are already started; the task begins at the next turn.
    void begin() { schedule(0.0, &FadeTask::run); }

    void cancel()
    {
        m_cancelled = true;
        m_pending.reset();
    }

private:
    // Checked first on every resumption: a cancelled task never reads the backend again.
    [[nodiscard]] bool isCurrent() const { return !m_cancelled && m_backend.m_transitionRevision == m_revision; }

    void schedule(double seconds, void (FadeTask::*step)())
    {
        std::weak_ptr<FadeTask> weak = weak_from_this();
        m_pending = m_backend.m_clock->callAfter(seconds, [weak, step] {
            if (const auto self = weak.lock())
                ((*self).*step)();
        });
    }

    void run()
    {
        if (!isCurrent() || m_phases.empty())
            return;
        startFade(m_phases.front());
    }

    void startFade(const AmbientTransitionPhase &phase)
    {
        const double left = std::max(0.0, m_deadline - m_backend.m_clock->now());
        m_duration = left / double(m_phases.size());
        m_from = normalizeAmbientGains(m_backend.m_ambientGains);
        m_to = normalizeAmbientGains(phase.targetGains);
        m_start = m_backend.m_clock->now();
        fadeStep();
    }

    void fadeStep()
    {
        const auto keep = shared_from_this();
        if (!isCurrent())
            return;
        const double elapsed = m_backend.m_clock->now() - m_start;
        const double progress = m_duration > 0 ? std::min(1.0, std::max(0.0, elapsed) / m_duration) : 1.0;
        m_backend.m_ambientGains = crossfadeGains(m_from, m_to, progress);
        m_backend.applyGains();
        if (progress >= 1.0) {
            afterPhase();
            return;
        }
        schedule(fadeStepSeconds, &FadeTask::fadeStep);
    }

    void afterPhase()
    {
        const auto keep = shared_from_this();
        if (!isCurrent())
            return;
        m_backend.stopAmbientTracks(m_phases.front().tracksToStopAfterFade);
        m_phases.pop_front();
        for (;;) {
            if (m_phases.empty()) {
                if (m_backend.m_fadeTask.get() == this)
                    m_backend.m_fadeTask.reset();
                return;
            }
            if (!isCurrent())
                return;
            const std::vector<AmbientTrack> failed = m_backend.startPlayers(m_phases.front().tracksToStart);
            if (failed.empty()) {
                startFade(m_phases.front());
                return;
            }
            for (const AmbientTrack track : failed) {
                // A copy: the callback may replace the handler, start a new transition or stop
                // the ambience; `keep` holds this task, and the checks below end it quietly.
                const AmbientFailureHandler handler = m_backend.m_onAmbientPlaybackFailure;
                if (handler)
                    handler(track);
                if (!isCurrent())
                    return;
            }
            const std::vector<AmbientTransitionPhase> replanned = planAmbientTransition(
                m_backend.playingAmbientTracks(), m_backend.m_ambientGains, m_backend.m_ambientTarget);
            m_phases.assign(replanned.begin(), replanned.end());
        }
    }

    LocalSoundBackend &m_backend; // read only while isCurrent(); the backend cancels before it goes
    std::deque<AmbientTransitionPhase> m_phases;
    const qint64 m_revision;
    const double m_deadline;
    bool m_cancelled = false;
    std::unique_ptr<ScheduledCall> m_pending;
    AmbientLevels m_from;
    AmbientLevels m_to;
    double m_start = 0;
    double m_duration = 0;
};

LocalSoundBackend::LocalSoundBackend(const platform::ResourceBundle &bundle,
    std::unique_ptr<SoundPlayerFactory> players, std::unique_ptr<SoundClock> clock)
    : m_factory(std::move(players))
    , m_clock(std::move(clock))
{
    if (!m_factory)
        m_factory = std::make_unique<EngineSoundPlayerFactory>(std::make_unique<AudioEngine>());
    if (!m_clock)
        m_clock = std::make_unique<ContinuousSoundClock>();
    load(bundle);
    QMetaObject::invokeMethod(
        &m_queue,
        [this] {
            m_startingUp = false;
            ensureCues();
        },
        Qt::QueuedConnection);
    m_factory->setEvents({
        .ended = [this](LocalSoundPlayer &player) { playerEnded(player); },
        .outputChanged = [this](bool available) { outputChanged(available); },
    });
}

LocalSoundBackend::~LocalSoundBackend()
{
    m_factory->setEvents({});
    cancelFade();
}

void LocalSoundBackend::playerEnded(LocalSoundPlayer &player)
{
    const auto found = std::ranges::find_if(
        m_ambientPlayers, [&player](const auto &entry) { return entry.second.get() == &player; });
    // A cue that ran out is no news; a layer never ends unless its sound failed.
    if (found == m_ambientPlayers.end() || !m_ambientGains.contains(found->first))
        return;
    const AmbientTrack track = found->first;
    stopAmbientTracks({track});
    m_ambientTarget.erase(track);
    // A running transition still counts on the layer: plan the rest of it again.
    if (m_fadeTask)
        setAmbientTarget(m_ambientTarget, defaultFadeSeconds);
    reportFailures({track});
}

void LocalSoundBackend::outputChanged(bool available)
{
    if (!available) {
        AmbientTrackSet lost = tracksOf(m_ambientTarget);
        for (const auto &[track, gain] : m_ambientGains)
            lost.insert(track);
        stopAllVoices();
        stopAmbient(false);
        reportFailures({lost.begin(), lost.end()});
    }
    // A copy: the handler may replace itself.
    if (const OutputHandler handler = m_onOutputChanged)
        handler(available);
}

void LocalSoundBackend::reportFailures(const std::vector<AmbientTrack> &tracks)
{
    for (const AmbientTrack track : tracks) {
        // A copy each time: the handler may replace itself or start a new transition.
        if (const AmbientFailureHandler handler = m_onAmbientPlaybackFailure)
            handler(track);
    }
}

void LocalSoundBackend::load(const platform::ResourceBundle &bundle)
{
    const QString wav = QStringLiteral("wav");
    for (const SpacePreset space : allSpacePresets) {
        for (const InteractionSound cue : allInteractionSounds) {
            const QString name = interactionCueFileName(cue, space);
            if (const std::optional<QString> path = bundle.soundUrl(name, wav))
                m_cueFiles.emplace(name, *path); // Stillwater shares Midnight Desk's files
        }
    }
    const auto cueFiles = int(m_cueFiles.size());
    int loopFiles = 0;
    const QString m4a = QStringLiteral("m4a");
    for (const AmbientTrack track : allAmbientTracks) {
        const std::optional<QString> path = bundle.soundUrl(resourceName(track), m4a);
        if (!path)
            continue;
        ++loopFiles;
        std::unique_ptr<LocalSoundPlayer> player = m_factory->makeLoopPlayer(*path);
        if (!player)
            continue;
        player->setVolume(0.0f);
        m_ambientPlayers[track] = std::move(player);
    }
    // Files found, whether or not an audio device could play them: a wrong resource folder
    // (an install that does not find share/plenk) shows here rather than as silence.
    if (cueFiles == 0 && loopFiles == 0)
        qCWarning(lcSoundFiles, "no sound files under %s", qUtf8Printable(bundle.root()));
    else
        qCInfo(
            lcSoundFiles, "%d cue files and %d loops read from %s", cueFiles, loopFiles, qUtf8Printable(bundle.root()));
}

void LocalSoundBackend::ensureCues()
{
    loadCues(m_space);
}

void LocalSoundBackend::loadCues(SpacePreset space)
{
    if (!m_spacesRead.insert(space).second)
        return;
    for (const InteractionSound cue : allInteractionSounds) {
        const QString name = interactionCueFileName(cue, space);
        const auto file = m_cueFiles.find(name);
        if (file == m_cueFiles.end() || m_voices.contains(name))
            continue;
        std::vector<Voice> &voices = m_voices[name]; // read once: an unplayable file stays silent
        const std::optional<QByteArray> bytes = readCueFile(file->second);
        if (!bytes)
            continue;
        std::vector<std::unique_ptr<LocalSoundPlayer>> players = m_factory->makeCuePlayers(*bytes, voicesPerCueFile);
        if (players.size() != size_t(voicesPerCueFile))
            continue;
        for (auto &player : players) {
            Voice voice;
            voice.player = std::move(player);
            voice.player->setVolume(voiceLevel(voice));
            voices.push_back(std::move(voice));
        }
    }
}

void LocalSoundBackend::setOnAmbientPlaybackFailure(AmbientFailureHandler handler)
{
    m_onAmbientPlaybackFailure = std::move(handler);
}

int LocalSoundBackend::availableCueCount() const
{
    // Only files read can be known to play: a count asked for early reads them now.
    const_cast<LocalSoundBackend *>(this)->ensureCues();
    int count = 0;
    for (const InteractionSound cue : allInteractionSounds) {
        const auto found = m_voices.find(interactionCueFileName(cue, m_space));
        if (found != m_voices.end() && !found->second.empty())
            ++count;
    }
    return count;
}

float LocalSoundBackend::voiceLevel(const Voice &voice) const
{
    const float factor = voice.category == CueCategory::focusCompletion ? 1.0f : m_interactionVolume;
    return m_volume * cueScale * factor;
}

void LocalSoundBackend::stopVoice(Voice &voice)
{
    voice.player->stop();
    voice.player->setPosition(0);
    voice.player->setVolume(0.0f);
    voice.startedAt = 0;
}

void LocalSoundBackend::stopAllVoices()
{
    for (auto &[name, voices] : m_voices)
        for (Voice &voice : voices)
            stopVoice(voice);
}

void LocalSoundBackend::setMuted(bool muted)
{
    m_muted = muted;
    if (!muted)
        return;
    stopAllVoices();
    stopAmbient(false);
}

void LocalSoundBackend::setVolume(double volume)
{
    m_volume = float(normalizedVolume(volume));
    for (auto &[name, voices] : m_voices)
        for (Voice &voice : voices)
            voice.player->setVolume(voiceLevel(voice));
    if (m_volume == 0.0f) {
        stopAllVoices();
        stopAmbient(false);
    }
}

void LocalSoundBackend::setInteractionVolume(double volume)
{
    if (!std::isfinite(volume))
        m_interactionVolume = 1.0f;
    else if (volume <= 0)
        m_interactionVolume = 0.0f;
    else if (volume > 1)
        m_interactionVolume = 1.0f;
    else
        m_interactionVolume = float(volume);
    for (auto &[name, voices] : m_voices) {
        for (Voice &voice : voices) {
            if (voice.category != CueCategory::interaction)
                continue;
            if (m_interactionVolume == 0.0f)
                stopVoice(voice);
            else
                voice.player->setVolume(m_interactionVolume * (m_volume * cueScale));
        }
    }
}

void LocalSoundBackend::setSpace(SpacePreset space)
{
    m_space = space;
    // Read now, so that the Space's first cue is not held up (unless the first read is still to come).
    if (!m_startingUp)
        ensureCues();
}

bool LocalSoundBackend::play(InteractionSound cue)
{
    if (!(m_interactionVolume > 0.0f))
        return false;
    return playCue(cue, CueCategory::interaction);
}

bool LocalSoundBackend::playFocusCompletion()
{
    return playCue(InteractionSound::success, CueCategory::focusCompletion);
}

void LocalSoundBackend::stopAll()
{
    stopAllVoices();
    stopAmbient(false);
}

bool LocalSoundBackend::playCue(InteractionSound cue, CueCategory category)
{
    if (m_muted || !(m_volume > 0.0f))
        return false;
    ensureCues();
    const auto found = m_voices.find(interactionCueFileName(cue, m_space));
    if (found == m_voices.end() || found->second.empty())
        return false;
    std::vector<Voice> &voices = found->second;

    Voice *chosen = nullptr;
    for (Voice &voice : voices) {
        if (!voice.player->isPlaying()) {
            chosen = &voice;
            break;
        }
    }
    const bool idle = chosen != nullptr;
    if (!chosen) {
        chosen = &voices.front();
        for (Voice &voice : voices)
            if (voice.startedAt < chosen->startedAt)
                chosen = &voice;
        stopVoice(*chosen);
    }

    if (idle) {
        int sounding = 0;
        Voice *oldest = nullptr;
        for (auto &[name, fileVoices] : m_voices) {
            for (Voice &voice : fileVoices) {
                if (!voice.player->isPlaying())
                    continue;
                ++sounding;
                if (!oldest || voice.startedAt < oldest->startedAt)
                    oldest = &voice;
            }
        }
        if (sounding >= maxSoundingCueVoices && oldest)
            stopVoice(*oldest);
    }

    chosen->player->setPosition(0);
    chosen->category = category;
    chosen->player->setVolume(voiceLevel(*chosen));
    chosen->startedAt = m_clock->now();
    return chosen->player->play();
}

AmbientTrackSet LocalSoundBackend::setAmbient(const AmbientLevels &gains, double fadeSeconds)
{
    if (!m_muted && m_volume > 0.0f)
        return requestAmbient(gains, double(m_volume), fadeSeconds);
    stopAmbient(false);
    return {};
}

AmbientTrackSet LocalSoundBackend::previewAmbient(const AmbientLevels &gains, double volume, double fadeSeconds)
{
    return requestAmbient(gains, normalizedVolume(volume), fadeSeconds);
}

AmbientTrackSet LocalSoundBackend::requestAmbient(const AmbientLevels &gains, double factor, double fadeSeconds)
{
    AmbientLevels result;
    for (const auto &[track, level] : normalizeAmbientTarget(gains)) {
        if (!m_ambientPlayers.contains(track))
            continue;
        const double scaled = level * factor;
        if (scaled > 0)
            result[track] = scaled;
    }
    if (result == m_ambientTarget) {
        const AmbientTrackSet playing = playingAmbientTracks();
        const bool allPlaying
            = std::ranges::all_of(result, [&playing](const auto &entry) { return playing.contains(entry.first); });
        if (m_fadeTask || allPlaying)
            return tracksOf(result);
    }
    return setAmbientTarget(result, fadeSeconds);
}

AmbientTrackSet LocalSoundBackend::setAmbientTarget(const AmbientLevels &target, double fadeSeconds)
{
    const qint64 revision = ++m_transitionRevision;
    cancelFade();
    m_ambientTarget = target;

    const AmbientTrackSet playing = playingAmbientTracks();
    std::erase_if(m_ambientGains, [&playing](const auto &entry) { return !playing.contains(entry.first); });

    std::vector<AmbientTransitionPhase> phases = planAmbientTransition(playing, m_ambientGains, m_ambientTarget);
    while (!phases.empty()) {
        // Failures here show only in the answer: the failed tracks have left the target.
        if (startPlayers(phases.front().tracksToStart).empty())
            break;
        phases = planAmbientTransition(playingAmbientTracks(), m_ambientGains, m_ambientTarget);
    }

    const AmbientTrackSet answer = tracksOf(m_ambientTarget);
    if (!phases.empty()) {
        const double length = std::isfinite(fadeSeconds) ? std::max(0.0, fadeSeconds) : defaultFadeSeconds;
        m_fadeTask = std::make_shared<FadeTask>(*this, std::move(phases), revision, m_clock->now() + length);
        m_fadeTask->begin();
    }
    return answer;
}

std::vector<AmbientTrack> LocalSoundBackend::startPlayers(const std::vector<AmbientTrack> &tracks)
{
    std::vector<AmbientTrack> failed;
    for (const AmbientTrack track : tracks) {
        const auto found = m_ambientPlayers.find(track);
        if (found == m_ambientPlayers.end()) {
            failed.push_back(track);
            continue;
        }
        LocalSoundPlayer &player = *found->second;
        if (player.isPlaying())
            continue;
        if (playingAmbientTracks().size() > 2) {
            failed.push_back(track); // it would be a fourth sounding layer
            continue;
        }
        m_ambientGains[track] = 0;
        player.setVolume(0.0f);
        player.setPosition(0);
        if (!player.play()) {
            player.stop();
            player.setPosition(0);
            player.setVolume(0.0f);
            m_ambientGains.erase(track);
            failed.push_back(track);
        }
    }
    for (const AmbientTrack track : failed)
        m_ambientTarget.erase(track);
    return failed;
}

void LocalSoundBackend::stopAmbientTracks(const AmbientTrackSet &tracks)
{
    for (const AmbientTrack track : tracks) {
        const auto found = m_ambientPlayers.find(track);
        if (found == m_ambientPlayers.end())
            continue;
        found->second->stop();
        found->second->setPosition(0);
        found->second->setVolume(0.0f);
        m_ambientGains.erase(track);
    }
}

void LocalSoundBackend::applyGains()
{
    for (const auto &[track, player] : m_ambientPlayers) {
        const auto gain = m_ambientGains.find(track);
        player->setVolume(gain != m_ambientGains.end() ? float(gain->second) * ambientPlayerScale : 0.0f);
    }
}

AmbientTrackSet LocalSoundBackend::playingAmbientTracks() const
{
    AmbientTrackSet playing;
    for (const auto &[track, player] : m_ambientPlayers)
        if (player->isPlaying())
            playing.insert(track);
    return playing;
}

void LocalSoundBackend::cancelFade()
{
    if (m_fadeTask) {
        m_fadeTask->cancel();
        m_fadeTask.reset();
    }
}

void LocalSoundBackend::stopAmbient(bool fadeOut)
{
    if (!fadeOut) {
        ++m_transitionRevision;
        cancelFade();
        m_ambientTarget.clear();
        m_ambientGains.clear();
        for (const auto &[track, player] : m_ambientPlayers) {
            player->stop();
            player->setPosition(0);
            player->setVolume(0.0f);
        }
        return;
    }
    if (m_ambientTarget.empty() && m_fadeTask)
        return; // a fade-out is already under way
    if (!playingAmbientTracks().empty())
        setAmbientTarget({}, defaultFadeSeconds);
}

} // namespace plenk
