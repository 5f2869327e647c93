#include "sound/engine/AudioOutput.h"

#include "platform/LoadableModule.h"

namespace plenk {

const AudioOutputModuleApi *loadAudioOutputModule()
{
    // Tried once: a module that is not there stays away for the life of the process.
    static const AudioOutputModuleApi *const api = [] {
        using Entry = decltype(&plenk_pulse_output_module);
        const auto entry = reinterpret_cast<Entry>(
            platform::loadModuleEntry(platform::moduleFiles(QStringLiteral("libplenk_pulse_output.so")),
                "plenk_pulse_output_module", [](QFunctionPointer found) {
                    const AudioOutputModuleApi *offered = reinterpret_cast<Entry>(found)();
                    return offered && offered->version == AudioOutputModuleApi::currentVersion && offered->create;
                }));
        return entry ? entry() : nullptr;
    }();
    return api;
}

} // namespace plenk
