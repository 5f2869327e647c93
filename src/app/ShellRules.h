#pragma once

#include "focus/FocusSession.h"
#include "shelf/ShelfPosition.h"
#include "ui/PlenkModule.h"

#include <QString>

#include <optional>

namespace plenk {

// Rules of the main window's frame that need no widget: which sidebar row a module lights, the
// Go menu's shortcut digits and the Focus pill's text. (The shelf's scroll targets live with
// ShelfPosition, which the shelf screen shares.)

// The modules opened from the App shelf light the shelf row; Today (never shown) lights Home.
[[nodiscard]] PlenkModule highlightedModule(PlenkModule selection);

// The module whose screen shows `module`: itself, or Home for the five modules without a screen.
[[nodiscard]] PlenkModule screenModule(PlenkModule module);

// The digit of the Go menu shortcut: the module's place in the full module list plus one, with
// the tenth place on 0. Modules past the tenth place have none, and so nothing uses 8 (Files).
[[nodiscard]] std::optional<int> goMenuShortcutDigit(PlenkModule module);

// The sidebar command and the toggle button name what they will do.
[[nodiscard]] QString sidebarToggleTitle(bool navigationVisible);

// The status bar's Focus text: a pending saved-session decision wins over every phase.
[[nodiscard]] QString focusStatusText(bool needsRecoveryDecision, FocusSession::Phase phase, const QString &clockText);

} // namespace plenk
