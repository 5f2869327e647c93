#pragma once

#include "today/TodayModel.h"

#include <QByteArray>
#include <QList>
#include <QTimeZone>

namespace plenk {

// The conversion the store's answers go through, fed with iCalendar text instead (VEVENTs or
// VTODOs, with the VTIMEZONEs they name, inside one VCALENDAR). Built only with the store.

// Occurrences of the events touching `interval`, recurrences expanded with their overrides;
// floating and date-only times are read in `defaultZone`.
[[nodiscard]] QList<TodayEvent> todayEventsFromICalendar(const QString &calendarID, const QByteArray &vcalendar,
    const TodayInterval &interval, const QTimeZone &defaultZone);
// The open to-dos (completed ones left out); floating and date-only due dates use `fallbackZone`.
[[nodiscard]] QList<TodayReminder> todayRemindersFromICalendar(
    const QString &listID, const QByteArray &vcalendar, const QTimeZone &fallbackZone);

} // namespace plenk
