/*
 * Turns calendar and reminder data into what a day's view can show: text forms of the enums, day
 * bounds, due dates, stable ids, fallback titles and the filtered, sorted lists. The functions
 * keep no state, and what they return depends only on their arguments. The bounds from dayInterval
 * suit the two filters, which compare instants in milliseconds, drop repeated ids and sort through
 * one shared key order. The ids join their parts with a bar, and the filters use them both to spot
 * duplicates and to break ties.
 */
#include "today/TodayModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plenk {

namespace {

// 2001-01-01 00:00:00 UTC in Unix seconds.
constexpr qint64 referenceDateUnixSeconds = 978307200;

// Code-point order of two NFC texts (QString's own operator< compares UTF-16 units, which puts
// U+E000..U+FFFF after the supplementary planes).
int compareScalars(QStringView a, QStringView b)
{
    // At the first differing unit, surrogates (D800..DFFF) stand for code points above FFFF, so
    // they move above E000..FFFF; everything else already compares in code-point order.
    const auto rank = [](char16_t unit) -> int {
        // The two shifts swap the blocks without overlap: E000..FFFF lands on D800..F7FF and
        // D800..DFFF on F800..FFFF. So U+FFFF ranks F7FF, below the first surrogate at F800.
        if (unit >= 0xE000)
            return unit - 0x800;
        if (unit >= 0xD800)
            return unit + 0x2000;
        return unit;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ua = a[i].unicode();
        const char16_t ub = b[i].unicode();
        if (ua != ub)
            return rank(ua) < rank(ub) ? -1 : 1;
    }
    // No unit differed within the common length, so a text that is a prefix of the other comes
    // first.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// One kept item's sort keys, in order: `first` (all-day before timed), the instant, `second`
// (date-only before timed), then the identifier in NFC.
struct Keyed {
    // Position in the input list, so sorting moves these small keys and the items themselves are
    // copied once, at the end.
    qsizetype index;
    int first;
    qint64 instant;
    int second;
    QString key;
};

// Each key decides only when all earlier ones are equal. The result has to stay a strict order,
// false for equal keys, because the sort relies on it.
bool keyedLess(const Keyed &a, const Keyed &b)
{
    if (a.first != b.first)
        return a.first < b.first;
    if (a.instant != b.instant)
        return a.instant < b.instant;
    if (a.second != b.second)
        return a.second < b.second;
    return compareScalars(a.key, b.key) < 0;
}

// Text below U+0300 holds no combining mark and is already in NFC; the rest is composed.
QString nfc(const QString &text)
{
    const bool plain = std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x300; });
    return plain ? text : text.normalized(QString::NormalizationForm_C);
}

} // namespace

QString storedText(TodaySourceKind kind)
{
    return kind == TodaySourceKind::calendar ? u"calendar"_s : u"reminders"_s;
}

std::optional<TodaySourceKind> todaySourceKindFromText(QStringView text)
{
    if (text == u"calendar")
        return TodaySourceKind::calendar;
    if (text == u"reminders")
        return TodaySourceKind::reminders;
    // Unknown text, including a different letter case, gives no kind rather than a default one.
    return std::nullopt;
}

QString storedText(TodayAccess access)
{
    switch (access) {
    case TodayAccess::notDetermined:
        return u"notDetermined"_s;
    case TodayAccess::fullAccess:
        return u"fullAccess"_s;
    case TodayAccess::writeOnly:
        return u"writeOnly"_s;
    case TodayAccess::denied:
        return u"denied"_s;
    case TodayAccess::restricted:
        return u"restricted"_s;
    case TodayAccess::unavailable:
        // Leaves the switch for the shared return below, so a value outside the enumerators also
        // reads as unavailable.
        break;
    }
    return u"unavailable"_s;
}

