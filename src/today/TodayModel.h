#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace plenk {

// The values Today's layers pass between the main thread and the calendar worker. All are plain
// copies; the functions at the end keep no state.

enum class TodaySourceKind { calendar, reminders };
inline constexpr TodaySourceKind allTodaySourceKinds[] = {TodaySourceKind::calendar, TodaySourceKind::reminders};

[[nodiscard]] QString storedText(TodaySourceKind kind);
[[nodiscard]] std::optional<TodaySourceKind> todaySourceKindFromText(QStringView text);

// What the calendar store lets Today do with one kind. On Linux nothing asks permission: the
// store is either reachable (fullAccess), not (unavailable), or not yet known (notDetermined).
// The other cases exist for the shared rules and are never produced here.
enum class TodayAccess { notDetermined, fullAccess, writeOnly, denied, restricted, unavailable };

[[nodiscard]] QString storedText(TodayAccess access);
[[nodiscard]] std::optional<TodayAccess> todayAccessFromText(QStringView text);

// One calendar (kind calendar) or task list (kind reminders).
struct TodaySource {
    QString id;
    TodaySourceKind kind = TodaySourceKind::calendar;
    QString title;
    QString accountTitle;
    friend bool operator==(const TodaySource &, const TodaySource &) = default;
};

// One occurrence of an event. `id` is "<calendar>|<item>|<occurrence seconds>".
struct TodayEvent {
    QString id;
    QString calendarID;
    QString title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    friend bool operator==(const TodayEvent &, const TodayEvent &) = default;
};

// One to-do. `id` is "<list>|<item>".
struct TodayReminder {
    QString id;
    QString listID;
    QString title;
    std::optional<QDateTime> dueDate;
    bool dueHasTime = false;
    bool isCompleted = false;
    friend bool operator==(const TodayReminder &, const TodayReminder &) = default;
};

// How current a kind's items are.
struct TodayFreshness {
    enum class State { current, stale, neverLoaded };
    State state = State::neverLoaded;
    QDateTime updatedAt; // invalid for neverLoaded

    [[nodiscard]] static TodayFreshness current(const QDateTime &at) { return {State::current, at}; }
    [[nodiscard]] static TodayFreshness stale(const QDateTime &at) { return {State::stale, at}; }
    [[nodiscard]] static TodayFreshness neverLoaded() { return {}; }
    [[nodiscard]] bool hasLoaded() const { return state != State::neverLoaded; }
    friend bool operator==(const TodayFreshness &, const TodayFreshness &) = default;
};

// One kind's state as the controller keeps it.
struct TodayConnection {
    TodaySourceKind kind = TodaySourceKind::calendar;
    bool connected = false;
    TodayAccess access = TodayAccess::notDetermined;
    QList<TodaySource> sources;
    QSet<QString> selectedIDs;
    bool isBusy = false;
    std::optional<QString> errorMessage;
    TodayFreshness freshness;

    // Selections of sources that no longer exist are not counted, and nothing counts without
    // full access.
    [[nodiscard]] int selectedSourceCount() const;
    friend bool operator==(const TodayConnection &, const TodayConnection &) = default;
};

enum class TodayProviderError { noReadAccess, requestFailed, readFailed, timedOut };

[[nodiscard]] QString message(TodayProviderError error);

// Why a Today operation ended without a result: one of the errors above, or a cancellation
// (no error), which callers never show.
struct TodayFailure {
    std::optional<TodayProviderError> error;

    [[nodiscard]] static TodayFailure cancelled() { return {}; }
    [[nodiscard]] bool isCancelled() const { return !error.has_value(); }
    friend bool operator==(const TodayFailure &, const TodayFailure &) = default;
};

// A half-open span of time [start, end).
struct TodayInterval {
    QDateTime start;
    QDateTime end;
    friend bool operator==(const TodayInterval &, const TodayInterval &) = default;
};

// The parts of a due date as the store holds them. A date-only due date has no hour, minute or
// second; a floating one has no time zone.
struct TodayDueComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<QTimeZone> timeZone;

    [[nodiscard]] bool hasTime() const { return hour || minute || second; }
};

// The Gregorian calendar day containing `date` in `zone`: 23 or 25 hours long on a day the
// clocks change.
[[nodiscard]] TodayInterval dayInterval(const QDateTime &date, const QTimeZone &zone);

// The instant a to-do falls due: its own time zone when it has one, else `fallbackZone`; a
// date-only due date is due at the start of its day. None without a year, month and day.
[[nodiscard]] std::optional<QDateTime> reminderDueDate(
    const std::optional<TodayDueComponents> &components, const QTimeZone &fallbackZone);

// Seconds since 2001-01-01 00:00:00 UTC in the shortest text that reads back as the same
// double, always with a fractional part ("12.0", "12.5", "1000000000.0").
[[nodiscard]] QString todayOccurrenceText(double secondsSinceReferenceDate);
[[nodiscard]] double secondsSinceReferenceDate(const QDateTime &instant);
[[nodiscard]] QString todayEventID(const QString &calendarID, const QString &itemID, const QDateTime &occurrence);
[[nodiscard]] QString todayReminderID(const QString &listID, const QString &itemID);

// Titles as shown: an empty title becomes "Untitled event" / "Untitled reminder"; a title of
// spaces stays as it is.
[[nodiscard]] QString todayEventTitle(const QString &title);
[[nodiscard]] QString todayReminderTitle(const QString &title);
// The account shown for a calendar that belongs to none.
[[nodiscard]] QString todayLocalAccountTitle();

// Plain identifier order: Unicode scalar values after canonical composition (NFC), not the
// locale's collation.
[[nodiscard]] bool todayIDLess(const QString &a, const QString &b);

// The day's events: overlapping `interval` (a zero-length event at its start stays), first of
// each identifier, all-day first, then by start, then by identifier.
[[nodiscard]] QList<TodayEvent> filterTodayEvents(const QList<TodayEvent> &events, const TodayInterval &interval);
// Open reminders due before the interval's end (overdue ones stay), first of each identifier,
// by due date, date-only first at the same instant, then by identifier.
[[nodiscard]] QList<TodayReminder> filterTodayReminders(
    const QList<TodayReminder> &reminders, const TodayInterval &interval);

} // namespace plenk
