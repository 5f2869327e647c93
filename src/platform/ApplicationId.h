#pragma once

#include <QLatin1StringView>

namespace plenk::platform {

// The one name the desktop knows Plenk by: the session bus name, the desktop entry
// (org.plenk.Plenk.desktop), the icon, the notifications' desktop-entry hint and the AppStream id.
// Keeping them equal is what lets a desktop tie the window, its notifications and its launcher
// together.
inline constexpr QLatin1StringView applicationId {"org.plenk.Plenk"};

} // namespace plenk::platform
