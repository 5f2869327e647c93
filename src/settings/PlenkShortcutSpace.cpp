/*
 * Gives each Space a fixed identifier and a separate display title. Turning an identifier back
 * into a Space searches the same mapping, so both directions agree.
 */
#include "settings/PlenkShortcutSpace.h"

namespace plenk {

QString rawValue(PlenkShortcutSpace space)
{
    switch (space) {
    case PlenkShortcutSpace::morningCafe:
        return QStringLiteral("morningCafe");
    case PlenkShortcutSpace::rainyWindow:
        return QStringLiteral("rainyWindow");
    case PlenkShortcutSpace::midnightDesk:
        return QStringLiteral("midnightDesk");
    case PlenkShortcutSpace::stillwater:
        return QStringLiteral("stillwater");
    }
    // Reached only by a value outside the four enumerators, such as a cast integer.
    return {};
}

std::optional<PlenkShortcutSpace> plenkShortcutSpace(const QString &raw)
{
    // A new enumerator is found here only once it is also listed in allPlenkShortcutSpaces and has
    // its own case in rawValue().
    for (const PlenkShortcutSpace space : allPlenkShortcutSpaces) {
        if (rawValue(space) == raw)
            return space;
    }
    return std::nullopt;
}

QString displayTitle(PlenkShortcutSpace space)
{
    switch (space) {
    case PlenkShortcutSpace::morningCafe:
        return QStringLiteral("Morning Café");
    case PlenkShortcutSpace::rainyWindow:
        return QStringLiteral("Rainy Window");
    case PlenkShortcutSpace::midnightDesk:
        return QStringLiteral("Midnight Desk");
    case PlenkShortcutSpace::stillwater:
        return QStringLiteral("Stillwater");
    }
    return {};
}

QString plenkShortcutSpaceTypeName()
{
    return QStringLiteral("Plenk Space");
}

} // namespace plenk
