/*
 * Checks the rules that decide what a day's list shows: how identifiers are built, where a day
 * starts and ends, which events and reminders belong to it and in what order. Most tests are
 * table-driven, with a _data slot supplying rows to the slot of the same name. The filter tests
 * build items with makeEvent and makeReminder, pass them through a filter with shownDay() and
 * compare the size or the ids() of the result. The rest cover due dates put together from
 * components, source counts, fixed sentences and the texts used to store enum values.
 */
#include "today/TodayModel.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;

namespace {

const QTimeZone newYork("America/New_York");
// A second zone, so that a due date which ignores its own zone and uses the New York fallback
// gives a different instant.
const QTimeZone berlin("Europe/Berlin");

// Counts elapsed time from New York midnight, not wall-clock time. On 10 March at(9) is 10:00 on
// the clock, because the hour from 02:00 is skipped. Negative hours reach into the day before, and
// dayOffset moves the calendar date before the hours are added.
QDateTime at(int hour, int minute = 0, int dayOffset = 0)
{
    return QDateTime(QDate(2024, 3, 10).addDays(dayOffset), QTime(0, 0), newYork).addSecs(hour * 3600 + minute * 60);
}

// 2024-03-10 in New York: the clocks go forward, so the day is 23 hours long.
TodayInterval shownDay()
{
    return dayInterval(QDateTime(QDate(2024, 3, 10), QTime(12, 0), newYork), newYork);
}

// The values are positional and id fills two places, so their order must match TodayEvent's.
TodayEvent makeEvent(const QString &id, QDateTime start, QDateTime end, bool allDay = false)
{
    return {id, u"C"_s, id, std::move(start), std::move(end), allDay};
}

// With hasTime false the reminder is date-only, though due still holds an instant. Pass
// std::nullopt for a reminder with no due date.
TodayReminder makeReminder(const QString &id, std::optional<QDateTime> due, bool hasTime = true, bool completed = false)
{
    return {id, u"L"_s, id, std::move(due), hasTime, completed};
}

// Keeps the order of the items, so one comparison checks which items were kept and how they were
// sorted.
QStringList ids(const auto &items)
{
    QStringList result;
    for (const auto &item : items)
        result.append(item.id);
    return result;
}

} // namespace

