/*
 * Each operation appends one text entry to the inherited call log, then changes a few flags that
 * the getters report; no audio is produced. The two play methods check their conditions first and
 * log nothing when held back. Mute and volume decide whether a cue counts as played, while
 * suspension and the ambient setting do not affect cues. commitWelcome() raises a flag that
 * silences both play methods for as long as its callback runs.
 */
#include "app/standins/SoundStandIns.h"

namespace plenk {

// These names end up in the log entries, so changing one changes what a log comparison sees. The
// switch has no default, and a value outside the enumeration is undefined behaviour at
// Q_UNREACHABLE().
QString standInName(InteractionSoundStandIn cue)
{
    switch (cue) {
    case InteractionSoundStandIn::buttonPress:
        return QStringLiteral("buttonPress");
    case InteractionSoundStandIn::panelOpen:
        return QStringLiteral("panelOpen");
    case InteractionSoundStandIn::panelClose:
        return QStringLiteral("panelClose");
    case InteractionSoundStandIn::toggle:
        return QStringLiteral("toggle");
    case InteractionSoundStandIn::success:
        return QStringLiteral("success");
    }
    Q_UNREACHABLE();
    return {};
}

// Both arguments are ignored: the state starts from the member initialisers, unmuted at volume
// 0.35.
SoundServiceStandIn::SoundServiceStandIn(platform::UserDefaults &, double)
{
}

void SoundServiceStandIn::setMuted(bool muted)
{
    // Logged even when the value stays the same, as in the other setters here.
    record(QStringLiteral("sound.setMuted:") + (muted ? u"true" : u"false"));
    m_muted = muted;
}

void SoundServiceStandIn::setVolume(double volume)
{
    record(QStringLiteral("sound.setVolume:") + QString::number(volume));
    m_volume = volume;
}

void SoundServiceStandIn::setAmbientEnabled(bool enabled)
{
    record(QStringLiteral("sound.setAmbientEnabled:") + (enabled ? u"true" : u"false"));
    m_ambientEnabled = enabled;
}

void SoundServiceStandIn::playInteractionCue(InteractionSoundStandIn cue)
{
    if (m_committingWelcome || !canPlayInteractionSound())
        return;
    record(QStringLiteral("sound.cue:") + standInName(cue));
    m_lastPlayed = cue;
}

void SoundServiceStandIn::playFocusCompletionSound()
{
    // Written as !(volume > 0.0) so that zero, negative and NaN volumes all count as silent.
    if (m_committingWelcome || m_muted || !(m_volume > 0.0))
        return;
    record(QStringLiteral("sound.focusCompletion"));
    // Reported as the success cue, though the log entry is sound.focusCompletion and not
    // sound.cue:success.
    m_lastPlayed = InteractionSoundStandIn::success;
}

void SoundServiceStandIn::selectSpace(SpacePreset space, bool playCue)
{
    record(QStringLiteral("sound.selectSpace:") + rawValue(space) + (playCue ? u":cue" : u""));
    m_suspended = false;
    // The cue still passes its own checks. Unmuted, the log gains the selectSpace entry ending in
    // ":cue" and then "sound.cue:buttonPress"; muted, it gains the first alone.
    if (playCue)
        playInteractionCue(InteractionSoundStandIn::buttonPress);
}

void SoundServiceStandIn::applyAmbient(bool fadeOutWhenStopping, double fadeSeconds)
{
    // With true and 1.5 the entry reads "sound.applyAmbient:fadeOut:1.5", with false
    // "sound.applyAmbient:1.5". Neither argument changes any state.
    record(QStringLiteral("sound.applyAmbient:") + (fadeOutWhenStopping ? u"fadeOut:" : u"")
        + QString::number(fadeSeconds));
    m_previewTrack.reset();
}

void SoundServiceStandIn::suspend()
{
    record(QStringLiteral("sound.suspend"));
    m_previewTrack.reset();
    m_suspended = true;
}

void SoundServiceStandIn::cancelWelcomePreview()
{
    record(QStringLiteral("sound.cancelWelcomePreview"));
    m_previewTrack.reset();
}

void SoundServiceStandIn::commitWelcome(bool firstRun, const std::function<void()> &applyChoices)
{
    record(QStringLiteral("sound.commitWelcome") + (firstRun ? u":firstRun" : u""));
    m_previewTrack.reset();
    // Cues requested inside applyChoices() are dropped, not queued: none is replayed once the flag
    // falls. A selectSpace() made there still logs its own entry and lifts the suspension.
    m_committingWelcome = true;
    applyChoices();
    m_committingWelcome = false;
    if (firstRun)
        m_suspended = false;
}

} // namespace plenk
