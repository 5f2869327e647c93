#pragma once

#include <QPointer>
#include <QString>

#include <array>
#include <optional>

namespace plenk {

class PlenkStore;

// The four Spaces as shortcut tools would name them. Nothing takes or offers one yet, so
// nothing is exported.
enum class PlenkShortcutSpace { morningCafe, rainyWindow, midnightDesk, stillwater };

inline constexpr std::array<PlenkShortcutSpace, 4> allPlenkShortcutSpaces {PlenkShortcutSpace::morningCafe,
    PlenkShortcutSpace::rainyWindow, PlenkShortcutSpace::midnightDesk, PlenkShortcutSpace::stillwater};

[[nodiscard]] QString rawValue(PlenkShortcutSpace space);
// Only an exact raw value matches: no titles, no other letter case, no older Space names.
[[nodiscard]] std::optional<PlenkShortcutSpace> plenkShortcutSpace(const QString &rawValue);
[[nodiscard]] QString displayTitle(PlenkShortcutSpace space);
// The name of the type as a whole, "Plenk Space".
[[nodiscard]] QString plenkShortcutSpaceTypeName();

// Where a shortcut would reach the application: a weak reference to the store.
struct PlenkShortcutRuntime {
    QPointer<PlenkStore> store;
};

} // namespace plenk
