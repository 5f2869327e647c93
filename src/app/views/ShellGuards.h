#pragma once

namespace plenk {

class PlenkStore;

// Whether the window's navigation actions (the sidebar toggle, the scrim, Escape, a sidebar row)
// must stand still: while the welcome sheet shows, while a modal window runs, while the active
// window carries a sheet or is itself a sheet.
[[nodiscard]] bool navigationIsBlocked(const PlenkStore &store);

} // namespace plenk
