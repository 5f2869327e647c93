/*
 * Loads GIO at run time and fills a table of function pointers from it. gio() runs load() on its
 * first call and keeps the outcome, which is either a complete table or nothing, so callers test
 * one pointer instead of each function.
 */
#include "platform/GioLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>
#include <optional>

namespace plenk::platform {

namespace {

// The cast cannot check that `name` and the field belong together; a mismatched pair would compile
// and then call the wrong function.
template<typename Function> bool resolve(void *library, const char *name, Function &function)
{
    // Looked up through the library's own dependencies too (g_object_unref lives in GObject).
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        qWarning("GIO lacks %s: applications and files cannot be opened", name);
    return function != nullptr;
}

std::optional<GioFunctions> load()
{
    // RTLD_NOW makes unresolved symbols fail here, where it can be reported, and not at a later
    // call.
    void *library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qWarning("Cannot load GIO (%s): applications and files cannot be opened", ::dlerror());
        return std::nullopt;
    }
    // Kept loaded for the life of the process: GIO registers types and may start threads.
    GioFunctions f;
    // The chain stops at the first missing function, so one warning is logged.
    const bool complete = resolve(library, "g_object_unref", f.objectUnref)
        && resolve(library, "g_desktop_app_info_new_from_keyfile", f.desktopAppInfoNewFromKeyfile)
        && resolve(library, "g_desktop_app_info_get_is_hidden", f.desktopAppInfoGetIsHidden)
        && resolve(library, "g_app_info_get_executable", f.appInfoGetExecutable)
        && resolve(library, "g_app_info_get_name", f.appInfoGetName)
        && resolve(library, "g_app_info_launch", f.appInfoLaunch)
        && resolve(library, "g_app_info_launch_default_for_uri", f.appInfoLaunchDefaultForUri)
        && resolve(library, "g_app_launch_context_new", f.appLaunchContextNew)
        && resolve(library, "g_app_launch_context_unsetenv", f.appLaunchContextUnsetenv);
    if (!complete)
        return std::nullopt;
    return f;
}

} // namespace

const GioFunctions *gio()
{
    // Initialised once even when threads race here. A failure is kept too: later calls return null
    // without trying again.
    static const std::optional<GioFunctions> functions = load();
    return functions ? &*functions : nullptr;
}

} // namespace plenk::platform