std::optional<TodayAccess> todayAccessFromText(QStringView text)
{
    // Matches against storedText itself, so the two directions cannot drift apart in spelling. A
    // new access value must be added to this list or its text will not be read back.
    for (const auto access : {TodayAccess::notDetermined, TodayAccess::fullAccess, TodayAccess::writeOnly,
             TodayAccess::denied, TodayAccess::restricted, TodayAccess::unavailable}) {
        if (text == storedText(access))
            return access;
    }
    return std::nullopt;
}

int TodayConnection::selectedSourceCount() const
{
    // Without full access the count is zero, even when ids are still selected.
    if (access != TodayAccess::fullAccess)
        return 0;
    QSet<QString> existing;
    for (const auto &source : sources)
        existing.insert(source.id);
    // Selected ids whose source no longer exists are not counted: with a, b and c selected and
    // sources a, c and d, the count is 2.
    return int(std::ranges::count_if(selectedIDs, [&](const QString &id) { return existing.contains(id); }));
}

QString message(TodayProviderError error)
{
    switch (error) {
    case TodayProviderError::noReadAccess:
        return u"Reading access is unavailable. Check this connection before trying again."_s;
    case TodayProviderError::requestFailed:
        return u"The system could not finish the access request. You can try connecting again."_s;
    case TodayProviderError::readFailed:
        return u"This connection could not refresh. Try again when it is available."_s;
    case TodayProviderError::timedOut:
        break;
    }
    return u"This connection took too long to respond. You can try again."_s;
}

TodayInterval dayInterval(const QDateTime &date, const QTimeZone &zone)
{
    const QDate day = date.toTimeZone(zone).date();
    // The day's first valid moment in the zone, which is not 00:00 where a clock change skips
    // midnight. Taking the end from the next day's start likewise gives days of 23 or 25 hours
    // their true length.
    const QDateTime start = day.startOfDay(zone);
    QDateTime end = day.addDays(1).startOfDay(zone);
    // If the next day has no valid start in this zone, the interval falls back to 24 hours.
    if (!end.isValid())
        end = start.addSecs(86400);
    return {start, end};
}

std::optional<QDateTime> reminderDueDate(
    const std::optional<TodayDueComponents> &components, const QTimeZone &fallbackZone)
{
    // A due date needs year, month and day; with any of them absent there is no due date at all.
    if (!components || !components->year || !components->month || !components->day)
        return std::nullopt;
    const QDate date(*components->year, *components->month, *components->day);
    if (!date.isValid())
        return std::nullopt;
    const QTimeZone zone = components->timeZone.value_or(fallbackZone);
    // A date without a time falls due at the start of its day, found through the zone because
    // midnight may not exist there.
    if (!components->hasTime()) {
        const QDateTime start = date.startOfDay(zone);
        return start.isValid() ? std::optional(start) : std::nullopt;
    }
    // Absent finer parts count as zero, so an hour of 14 alone means 14:00:00. Out-of-range parts,
    // such as second 60, make the time invalid and yield no due date.
    const QTime time(components->hour.value_or(0), components->minute.value_or(0), components->second.value_or(0));
    if (!time.isValid())
        return std::nullopt;
    const QDateTime due(date, time, zone);
    return due.isValid() ? std::optional(due) : std::nullopt;
}

QString todayOccurrenceText(double seconds)
{
    // Fixed notation writes out every place, and a double can need over 300 digits, so the buffer
    // is far larger than usual values require.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (ec != std::errc())
        return u"0.0"_s;
    QString text = QString::fromLatin1(buffer, end - buffer);
    // Whole numbers get a decimal part: 86400 becomes "86400.0", while 0.5 stays "0.5". Infinity
    // and NaN are left as they are. This text ends up inside event ids, so changing its format
    // changes those ids.
    if (std::isfinite(seconds) && !text.contains(u'.'))
        text += u".0"_s;
    return text;
}

double secondsSinceReferenceDate(const QDateTime &instant)
{
    // Subtracts in whole milliseconds before dividing, which keeps the difference exact.
    // 2001-01-02 00:00 UTC gives 86400.0, and earlier instants than the reference are negative.
    return double(instant.toMSecsSinceEpoch() - referenceDateUnixSeconds * 1000) / 1000.0;
}

