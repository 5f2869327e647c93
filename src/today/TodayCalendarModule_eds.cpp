/*
 * Exports the module's C entry point, releasing the new backend to its caller.
 */
#include "today/TodayCalendarModule.h"

extern "C" __attribute__((visibility("default"))) plenk::TodayCalendarBackend *plenk_today_calendar_backend()
{
    return plenk::makeEdsTodayCalendarBackend().release();
}
