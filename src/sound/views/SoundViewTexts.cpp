/*
 * Turns layer, cue and status values into the fixed strings that the sound screens put into
 * labels, icons and accessibility hints. The functions are independent and stateless: each picks a
 * literal by a switch or a pair of tests, so they can be called in any order. A new enumerator
 * needs a case in each switch over its type.
 */
#include "sound/views/SoundViewTexts.h"

#include "sound/AmbientMix.h"

namespace plenk {

QString ambientTrackSymbol(AmbientTrack track)
{
    switch (track) {
    case AmbientTrack::cafeMurmur:
        return QStringLiteral("cup.and.saucer");
    case AmbientTrack::rain:
        return QStringLiteral("cloud.rain");
    case AmbientTrack::waves:
        return QStringLiteral("water.waves");
    case AmbientTrack::deskHum:
        return QStringLiteral("desktopcomputer");
    case AmbientTrack::fire:
        return QStringLiteral("flame");
    case AmbientTrack::keyboard:
        return QStringLiteral("keyboard");
    case AmbientTrack::thunder:
        return QStringLiteral("cloud.bolt.rain");
    case AmbientTrack::vinyl:
        return QStringLiteral("opticaldisc");
    }
    // No default case: a compiler that checks switches over enums can then name a missing
    // enumerator. Getting here is undefined behaviour, so a track must be one of the listed
    // values, not a number cast unchecked.
    Q_UNREACHABLE();
}

QString ambientTrackDescription(AmbientTrack track)
{
    switch (track) {
    case AmbientTrack::cafeMurmur:
        return QStringLiteral("A warm, gently shifting room texture.");
    case AmbientTrack::rain:
        return QStringLiteral("A soft wash of rain against the glass.");
    case AmbientTrack::waves:
        return QStringLiteral("Gentle waves, rolling in and settling.");
    case AmbientTrack::deskHum:
        return QStringLiteral("A low fan and computer hum in the quiet.");
    case AmbientTrack::fire:
        return QStringLiteral("A warm fire, gently settling.");
    case AmbientTrack::keyboard:
        return QStringLiteral("Soft typing from a desk nearby.");
    case AmbientTrack::thunder:
        return QStringLiteral("A slow rumble, somewhere far away.");
    case AmbientTrack::vinyl:
        return QStringLiteral("A little texture from a well-loved record.");
    }
    Q_UNREACHABLE();
}

// The title also completes the preview button's accessible name, as in "Preview Soft key press",
// so it has to read well after that word.
QString cueTitle(InteractionSound cue)
{
    switch (cue) {
    case InteractionSound::buttonPress:
        return QStringLiteral("Soft key press");
    case InteractionSound::panelOpen:
        return QStringLiteral("Panel opens");
    case InteractionSound::panelClose:
        return QStringLiteral("Panel closes");
    case InteractionSound::toggle:
        return QStringLiteral("Little toggle");
    case InteractionSound::success:
        return QStringLiteral("All done");
    }
    Q_UNREACHABLE();
}

QString cueDescription(InteractionSound cue)
{
    switch (cue) {
    case InteractionSound::buttonPress:
        return QStringLiteral("A small, cushioned thock.");
    case InteractionSound::panelOpen:
        return QStringLiteral("A light slide into place.");
    case InteractionSound::panelClose:
        return QStringLiteral("A soft landing.");
    case InteractionSound::toggle:
        return QStringLiteral("A tiny, tactile switch.");
    case InteractionSound::success:
        return QStringLiteral("Two gentle notes to finish.");
    }
    Q_UNREACHABLE();
}

QString cueSymbol(InteractionSound cue)
{
    switch (cue) {
    case InteractionSound::buttonPress:
        return QStringLiteral("keyboard");
    case InteractionSound::panelOpen:
        return QStringLiteral("rectangle.expand.vertical");
    case InteractionSound::panelClose:
        return QStringLiteral("rectangle.compress.vertical");
    case InteractionSound::toggle:
        return QStringLiteral("switch.2");
    case InteractionSound::success:
        return QStringLiteral("checkmark.circle");
    }
    Q_UNREACHABLE();
}

QString ambientStatusSymbol(AmbientStatus status)
{
    switch (status) {
    case AmbientStatus::playing:
        return QStringLiteral("waveform");
    // Partly playing shares the warning mark with unavailable, not the waveform of full playback.
    case AmbientStatus::partlyPlaying:
    case AmbientStatus::unavailable:
        return QStringLiteral("exclamationmark.circle");
    case AmbientStatus::muted:
        return QStringLiteral("speaker.slash");
    // Silence caused by a level at zero gets the plain speaker, distinct from the slashed one for
    // mute.
    case AmbientStatus::volumeZero:
    case AmbientStatus::levelsZero:
        return QStringLiteral("speaker");
    case AmbientStatus::off:
    case AmbientStatus::noLayers:
        return QStringLiteral("waveform.slash");
    case AmbientStatus::paused:
        return QStringLiteral("pause.circle");
    case AmbientStatus::ready:
        return QStringLiteral("play.circle");
    }
    // Unlike the switches above, a value outside the cases yields an empty name here, not
    // undefined behaviour.
    return {};
}

QString layerSwitchHint(bool inMix, int layerCount)
{
    // Membership is tested before the count, so a layer in a full mix is still offered removal.
    // With a maximum of three: (true, 3) gives "Remove", (false, 2) gives "Add" and (false, 3)
    // gives the full-mix text.
    if (inMix)
        return QStringLiteral("Remove this layer from your mix.");
    // The limit comes from AmbientMix but the sentences spell out "three", so a new maximum means
    // rewording them too.
    if (layerCount < AmbientMix::maximumLayers)
        return QStringLiteral("Add this layer to your mix. Up to three at a time.");
    // The switch stays enabled: the service refuses a fourth layer and explains why.
    return QStringLiteral("Your mix has three layers. Turn one off before adding this one.");
}

} // namespace plenk
