#pragma once

#include <QString>

#include <functional>

namespace plenk {

// Finds the engine's module `fileName` next to the executable, in the installed library folder
// or where the build put it (`builtPath`), and answers the `entry` of the first one `accept`
// takes; that library stays loaded for the life of the process. nullptr when none fits.
[[nodiscard]] QFunctionPointer loadEngineModule(const QString &fileName, const QString &builtPath, const char *entry,
    const std::function<bool(QFunctionPointer)> &accept);

} // namespace plenk
