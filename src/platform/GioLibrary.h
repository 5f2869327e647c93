#pragma once

// Only the types and prototypes: the functions themselves come from the table below.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace plenk::platform {

// The few GIO functions Plenk calls, all to open an application or a file. GIO and the libraries
// it brings (GObject, GModule, libmount, ...) are loaded the first time one is needed, so that no
// start pays for mapping and relocating them before the first window.
struct GioFunctions {
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_desktop_app_info_new_from_keyfile) desktopAppInfoNewFromKeyfile = nullptr;
    decltype(&g_desktop_app_info_get_is_hidden) desktopAppInfoGetIsHidden = nullptr;
    decltype(&g_app_info_get_executable) appInfoGetExecutable = nullptr;
    decltype(&g_app_info_get_name) appInfoGetName = nullptr;
    decltype(&g_app_info_launch) appInfoLaunch = nullptr;
    decltype(&g_app_info_launch_default_for_uri) appInfoLaunchDefaultForUri = nullptr;
    decltype(&g_app_launch_context_new) appLaunchContextNew = nullptr;
    decltype(&g_app_launch_context_unsetenv) appLaunchContextUnsetenv = nullptr;
};

// Loads GIO on the first call (from any thread, once) and keeps it loaded. Null when the library
// or any of the functions is missing: then nothing can be opened, and callers say so as they do
// when GIO itself fails.
const GioFunctions *gio();

// A desktop entry seen as the application it describes (GIO's checked cast would call into
// GObject's type system, which is not linked).
inline GAppInfo *asAppInfo(GDesktopAppInfo *info)
{
    return reinterpret_cast<GAppInfo *>(info);
}

} // namespace plenk::platform
