/*
 * Reduces the sound settings and the state of playback to one status, and supplies the wording
 * shown for it. ambientStatusFor() tests what the user has set before what the players are doing,
 * so a silence the user chose is not reported as a failure. The percent helpers turn levels into
 * display text.
 */
#include "sound/AmbientStatus.h"

#include "ui/KitDrawing.h"

#include <algorithm>

namespace plenk {

// A new status needs a case here and in explanation(). There is no default branch, so a value
// without a case reaches Q_UNREACHABLE(), which is undefined behaviour in a release build.
QString title(AmbientStatus status)
{
    switch (status) {
    case AmbientStatus::playing:
        return QStringLiteral("Ambience playing");
    case AmbientStatus::partlyPlaying:
        return QStringLiteral("Partly playing");
    case AmbientStatus::muted:
        return QStringLiteral("All sounds muted");
    case AmbientStatus::volumeZero:
        return QStringLiteral("Volume at zero");
    case AmbientStatus::off:
        return QStringLiteral("Ambience off");
    case AmbientStatus::noLayers:
        return QStringLiteral("No layers selected");
    case AmbientStatus::levelsZero:
        return QStringLiteral("Layer levels at zero");
    case AmbientStatus::unavailable:
        return QStringLiteral("Ambience unavailable");
    case AmbientStatus::paused:
        return QStringLiteral("Ambience paused");
    case AmbientStatus::ready:
        return QStringLiteral("Ambience ready");
    }
    Q_UNREACHABLE();
    return {};
}

// Longer companion to title(): where the user can act on the status, the text names the place to
// do it.
QString explanation(AmbientStatus status)
{
    switch (status) {
    case AmbientStatus::playing:
        return QStringLiteral("Your selected ambience is playing.");
    case AmbientStatus::partlyPlaying:
        return QStringLiteral("Some ambience is playing. Open Sounds to review the layers that could not start.");
    case AmbientStatus::muted:
        return QStringLiteral(
            "Ambience, interaction sounds and Focus completion are muted. Your mix and levels are saved.");
    case AmbientStatus::volumeZero:
        return QStringLiteral("Master volume is at zero. Your mix and layer levels are saved.");
    case AmbientStatus::off:
        return QStringLiteral("Your mix is saved. Turn ambience on in Sounds to hear it.");
    case AmbientStatus::noLayers:
        return QStringLiteral("Add a layer in Sounds when you want some ambience.");
    case AmbientStatus::levelsZero:
        return QStringLiteral("Your selected layers are at zero. Raise a layer in Sounds to hear it.");
    case AmbientStatus::unavailable:
        return QStringLiteral("Selected ambience could not start. Open Sounds to retry those layers.");
    case AmbientStatus::paused:
        return QStringLiteral("Ambience is paused. Your mix and levels are saved.");
    case AmbientStatus::ready:
        return QStringLiteral("Your mix is ready to play when ambience resumes.");
    }
    Q_UNREACHABLE();
    return {};
}

// Reordering these tests changes the answer when several hold at once: muted with the volume at 0
// gives muted, and the volume at 0 with ambience off gives volumeZero.
AmbientStatus ambientStatusFor(const AmbientStatusInputs &inputs)
{
    if (inputs.isMuted)
        return AmbientStatus::muted;
    // Only an exact zero counts; a volume of 0.001 goes on to the later rules.
    if (inputs.volume == 0.0)
        return AmbientStatus::volumeZero;
    if (!inputs.isAmbientEnabled)
        return AmbientStatus::off;
    // Precedes the level test, so an empty mix is reported as noLayers even if allLayerLevelsZero
    // is set.
    if (!inputs.hasLayers)
        return AmbientStatus::noLayers;
    if (inputs.allLayerLevelsZero)
        return AmbientStatus::levelsZero;
    // Wins over isAmbientPlaying, so a preview reads as paused even while that flag is still set.
    if (inputs.isSuspended || inputs.isPreviewing)
        return AmbientStatus::paused;
    if (inputs.isAmbientPlaying)
        return inputs.hasAmbientIssue ? AmbientStatus::partlyPlaying : AmbientStatus::playing;
    // Nothing is playing at this point, so an issue means unavailable rather than partlyPlaying.
    return inputs.hasAmbientIssue ? AmbientStatus::unavailable : AmbientStatus::ready;
}

// The clamp is applied to the finished integer, so the result stays within 0 to 100 for a level
// outside 0...1.
int wholePercent(double level)
{
    return std::clamp(truncatedPercent(level), 0, 100);
}

QString wholePercentText(double level)
{
    return QString::number(wholePercent(level)) + u'%';
}

} // namespace plenk
