/*
 * Maps each ambient track to its stored name, display title and resource name, and each Space to
 * its default track. The stored names are the only ones read back, by a search through
 * allAmbientTracks.
 */
#include "sound/AmbientTrack.h"

namespace plenk {

// These strings are written into saved mixes by AmbientMix::storedForm(). Changing one makes
// fromStoredForm() skip that track and its level in mixes saved earlier.
QString rawValue(AmbientTrack track)
{
    switch (track) {
    case AmbientTrack::cafeMurmur:
        return QStringLiteral("cafeMurmur");
    case AmbientTrack::rain:
        return QStringLiteral("rain");
    case AmbientTrack::waves:
        return QStringLiteral("waves");
    case AmbientTrack::deskHum:
        return QStringLiteral("deskHum");
    case AmbientTrack::fire:
        return QStringLiteral("fire");
    case AmbientTrack::keyboard:
        return QStringLiteral("keyboard");
    case AmbientTrack::thunder:
        return QStringLiteral("thunder");
    case AmbientTrack::vinyl:
        return QStringLiteral("vinyl");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<AmbientTrack> ambientTrackFromRawValue(QStringView raw)
{
    // Comparing against rawValue() keeps the spelling in one place. The match is case-sensitive,
    // so "Rain" finds nothing. A track left out of allAmbientTracks could be saved but not read
    // back.
    for (const AmbientTrack track : allAmbientTracks) {
        if (raw == rawValue(track))
            return track;
    }
    return std::nullopt;
}

// Display text only: it can be reworded without affecting saved mixes, which hold rawValue().
QString title(AmbientTrack track)
{
    switch (track) {
    case AmbientTrack::cafeMurmur:
        return QStringLiteral("Café hush");
    case AmbientTrack::rain:
        return QStringLiteral("Window rain");
    case AmbientTrack::waves:
        return QStringLiteral("Waves");
    case AmbientTrack::deskHum:
        return QStringLiteral("Desk hum");
    case AmbientTrack::fire:
        return QStringLiteral("Fire");
    case AmbientTrack::keyboard:
        return QStringLiteral("Keyboard");
    case AmbientTrack::thunder:
        return QStringLiteral("Distant thunder");
    case AmbientTrack::vinyl:
        return QStringLiteral("Vinyl crackle");
    }
    Q_UNREACHABLE();
    return {};
}

// Cannot be derived from rawValue(), since some names differ: cafeMurmur maps to "ambient-cafe"
// and deskHum to "ambient-desk".
QString resourceName(AmbientTrack track)
{
    switch (track) {
    case AmbientTrack::cafeMurmur:
        return QStringLiteral("ambient-cafe");
    case AmbientTrack::rain:
        return QStringLiteral("ambient-rain");
    case AmbientTrack::waves:
        return QStringLiteral("ambient-waves");
    case AmbientTrack::deskHum:
        return QStringLiteral("ambient-desk");
    case AmbientTrack::fire:
        return QStringLiteral("ambient-fire");
    case AmbientTrack::keyboard:
        return QStringLiteral("ambient-keyboard");
    case AmbientTrack::thunder:
        return QStringLiteral("ambient-thunder");
    case AmbientTrack::vinyl:
        return QStringLiteral("ambient-vinyl");
    }
    Q_UNREACHABLE();
    return {};
}

// AmbientMix::defaultMix() builds its single layer from this. A new SpacePreset needs a case here,
// as there is no default branch to catch it.
AmbientTrack defaultAmbientTrack(SpacePreset space)
{
    switch (space) {
    case SpacePreset::morningCafe:
        return AmbientTrack::cafeMurmur;
    case SpacePreset::rainyWindow:
        return AmbientTrack::rain;
    case SpacePreset::midnightDesk:
        return AmbientTrack::deskHum;
    case SpacePreset::stillwater:
        return AmbientTrack::waves;
    }
    Q_UNREACHABLE();
    return AmbientTrack::cafeMurmur;
}

} // namespace plenk
