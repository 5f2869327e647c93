/*
 * Converts hand-written iCalendar text with todayEventsFromICalendar and
 * todayRemindersFromICalendar and checks the identifiers, titles and instants that come out. Each
 * test joins components into a body, wraps it with calendar(), converts it with New York as the
 * local zone and passes the result through the matching filter for one day. Expected times are
 * mostly written in UTC, so a wrong zone shows up as a shifted hour. The main day, 10 March 2024,
 * is the one on which New York's clocks go forward, so offsets differ before and after it.
 */
#include "today/TodayEdsConversion.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;

namespace {

const QTimeZone newYork("America/New_York");

// The body must be empty or made of whole components that each end in CRLF, because END:VCALENDAR
// is joined straight onto it.
QByteArray calendar(const QByteArray &body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenk//Tests//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// Berlin with its own rules, so the conversion must take the zone from the calendar.
const QByteArray berlinZone = "BEGIN:VTIMEZONE\r\nTZID:Custom/Berlin\r\n"
                              "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\n"
                              "TZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
                              "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\n"
                              "TZOFFSETTO:+0200\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
                              "END:VTIMEZONE\r\n";

// Days are days of March 2024. New York is five hours behind UTC until 07:00 UTC on the 10th and
// four hours behind after that.
QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), QTimeZone::utc());
}

// Builds the last part of an event identifier with the model's own functions, so checks that use
// it prove which instant was chosen. The number's format is pinned by the literal identifiers in
// allDayAndTitles.
QString occurrence(const QDateTime &instant)
{
    return todayOccurrenceText(secondsSinceReferenceDate(instant));
}

// Noon lies well inside the day, away from the clock change. The interval runs from 05:00 UTC on
// the 10th to 04:00 UTC on the 11th.
TodayInterval march10()
{
    return dayInterval(QDateTime(QDate(2024, 3, 10), QTime(12, 0), newYork), newYork);
}

} // namespace