class tst_TodayModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // These texts become part of event identifiers, so the format is fixed: at least one decimal,
    // no exponent even at 1e9, and no more digits than are needed to read the same double back.
    void occurrenceText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 12.0 << u"12.0"_s;
        QTest::newRow("half") << 12.5 << u"12.5"_s;
        QTest::newRow("billion") << 1e9 << u"1000000000.0"_s;
        QTest::newRow("before the reference") << -1.25 << u"-1.25"_s;
        QTest::newRow("shortest round trip") << 0.1 << u"0.1"_s;
        QTest::newRow("milliseconds") << 725760000.123 << u"725760000.123"_s;
    }
    void occurrenceText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(todayOccurrenceText(seconds), expected);
    }

    void identifiers()
    {
        // The reference date is 1 January 2001, 00:00 UTC. 725760000 seconds are 8400 days, so
        // this occurrence falls on 1 January 2024.
        const QDateTime occurrence = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(725760000);
        QCOMPARE(todayEventID(u"C"_s, u"I"_s, occurrence), u"C|I|725760000.0"_s);
        QCOMPARE(todayReminderID(u"L"_s, u"R"_s), u"L|R"_s);
    }

    void dayIntervalLength_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<qint64>("hours");
        QTest::newRow("clocks go forward") << QDate(2024, 3, 10) << qint64(23);
        QTest::newRow("clocks go back") << QDate(2024, 11, 3) << qint64(25);
        QTest::newRow("ordinary") << QDate(2024, 3, 11) << qint64(24);
    }
    void dayIntervalLength()
    {
        QFETCH(QDate, day);
        QFETCH(qint64, hours);
        // Starts from the last minute of the day to show that any time of day leads to the same
        // interval. The end has to be the next date's midnight: 24 hours after the start would be
        // 01:00 on 11 March for the first row and 23:00 on 3 November for the second.
        const TodayInterval interval = dayInterval(QDateTime(day, QTime(23, 59), newYork), newYork);
        QCOMPARE(interval.start, QDateTime(day, QTime(0, 0), newYork));
        QCOMPARE(interval.end, QDateTime(day.addDays(1), QTime(0, 0), newYork));
        QCOMPARE(interval.start.secsTo(interval.end), hours * 3600);
    }

    // The day includes its start and excludes its end, and an event is kept when it overlaps that
    // range.
    void eventEdges_data()
    {
        QTest::addColumn<TodayEvent>("candidate");
        QTest::addColumn<bool>("kept");
        QTest::newRow("inside the day") << makeEvent(u"a"_s, at(9), at(10)) << true;
        QTest::newRow("ends at the day's start") << makeEvent(u"a"_s, at(-1), at(0)) << false;
        // Neither end of this event lies within the day, so testing only whether it starts there
        // would lose it.
        QTest::newRow("spans the whole day") << makeEvent(u"a"_s, at(-1), at(1, 0, 1)) << true;
        // This event ends at the day's start just like the rejected row above, but it has no
        // length, so it belongs to the day that begins at that instant. The same event at the
        // day's end belongs to the next day.
        QTest::newRow("zero length at the start") << makeEvent(u"a"_s, at(0), at(0)) << true;
        QTest::newRow("zero length at the end") << makeEvent(u"a"_s, shownDay().end, shownDay().end) << false;
        QTest::newRow("starts at the end") << makeEvent(u"a"_s, shownDay().end, shownDay().end.addSecs(60)) << false;
        // Both times lie inside the day, yet the event is dropped because its end precedes its
        // start.
        QTest::newRow("ends before it starts") << makeEvent(u"a"_s, at(10), at(9)) << false;
        QTest::newRow("starts just before the end")
            << makeEvent(u"a"_s, shownDay().end.addSecs(-1), shownDay().end) << true;
    }
    void eventEdges()
    {
        QFETCH(TodayEvent, candidate);
        QFETCH(bool, kept);
        QCOMPARE(filterTodayEvents({candidate}, shownDay()).size(), kept ? 1 : 0);
    }

    void eventOrderAndDuplicates()
    {
        const QList<TodayEvent> events {
            makeEvent(u"b"_s, at(9), at(10)),
            makeEvent(u"a"_s, at(9), at(11)),
            makeEvent(u"late"_s, at(8), at(9), true),
            makeEvent(u"b"_s, at(7), at(8)), // a later duplicate loses, whatever it holds
            makeEvent(u"early"_s, at(6), at(7)),
        };
        // The all-day event leads although it starts at 8, then the timed ones follow by start.
        // "a" and "b" both start at 9, so the identifier decides and the later end of "a" plays no
        // part. Had the 7 o'clock duplicate won, "b" would stand before "a".
        QCOMPARE(ids(filterTodayEvents(events, shownDay())), (QStringList {u"late"_s, u"early"_s, u"a"_s, u"b"_s}));
        QCOMPARE(filterTodayEvents(events, shownDay()).last().start, at(9));
    }

    void identifierOrder_data()
    {
        // In the first row the emoji is stored as a surrogate pair that begins with D83D, which is
        // below FFFD as a UTF-16 unit, while its code point 1F600 is above it.
        QTest::addColumn<QString>("smaller");
        QTest::addColumn<QString>("larger");
        // UTF-16 order would put the supplementary character first.
        QTest::newRow("code points, not UTF-16 units") << u"\uFFFD"_s << QString::fromUcs4(U"\U0001F600");
        // "e" + combining acute composes to U+00E9, which comes after "f".
        QTest::newRow("after composition") << u"f"_s << u"e\u0301"_s;
        // "B" is 42 and "a" is 61 in hexadecimal. A locale-aware comparison would usually put "a"
        // first.
        QTest::newRow("case is not folded") << u"B"_s << u"a"_s;
        QTest::newRow("prefix first") << u"a"_s << u"ab"_s;
    }
    void identifierOrder()
    {
        QFETCH(QString, smaller);
        QFETCH(QString, larger);
        QVERIFY(todayIDLess(smaller, larger));
        QVERIFY(!todayIDLess(larger, smaller));
        // The times are equal and the larger identifier goes in first, so only the identifier
        // comparison can produce the expected order. The result must also hold the identifiers as
        // given: composition serves the comparison and does not rewrite them.
        const QList<TodayEvent> events {makeEvent(larger, at(9), at(10)), makeEvent(smaller, at(9), at(10))};
        QCOMPARE(ids(filterTodayEvents(events, shownDay())), (QStringList {smaller, larger}));
    }

    void reminderEdges_data()
    {
        QTest::addColumn<TodayReminder>("candidate");
        QTest::addColumn<bool>("kept");
        // There is no lower bound for reminders: overdue ones stay until they are completed.
        QTest::newRow("due yesterday") << makeReminder(u"r"_s, at(9, 0, -1)) << true;
        QTest::newRow("due today") << makeReminder(u"r"_s, at(15)) << true;
        QTest::newRow("due at the day's end") << makeReminder(u"r"_s, shownDay().end) << false;
        QTest::newRow("completed") << makeReminder(u"r"_s, at(9), true, true) << false;
        QTest::newRow("no due date") << makeReminder(u"r"_s, std::nullopt, false) << false;
    }
    void reminderEdges()
    {
        QFETCH(TodayReminder, candidate);
        QFETCH(bool, kept);
        QCOMPARE(filterTodayReminders({candidate}, shownDay()).size(), kept ? 1 : 0);
    }

    void reminderOrder()
    {
        const QList<TodayReminder> reminders {
            makeReminder(u"timed-b"_s, at(0)), makeReminder(u"timed-a"_s, at(0)), makeReminder(u"later"_s, at(9)),
            makeReminder(u"date-b"_s, at(0), false), makeReminder(u"date-a"_s, at(0), false),
            makeReminder(u"overdue"_s, at(9, 0, -2)),
            makeReminder(u"date-a"_s, at(1), false), // duplicate: the first stays
        };
        // Due times come first, so the overdue reminder leads. At the same midnight date-only
        // reminders precede timed ones, and identifiers settle the remaining ties. If the
        // duplicate due at 1 had replaced the first "date-a", that entry would come after
        // "timed-b".
        QCOMPARE(ids(filterTodayReminders(reminders, shownDay())),
            (QStringList {u"overdue"_s, u"date-a"_s, u"date-b"_s, u"timed-a"_s, u"timed-b"_s, u"later"_s}));
    }

    void dueDate_data()
    {
        QTest::addColumn<TodayDueComponents>("components");
        QTest::addColumn<QDateTime>("expected");
        // Empty braces leave a component unset. The last one is the zone, and the fallback passed
        // to reminderDueDate applies when it is unset.
        QTest::newRow("date only, no zone: start of day in the fallback")
            << TodayDueComponents {2024, 3, 10, {}, {}, {}, {}} << QDateTime(QDate(2024, 3, 10), QTime(0, 0), newYork);
        QTest::newRow("date only in its own zone") << TodayDueComponents {2024, 3, 10, {}, {}, {}, berlin}
                                                   << QDateTime(QDate(2024, 3, 10), QTime(0, 0), berlin);
        QTest::newRow("floating time") << TodayDueComponents {2024, 3, 10, 15, 30, {}, {}}
                                       << QDateTime(QDate(2024, 3, 10), QTime(15, 30), newYork);
        // An hour of 0 is a set value, and the unset minute counts as zero.
        QTest::newRow("hour only") << TodayDueComponents {2024, 3, 10, 0, {}, {}, berlin}
                                   << QDateTime(QDate(2024, 3, 10), QTime(0, 0), berlin);
        QTest::newRow("no day") << TodayDueComponents {2024, 3, {}, {}, {}, {}, {}} << QDateTime();
        // 30 February gives no due date instead of rolling over to 1 March.
        QTest::newRow("no such date") << TodayDueComponents {2024, 2, 30, {}, {}, {}, {}} << QDateTime();
    }
    void dueDate()
    {
        QFETCH(TodayDueComponents, components);
        QFETCH(QDateTime, expected);
        const auto due = reminderDueDate(components, newYork);
        // value_or turns an empty result into a default QDateTime, which is how the last two rows
        // say that no date is expected.
        QCOMPARE(due.value_or(QDateTime()), expected);
        QVERIFY(!reminderDueDate(std::nullopt, newYork));
        // Midnight counts as a time. hasTime() has to look at whether the hour is set, not at
        // whether it is nonzero.
        QCOMPARE(TodayDueComponents({2024, 3, 10, 0, {}, {}, {}}).hasTime(), true);
    }

    void selectedSourceCount_data()
    {
        QTest::addColumn<TodayAccess>("access");
        QTest::addColumn<int>("expected");
        QTest::newRow("full access counts existing selections") << TodayAccess::fullAccess << 1;
        QTest::newRow("denied counts nothing") << TodayAccess::denied << 0;
        QTest::newRow("unavailable counts nothing") << TodayAccess::unavailable << 0;
    }
    void selectedSourceCount()
    {
        QFETCH(TodayAccess, access);
        QFETCH(int, expected);
        TodayConnection connection;
        connection.access = access;
        connection.sources = {{u"work"_s, TodaySourceKind::calendar, u"Work"_s, u"Me"_s},
            {u"home"_s, TodaySourceKind::calendar, u"Home"_s, u"Me"_s}};
        // "gone" is selected but is no longer among the sources, so full access counts 1 and not
        // 2. The other rows give 0 although the same sources and selections are present.
        connection.selectedIDs = {u"work"_s, u"gone"_s};
        QCOMPARE(connection.selectedSourceCount(), expected);
    }

    void sentences()
    {
        QCOMPARE(message(TodayProviderError::noReadAccess),
            u"Reading access is unavailable. Check this connection before trying again."_s);
        QCOMPARE(message(TodayProviderError::requestFailed),
            u"The system could not finish the access request. You can try connecting again."_s);
        QCOMPARE(message(TodayProviderError::readFailed),
            u"This connection could not refresh. Try again when it is available."_s);
        QCOMPARE(
            message(TodayProviderError::timedOut), u"This connection took too long to respond. You can try again."_s);
        QCOMPARE(todayEventTitle(QString()), u"Untitled event"_s);
        // Only an empty title is replaced. A single space stays, so titles are not trimmed.
        QCOMPARE(todayEventTitle(u" "_s), u" "_s);
        QCOMPARE(todayReminderTitle(QString()), u"Untitled reminder"_s);
        QCOMPARE(todayLocalAccountTitle(), u"On this computer"_s);
    }

    void storedTexts()
    {
        for (const auto kind : allTodaySourceKinds)
            QCOMPARE(todaySourceKindFromText(storedText(kind)), kind);
        // This list is written out by hand, unlike the kinds above, so a new TodayAccess value has
        // to be added here to be covered.
        for (const auto access : {TodayAccess::notDetermined, TodayAccess::fullAccess, TodayAccess::writeOnly,
                 TodayAccess::denied, TodayAccess::restricted, TodayAccess::unavailable})
            QCOMPARE(todayAccessFromText(storedText(access)), access);
        // The round trips would still pass if both directions changed their spelling together. The
        // literal pins the stored text.
        QCOMPARE(storedText(TodayAccess::fullAccess), u"fullAccess"_s);
        // Unknown text gives an empty result, not a default value, and the capital letter is
        // enough to make it unknown.
        QVERIFY(!todaySourceKindFromText(u"Calendar"));
        QVERIFY(!todayAccessFromText(u"authorized"));
    }
};

QTEST_GUILESS_MAIN(tst_TodayModel)
#include "tst_todaymodel.moc"
