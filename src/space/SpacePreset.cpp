/*
 * Gives each Space its fixed strings: the raw value, the title and subtitle, a symbol name, and
 * the file names for its cues and illustration. Each lookup is a switch without a default, which
 * lets a compiler warn when an enumerator has no case. The way back from text runs through
 * rawValue, so the two directions cannot drift apart. Reading a stored value tries three older
 * names first, then the current raw values, and ends at a fixed fallback.
 */
#include "space/SpacePreset.h"

namespace plenk {

QString rawValue(SpacePreset space)
{
    switch (space) {
    case SpacePreset::morningCafe:
        return QStringLiteral("morningCafe");
    case SpacePreset::rainyWindow:
        return QStringLiteral("rainyWindow");
    case SpacePreset::midnightDesk:
        return QStringLiteral("midnightDesk");
    case SpacePreset::stillwater:
        return QStringLiteral("stillwater");
    }
    // The cases above cover the whole enum, so only a value cast from elsewhere gets here, which
    // is undefined behaviour in a release build. A new enumerator needs a case in each of these
    // switches.
    Q_UNREACHABLE();
    return {};
}

std::optional<SpacePreset> spacePresetFromRawValue(QStringView raw)
{
    for (const SpacePreset space : allSpacePresets) {
        if (raw == rawValue(space))
            return space;
    }
    return std::nullopt;
}

QString title(SpacePreset space)
{
    switch (space) {
    case SpacePreset::morningCafe:
        return QStringLiteral("Morning Café");
    case SpacePreset::rainyWindow:
        return QStringLiteral("Rainy Window");
    case SpacePreset::midnightDesk:
        return QStringLiteral("Midnight Desk");
    case SpacePreset::stillwater:
        return QStringLiteral("Stillwater");
    }
    Q_UNREACHABLE();
    return {};
}

QString symbolName(SpacePreset space)
{
    switch (space) {
    case SpacePreset::morningCafe:
        return QStringLiteral("cup.and.saucer");
    case SpacePreset::rainyWindow:
        return QStringLiteral("cloud.rain");
    case SpacePreset::midnightDesk:
        return QStringLiteral("moon.stars");
    case SpacePreset::stillwater:
        return QStringLiteral("water.waves");
    }
    Q_UNREACHABLE();
    return {};
}

QString subtitle(SpacePreset space)
{
    switch (space) {
    case SpacePreset::morningCafe:
        return QStringLiteral("Warm light, a little café hush, and a fresh page.");
    case SpacePreset::rainyWindow:
        return QStringLiteral("Cool light and rain against the glass.");
    case SpacePreset::midnightDesk:
        return QStringLiteral("A pool of lamplight and a quiet computer hum.");
    case SpacePreset::stillwater:
        return QStringLiteral("Dusk on a quiet lake. A little light, held still.");
    }
    Q_UNREACHABLE();
    return {};
}

QString cueFileSuffix(SpacePreset space)
{
    switch (space) {
    case SpacePreset::morningCafe:
        // A null string, so appending it leaves the base name unchanged.
        return {};
    case SpacePreset::rainyWindow:
        return QStringLiteral("-rain");
    case SpacePreset::midnightDesk:
    case SpacePreset::stillwater:
        return QStringLiteral("-midnight");
    }
    Q_UNREACHABLE();
    return {};
}

QString illustrationName(SpacePreset space)
{
    switch (space) {
    case SpacePreset::morningCafe:
        return QStringLiteral("morning-cafe-interior");
    case SpacePreset::rainyWindow:
        return QStringLiteral("rainy-window-nook");
    case SpacePreset::midnightDesk:
        return QStringLiteral("midnight-desk-study");
    case SpacePreset::stillwater:
        return QStringLiteral("stillwater-lake");
    }
    Q_UNREACHABLE();
    return {};
}

SpacePreset spacePresetFromStoredValue(const std::optional<QString> &stored)
{
    if (!stored)
        return SpacePreset::morningCafe;
    // Without these three checks an older name would match no raw value and fall back:
    // "rainyLibrary" would give morningCafe in place of rainyWindow.
    if (*stored == u"quietDesk")
        return SpacePreset::morningCafe;
    if (*stored == u"rainyLibrary")
        return SpacePreset::rainyWindow;
    if (*stored == u"lateNight")
        return SpacePreset::midnightDesk;
    return spacePresetFromRawValue(*stored).value_or(SpacePreset::morningCafe);
}

} // namespace plenk