class tst_TodayEdsConversion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seriesWithOverrides()
    {
        // Daily at 08:00 New York from 8 March; the 10 March occurrence is cancelled, the
        // 11 March one moved into 10 March at 15:00 and renamed; the 12 March one moved out.
        const QByteArray body = "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Stand-up\r\n"
                                "DTSTART;TZID=America/New_York:20240308T080000\r\n"
                                "DTEND;TZID=America/New_York:20240308T081500\r\nRRULE:FREQ=DAILY;COUNT=10\r\n"
                                "END:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Stand-up\r\nSTATUS:CANCELLED\r\n"
                                "RECURRENCE-ID;TZID=America/New_York:20240310T080000\r\n"
                                "DTSTART;TZID=America/New_York:20240310T080000\r\n"
                                "DTEND;TZID=America/New_York:20240310T081500\r\nEND:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:daily\r\nSUMMARY:Stand-up (moved)\r\n"
                                "RECURRENCE-ID;TZID=America/New_York:20240311T080000\r\n"
                                "DTSTART;TZID=America/New_York:20240310T150000\r\n"
                                "DTEND;TZID=America/New_York:20240310T151500\r\nEND:VEVENT\r\n";
        const auto events
            = filterTodayEvents(todayEventsFromICalendar(u"cal"_s, calendar(body), march10(), newYork), march10());
        // The cancelled override must suppress the 08:00 occurrence that the rule generates. The
        // 11 March override must come in by its new start, although its RECURRENCE-ID lies outside
        // the day, so overrides cannot be looked up only for occurrences generated inside the
        // interval.
        QCOMPARE(events.size(), 1);
        const TodayEvent &moved = events.first();
        // The moved occurrence keeps its place in the series: 11 March 08:00 EDT = 12:00 UTC.
        QCOMPARE(moved.id, u"cal|daily|"_s + occurrence(utc(11, 12)));
        QCOMPARE(moved.title, u"Stand-up (moved)"_s);
        // 15:00 is after the clock change, so it is 19:00 UTC. The winter offset would give 20:00.
        QCOMPARE(moved.start, utc(10, 19));
        QCOMPARE(moved.end, utc(10, 19, 15));
        QVERIFY(!moved.isAllDay);

        // The next day has the generated occurrence back, and each has its own identifier.
        const TodayInterval march9 = dayInterval(QDateTime(QDate(2024, 3, 9), QTime(12, 0), newYork), newYork);
        const auto before = todayEventsFromICalendar(u"cal"_s, calendar(body), march9, newYork);
        QCOMPARE(filterTodayEvents(before, march9).size(), 1);
        // On 9 March New York is still on winter time, so the same 08:00 start is 13:00 UTC, not
        // the 12:00 UTC of the 11 March occurrence. A series expanded in fixed 24-hour steps would
        // drift by an hour.
        QCOMPARE(filterTodayEvents(before, march9).first().id, u"cal|daily|"_s + occurrence(utc(9, 13)));
    }

    void allDayAndTitles()
    {
        const QByteArray body = "BEGIN:VEVENT\r\nUID:holiday\r\nSUMMARY:\r\nDTSTART;VALUE=DATE:20240310\r\n"
                                "DTEND;VALUE=DATE:20240311\r\nEND:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:no-end\r\nDTSTART;VALUE=DATE:20240310\r\nEND:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:call\r\nSUMMARY:Call\r\nDTSTART:20240310T170000Z\r\n"
                                "DURATION:PT30M\r\nEND:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:gone\r\nSUMMARY:Off\r\nSTATUS:CANCELLED\r\n"
                                "DTSTART:20240310T180000Z\r\nDTEND:20240310T190000Z\r\nEND:VEVENT\r\n";
        const auto events
            = filterTodayEvents(todayEventsFromICalendar(u"cal"_s, calendar(body), march10(), newYork), march10());
        // Four components go in and the cancelled one is dropped. The two all-day events share a
        // start, so their identifiers decide that "holiday" precedes "no-end", and the timed call
        // comes last.
        QCOMPARE(events.size(), 3);
        // 10 March 00:00 EST is 05:00 UTC: 731739600 s after the reference date.
        QCOMPARE(events.at(0).id, u"cal|holiday|731739600.0"_s);
        // SUMMARY is present here but empty, and still gets the fallback title.
        QCOMPARE(events.at(0).title, u"Untitled event"_s);
        QVERIFY(events.at(0).isAllDay);
        QCOMPARE(events.at(0).start, march10().start);
        // A DATE value in DTEND is exclusive: 11 March means midnight at the start of that day,
        // which is also where the interval ends.
        QCOMPARE(events.at(0).end, march10().end);
        QCOMPARE(events.at(1).id, u"cal|no-end|731739600.0"_s);
        // Without DTEND or DURATION an all-day event lasts one calendar day. Adding 24 hours
        // instead would end it at 05:00 UTC on the 11th, an hour past this 23-hour day.
        QCOMPARE(events.at(1).end, march10().end);
        QCOMPARE(events.at(2).title, u"Call"_s);
        QCOMPARE(events.at(2).start, utc(10, 17));
        QCOMPARE(events.at(2).end, utc(10, 17, 30));
    }

    void reminders()
    {
        const QByteArray body = berlinZone
            + "BEGIN:VTODO\r\nUID:date\r\nSUMMARY:Date only\r\nDUE;VALUE=DATE:20240310\r\nEND:VTODO\r\n"
              "BEGIN:VTODO\r\nUID:berlin\r\nSUMMARY:Berlin\r\nDUE;TZID=Custom/Berlin:20240310T090000\r\nEND:VTODO\r\n"
              "BEGIN:VTODO\r\nUID:floating\r\nDUE:20240310T090000\r\nEND:VTODO\r\n"
              "BEGIN:VTODO\r\nUID:utc\r\nSUMMARY:UTC\r\nDUE:20240310T090000Z\r\nEND:VTODO\r\n"
              "BEGIN:VTODO\r\nUID:done\r\nSUMMARY:Done\r\nSTATUS:COMPLETED\r\nDUE:20240310T090000Z\r\nEND:VTODO\r\n"
              "BEGIN:VTODO\r\nUID:stamped\r\nSUMMARY:Done\r\nCOMPLETED:20240309T090000Z\r\n"
              "DUE:20240310T090000Z\r\nEND:VTODO\r\n"
              "BEGIN:VTODO\r\nUID:undated\r\nSUMMARY:Some day\r\nEND:VTODO\r\n";
        const auto reminders = todayRemindersFromICalendar(u"list"_s, calendar(body), newYork);
        // Seven tasks go in. The conversion itself drops the one with STATUS:COMPLETED and the one
        // that has only a COMPLETED stamp, but keeps the undated one for the filter to remove
        // later.
        QCOMPARE(reminders.size(), 5);
        QHash<QString, TodayReminder> byID;
        for (const auto &reminder : reminders)
            byID.insert(reminder.id, reminder);

        QCOMPARE(byID.value(u"list|date"_s).dueDate, march10().start);
        QVERIFY(!byID.value(u"list|date"_s).dueHasTime);
        // Berlin stays on winter time until the last Sunday of March, so 09:00 is 08:00 UTC.
        // Falling back to New York for the custom TZID would give 13:00.
        QCOMPARE(byID.value(u"list|berlin"_s).dueDate, utc(10, 8));
        QVERIFY(byID.value(u"list|berlin"_s).dueHasTime);
        QCOMPARE(byID.value(u"list|floating"_s).dueDate, utc(10, 13)); // 09:00 EDT
        QCOMPARE(byID.value(u"list|floating"_s).title, u"Untitled reminder"_s);
        QCOMPARE(byID.value(u"list|utc"_s).dueDate, utc(10, 9));
        QCOMPARE(byID.value(u"list|undated"_s).dueDate, std::nullopt);
        // value() returns a default reminder for a missing key, which could also have no due date.
        // The list identifier shows that the undated task was really converted.
        QCOMPARE(byID.value(u"list|undated"_s).listID, u"list"_s);

        const auto shown = filterTodayReminders(reminders, march10());
        QStringList order;
        for (const auto &reminder : shown)
            order.append(reminder.id);
        // The order follows the instants, not the written times: 05:00, 08:00, 09:00 and 13:00
        // UTC. The undated task is gone.
        QCOMPARE(order, (QStringList {u"list|date"_s, u"list|berlin"_s, u"list|utc"_s, u"list|floating"_s}));
    }
};

QTEST_GUILESS_MAIN(tst_TodayEdsConversion)
#include "tst_todayedsconversion.moc"
