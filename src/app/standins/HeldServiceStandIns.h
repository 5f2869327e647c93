#pragma once

#include <QtGlobal>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// Services that the store builds from the user defaults and holds for the screens, but never
// calls itself. Each stands in until its subsystem lands.

} // namespace plenk