QString todayEventID(const QString &calendarID, const QString &itemID, const QDateTime &occurrence)
{
    // The occurrence tells apart the repeats of one recurring item. It is an instant, so the same
    // moment expressed in another time zone gives the same id.
    return calendarID + u'|' + itemID + u'|' + todayOccurrenceText(secondsSinceReferenceDate(occurrence));
}

QString todayReminderID(const QString &listID, const QString &itemID)
{
    return listID + u'|' + itemID;
}

QString todayEventTitle(const QString &title)
{
    return title.isEmpty() ? u"Untitled event"_s : title;
}

QString todayReminderTitle(const QString &title)
{
    return title.isEmpty() ? u"Untitled reminder"_s : title;
}

QString todayLocalAccountTitle()
{
    return u"On this computer"_s;
}

bool todayIDLess(const QString &a, const QString &b)
{
    // Composing both sides first makes an accented letter and its decomposed spelling compare as
    // equal, so neither is less.
    return compareScalars(nfc(a), nfc(b)) < 0;
}

QList<TodayEvent> filterTodayEvents(const QList<TodayEvent> &events, const TodayInterval &interval)
{
    // Instants as milliseconds once each: comparing zoned QDateTimes converts them every time.
    const qint64 dayStart = interval.start.toMSecsSinceEpoch();
    const qint64 dayEnd = interval.end.toMSecsSinceEpoch();
    std::vector<Keyed> kept;
    QSet<QString> seen;
    seen.reserve(events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        const TodayEvent &event = events.at(i);
        const qint64 start = event.start.toMSecsSinceEpoch();
        const qint64 end = event.end.toMSecsSinceEpoch();
        // The day is half-open: an event ending exactly at its start or beginning exactly at its
        // end is out. The last clause keeps a zero-length event at the very start, which the end >
        // dayStart test alone would lose. Events that end before they start are dropped.
        const bool overlaps = end >= start && start < dayEnd && (end > dayStart || (start == end && start >= dayStart));
        // The first overlapping event with an id wins. An event outside the day never reaches the
        // set, so it cannot block a later one with the same id.
        if (!overlaps || seen.contains(event.id))
            continue;
        seen.insert(event.id);
        // Sorts by the real start, not one clipped to the day, so a timed event running since
        // yesterday precedes today's timed ones.
        kept.push_back({i, event.isAllDay ? 0 : 1, start, 0, nfc(event.id)});
    }
    std::ranges::sort(kept, keyedLess);
    QList<TodayEvent> result;
    result.reserve(qsizetype(kept.size()));
    for (const auto &entry : kept)
        result.append(events.at(entry.index));
    return result;
}

QList<TodayReminder> filterTodayReminders(const QList<TodayReminder> &reminders, const TodayInterval &interval)
{
    const qint64 dayEnd = interval.end.toMSecsSinceEpoch();
    std::vector<Keyed> kept;
    QSet<QString> seen;
    for (qsizetype i = 0; i < reminders.size(); ++i) {
        const TodayReminder &reminder = reminders.at(i);
        if (reminder.isCompleted || !reminder.dueDate)
            continue;
        const qint64 due = reminder.dueDate->toMSecsSinceEpoch();
        // There is no lower bound, so overdue reminders stay in the list; one due exactly at the
        // day's end belongs to the next day.
        if (due >= dayEnd || seen.contains(reminder.id))
            continue;
        seen.insert(reminder.id);
        // The first key is the same for all reminders, so the due instant leads. At an equal
        // instant, a date-only reminder precedes one timed at 00:00.
        kept.push_back({i, 0, due, reminder.dueHasTime ? 1 : 0, nfc(reminder.id)});
    }
    std::ranges::sort(kept, keyedLess);
    QList<TodayReminder> result;
    result.reserve(qsizetype(kept.size()));
    for (const auto &entry : kept)
        result.append(reminders.at(entry.index));
    return result;
}

} // namespace plenk
