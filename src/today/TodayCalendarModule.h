#pragma once

#include "today/TodayCalendarBackend.h"

#include <memory>

namespace plenk {

// Evolution Data Server and the two dozen libraries it brings (libsoup, NSS, Kerberos...) live in
// a module of their own, loaded by makeNativeTodayCalendarBackend() on the calendar worker's
// thread the first time Today reads, so a start that never shows Today never maps them.

// The store's backend, built into the module (and into the tests of its conversion).
[[nodiscard]] std::unique_ptr<TodayCalendarBackend> makeEdsTodayCalendarBackend();

// A backend whose every read fails and whose access request answers that nothing is granted.
[[nodiscard]] std::unique_ptr<TodayCalendarBackend> makeUnavailableTodayCalendarBackend();

} // namespace plenk

// The module's one entry point: a new backend the caller owns, made on the calling thread.
extern "C" plenk::TodayCalendarBackend *plenk_today_calendar_backend();
