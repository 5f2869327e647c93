#pragma once

#include <QStringList>

#include <functional>

namespace plenk::platform {

// Plenk's loadable modules carry what a start-up should not pay for (FFmpeg, the sound server's
// client, Qt Network, the calendar store) and are loaded when first needed.

// Where the module `fileName` may be, in the order to try: next to the executable, in the
// installed module folder (<libdir>/plenk), where the build put it.
[[nodiscard]] QStringList moduleFiles(const QString &fileName);

// Resolves `entry` in the first of `files` that exists, has it and whose entry `accept` takes (all
// are taken without `accept`). That library stays loaded for the life of the process. Each file
// that fails is logged with its reason; nullptr when none fits.
[[nodiscard]] QFunctionPointer loadModuleEntry(
    const QStringList &files, const char *entry, const std::function<bool(QFunctionPointer)> &accept = {});

} // namespace plenk::platform
