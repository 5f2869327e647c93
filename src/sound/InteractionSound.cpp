/*
 * Names the interaction cues in two ways, as raw values that can be read back and as sound file
 * names that vary with the Space.
 */
#include "sound/InteractionSound.h"

namespace plenk {

QString rawValue(InteractionSound cue)
{
    switch (cue) {
    case InteractionSound::buttonPress:
        return QStringLiteral("buttonPress");
    case InteractionSound::panelOpen:
        return QStringLiteral("panelOpen");
    case InteractionSound::panelClose:
        return QStringLiteral("panelClose");
    case InteractionSound::toggle:
        return QStringLiteral("toggle");
    case InteractionSound::success:
        return QStringLiteral("success");
    }
    Q_UNREACHABLE();
    return {};
}

// Exact, case-sensitive search: a cue missing from allInteractionSounds is not found even if
// rawValue() knows it.
std::optional<InteractionSound> interactionSoundFromRawValue(QStringView raw)
{
    for (const InteractionSound cue : allInteractionSounds) {
        if (raw == rawValue(cue))
            return cue;
    }
    return std::nullopt;
}

// Independent of rawValue(): buttonPress maps to "sound-button", so neither name can be built from
// the other.
QString cueFileBaseName(InteractionSound cue)
{
    switch (cue) {
    case InteractionSound::buttonPress:
        return QStringLiteral("sound-button");
    case InteractionSound::panelOpen:
        return QStringLiteral("sound-panel-open");
    case InteractionSound::panelClose:
        return QStringLiteral("sound-panel-close");
    case InteractionSound::toggle:
        return QStringLiteral("sound-toggle");
    case InteractionSound::success:
        return QStringLiteral("sound-success");
    }
    Q_UNREACHABLE();
    return {};
}

// The Space affects only the suffix, so each cue needs a file for every suffix cueFileSuffix() can
// return.
QString interactionCueFileName(InteractionSound cue, SpacePreset space)
{
    return cueFileBaseName(cue) + cueFileSuffix(space);
}

} // namespace plenk
