/*
 * Fetches events and reminders from Evolution Data Server and converts their iCalendar components
 * to Today's types. A fetch takes a token, waits for the source registry, queries each chosen
 * source through a cached client, resolves the time zones the components name, converts, and
 * answers once after the last source. Each step looks the token up again, so a cancelled fetch
 * stops at its next callback without answering. The conversion functions do not depend on the
 * connection, and the two functions at the end run them on plain VCALENDAR text. GIO callbacks are
 * counted and guarded by a shared alive flag, which lets the backend be destroyed while calls are
 * still open.
 */
#include "today/TodayCalendarBackend.h"
#include "today/TodayCalendarModule.h"
#include "today/TodayEdsConversion.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <libecal/libecal.h>

#include <map>
#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace plenk {

namespace {

// Drops one reference, so a Ref must be given a reference it owns; a borrowed pointer needs
// g_object_ref first.
struct Unref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T> using Ref = std::unique_ptr<T, Unref>;

QString fromUtf8(const char *text)
{
    // A null C string, such as a missing summary, becomes a null QString instead of being read.
    return text ? QString::fromUtf8(text) : QString();
}

QDateTime fromUnix(time_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), QTimeZone::utc());
}

// The store's zone for a Qt zone, looked up by its IANA name; the system's when unknown.
ICalTimezone *icalZone(const QTimeZone &zone)
{
    if (zone.isValid()) {
        // UTC has its own zone object in libical, so it is taken directly and not searched for
        // among the named zones.
        if (zone.id() == "UTC")
            return i_cal_timezone_get_utc_timezone();
        if (ICalTimezone *builtin = i_cal_timezone_get_builtin_timezone(zone.id().constData()))
            return builtin;
    }
    if (ICalTimezone *system = e_cal_util_get_system_timezone())
        return system;
    return i_cal_timezone_get_utc_timezone();
}

// The zones that TZIDs name: those the store or the VCALENDAR holds, else the built-in ones.
// Times without a zone (floating, or a date) are read in `fallback`.
struct ZoneTable {
    // Used for times without a TZID and as the last resort for a TZID that nothing can resolve.
    ICalTimezone *fallback = nullptr;
    std::map<std::string, ICalTimezone *> known; // borrowed from their owner
    // Set only when the components come from a VCALENDAR text; for store queries it stays null and
    // `known` is filled instead.
    ECalClientTzlookupICalCompData *lookup = nullptr;

    // The nearest definition wins: the calendar's own zone under a TZID is preferred to a built-in
    // one of the same name, as its rules may differ. The result is borrowed and must not be
    // unreferenced.
    ICalTimezone *resolve(const std::string &tzid) const
    {
        if (tzid.empty())
            return fallback;
        if (const auto found = known.find(tzid); found != known.end() && found->second)
            return found->second;
        if (lookup) {
            if (ICalTimezone *inside = e_cal_client_tzlookup_icalcomp_cb(tzid.c_str(), lookup, nullptr, nullptr))
                return inside;
        }
        // The first lookup expects libical's own form of TZID, the second a plain location name
        // such as Europe/Paris.
        if (ICalTimezone *builtin = i_cal_timezone_get_builtin_timezone_from_tzid(tzid.c_str()))
            return builtin;
        if (ICalTimezone *builtin = i_cal_timezone_get_builtin_timezone(tzid.c_str()))
            return builtin;
        return fallback;
    }
};

// A date or date-time property with the TZID it names.
struct TimeValue {
    // Null when the property is absent or holds libical's null time; the bool conversion tests
    // this and must come before the other methods.
    Ref<ICalTime> time;
    std::string tzid;

    explicit operator bool() const { return bool(time); }
    [[nodiscard]] bool isDate() const { return i_cal_time_is_date(time.get()); }
    // A time marked as UTC ignores any TZID. Otherwise the TZID decides, and an empty one leads to
    // the fallback zone.
    [[nodiscard]] ICalTimezone *zone(const ZoneTable &zones) const
    {
        return i_cal_time_is_utc(time.get()) ? i_cal_timezone_get_utc_timezone() : zones.resolve(tzid);
    }
    [[nodiscard]] time_t unix(const ZoneTable &zones) const
    {
        return i_cal_time_as_timet_with_zone(time.get(), zone(zones));
    }
};

// Covers the four kinds in the switch; any other kind gives an empty value, so a new one needs its
// own case here.
TimeValue readTime(ICalComponent *component, ICalPropertyKind kind)
{
    Ref<ICalProperty> property(i_cal_component_get_first_property(component, kind));
    if (!property)
        return {};
    TimeValue value;
    switch (kind) {
    case I_CAL_DTSTART_PROPERTY:
        value.time.reset(i_cal_property_get_dtstart(property.get()));
        break;
    case I_CAL_DTEND_PROPERTY:
        value.time.reset(i_cal_property_get_dtend(property.get()));
        break;
    case I_CAL_DUE_PROPERTY:
        value.time.reset(i_cal_property_get_due(property.get()));
        break;
    case I_CAL_RECURRENCEID_PROPERTY:
        value.time.reset(i_cal_property_get_recurrenceid(property.get()));
        break;
    default:
        return {};
    }
    // libical can return an object that stands for no time. Dropping it lets callers test for a
    // missing time in one way.
    if (value.time && i_cal_time_is_null_time(value.time.get()))
        value.time.reset();
    if (Ref<ICalParameter> tzid {i_cal_property_get_first_parameter(property.get(), I_CAL_TZID_PARAMETER)}) {
        if (const char *text = i_cal_parameter_get_tzid(tzid.get()))
            value.tzid = text;
    }
    return value;
}

// Gathers into a set, so a zone named by a hundred events is asked of the store once.
void collectTzids(ICalComponent *component, std::set<std::string> &into)
{
    for (const auto kind :
        {I_CAL_DTSTART_PROPERTY, I_CAL_DTEND_PROPERTY, I_CAL_DUE_PROPERTY, I_CAL_RECURRENCEID_PROPERTY}) {
        if (const TimeValue value = readTime(component, kind); value && !value.tzid.empty())
            into.insert(value.tzid);
    }
}

bool isCancelled(ICalComponent *component)
{
    return i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED;
}

// The end of an event that starts at `start`: DTEND, else DTSTART plus DURATION, else a day
// after a date start, else the start itself.
time_t eventEnd(ICalComponent *component, const TimeValue &start, const ZoneTable &zones)
{
    // DTEND is resolved with its own TZID, so an event may start in one zone and end in another.
    if (const TimeValue end = readTime(component, I_CAL_DTEND_PROPERTY))
        return end.unix(zones);
    const time_t begin = start.unix(zones);
    if (Ref<ICalProperty> property {i_cal_component_get_first_property(component, I_CAL_DURATION_PROPERTY)}) {
        Ref<ICalDuration> duration(i_cal_property_get_duration(property.get()));
        // The duration counts in seconds: an event at 10:00 with PT30M ends 1800 seconds later, at
        // 10:30.
        if (duration)
            return begin + i_cal_duration_as_int(duration.get());
    }
    if (start.isDate()) {
        // The clone is needed because adjusting changes the time in place. Moving the date by one
        // day, and not by 86400 seconds, gives the next local midnight even on a day of 23 or 25
        // hours.
        Ref<ICalTime> next(i_cal_time_clone(start.time.get()));
        i_cal_time_adjust(next.get(), 1, 0, 0, 0);
        return i_cal_time_as_timet_with_zone(next.get(), start.zone(zones));
    }
    return begin;
}

// Collects the events of one calendar. The list is borrowed and must outlive the sink.
struct EventSink {
    QString calendarID;
    QList<TodayEvent> *events;

    // `occurrence` goes only into the ID, apart from `start`, so that an occurrence keeps its
    // identity when it is moved.
    void add(ICalComponent *component, time_t start, time_t end, bool allDay, time_t occurrence) const
    {
        const QString uid = fromUtf8(i_cal_component_get_uid(component));
        events->append({todayEventID(calendarID, uid, fromUnix(occurrence)), calendarID,
            todayEventTitle(fromUtf8(i_cal_component_get_summary(component))), fromUnix(start), fromUnix(end), allDay});
    }

    // A single event or a moved occurrence, dated by its own start and end.
    void addSingle(ICalComponent *component, const ZoneTable &zones) const
    {
        // A cancelled override adds nothing here, yet convertEvents still lists its slot as
        // overridden, so that occurrence disappears altogether.
        if (isCancelled(component))
            return;
        const TimeValue start = readTime(component, I_CAL_DTSTART_PROPERTY);
        if (!start)
            return;
        // A moved occurrence is identified by the slot it came from: one shifted from 09:00 to
        // 11:00 starts at 11:00 but has the ID of 09:00. An event without RECURRENCE-ID uses its
        // own start.
        const TimeValue recurrence = readTime(component, I_CAL_RECURRENCEID_PROPERTY);
        const time_t begin = start.unix(zones);
        add(component, begin, eventEnd(component, start, zones), start.isDate(),
            recurrence ? recurrence.unix(zones) : begin);
    }
};

// What addInstance needs, passed through the C callback's data pointer. It borrows everything,
// which holds because the expansion is synchronous.
struct Expansion {
    const EventSink *sink;
    const ZoneTable *zones;
    ICalTimezone *seriesZone;
    bool allDay;
    const std::set<time_t> *overridden;
};

gboolean addInstance(
    ICalComponent *component, ICalTime *instanceStart, ICalTime *instanceEnd, gpointer data, GCancellable *, GError **)
{
    const auto *expansion = static_cast<const Expansion *>(data);
    // Generated times are converted in the series' zone unless they are UTC. They must come out as
    // the same instants as the RECURRENCE-ID values, or the lookup below would miss its overrides.
    const auto unixOf = [&](ICalTime *time) {
        return i_cal_time_as_timet_with_zone(
            time, i_cal_time_is_utc(time) ? i_cal_timezone_get_utc_timezone() : expansion->seriesZone);
    };
    const time_t start = unixOf(instanceStart);
    // An occurrence with an override of its own is given by the override (moved, renamed or
    // cancelled), not by the series.
    if (expansion->overridden->contains(start))
        return TRUE;
    // The start doubles as the occurrence, so the ID matches that of an override for the same
    // slot.
    expansion->sink->add(component, start, unixOf(instanceEnd), expansion->allDay, start);
    // TRUE asks for the next instance; FALSE would end the expansion early.
    return TRUE;
}

ICalTimezone *resolveForRecurrence(const gchar *tzid, gpointer data, GCancellable *, GError **)
{
    // Hands back a borrowed zone. A null TZID is turned into an empty one, which resolves to the
    // fallback.
    return static_cast<const ZoneTable *>(data)->resolve(tzid ? tzid : "");
}

// Every occurrence touching the interval: a master per UID (the first), expanded here because
// the store's own instance generation ignores RECURRENCE-ID overrides, and each override on
// its own. `components` stay owned by the caller.
QList<TodayEvent> convertEvents(const QString &calendarID, const std::vector<ICalComponent *> &components,
    const TodayInterval &interval, const ZoneTable &zones)
{
    QList<TodayEvent> events;
    const EventSink sink {calendarID, &events};
    std::map<std::string, ICalComponent *> masters;
    std::map<std::string, std::vector<ICalComponent *>> overrides;
    // Keeps UIDs in the order they first appear, since the maps would sort them and change the
    // order of the result.
    std::vector<std::string> order;
    for (ICalComponent *component : components) {
        const char *uid = i_cal_component_get_uid(component);
        // Components without a UID share the empty key, so only the first such master among them
        // is kept.
        const std::string key = uid ? uid : "";
        if (readTime(component, I_CAL_RECURRENCEID_PROPERTY)) {
            overrides[key].push_back(component);
        } else if (!masters.contains(key)) {
            masters.emplace(key, component);
        } else {
            // A second master with the same UID is skipped, so a series returned twice is not
            // expanded twice.
            continue;
        }
        if (std::ranges::find(order, key) == order.end())
            order.push_back(key);
    }

    // The interval's ends are given as UTC instants, which makes the expansion range independent
    // of the zone of each series.
    Ref<ICalTime> rangeStart(i_cal_time_new_from_timet_with_zone(
        time_t(interval.start.toSecsSinceEpoch()), FALSE, i_cal_timezone_get_utc_timezone()));
    Ref<ICalTime> rangeEnd(i_cal_time_new_from_timet_with_zone(
        time_t(interval.end.toSecsSinceEpoch()), FALSE, i_cal_timezone_get_utc_timezone()));
    for (const std::string &uid : order) {
        const auto master = masters.find(uid);
        const auto &ownOverrides = overrides[uid];
        // Overrides are added whatever their date, because they may have moved far from their
        // slot. The worker passes the list on to filterTodayEvents together with the interval.
        for (ICalComponent *moved : ownOverrides)
            sink.addSingle(moved, zones);
        // A UID may come with overrides alone; these have been added and there is no series to
        // expand.
        if (master == masters.end())
            continue;
        ICalComponent *series = master->second;
        if (!e_cal_util_component_has_recurrences(series)) {
            sink.addSingle(series, zones);
            continue;
        }
        // Cancelling the master removes its generated occurrences, but the overrides have been
        // added by now and stay.
        if (isCancelled(series))
            continue;
        const TimeValue start = readTime(series, I_CAL_DTSTART_PROPERTY);
        if (!start)
            continue;
        // Holds the original slots as Unix times, so a RECURRENCE-ID in UTC matches a series
        // written in local time. With 09:00 overridden in a daily series, only that day's
        // generated instance is left out.
        std::set<time_t> overridden;
        for (ICalComponent *moved : ownOverrides)
            overridden.insert(readTime(moved, I_CAL_RECURRENCEID_PROPERTY).unix(zones));
        // `allDay` and the zone are taken from the master's DTSTART and apply to each generated
        // instance.
        const Expansion expansion {&sink, &zones, start.zone(zones), start.isDate(), &overridden};
        e_cal_recur_generate_instances_sync(series, rangeStart.get(), rangeEnd.get(), addInstance,
            const_cast<Expansion *>(&expansion), resolveForRecurrence, const_cast<ZoneTable *>(&zones), zones.fallback,
            nullptr, nullptr);
    }
    return events;
}

std::optional<TodayReminder> convertReminder(
    const QString &listID, ICalComponent *component, const ZoneTable &zones, const QTimeZone &fallbackZone)
{
    // Either sign is enough, because a task may have a COMPLETED time without the matching status.
    // The caller skips a reminder that comes back empty.
    const bool completed = i_cal_component_get_status(component) == I_CAL_STATUS_COMPLETED
        || Ref<ICalProperty>(i_cal_component_get_first_property(component, I_CAL_COMPLETED_PROPERTY)) != nullptr;
    if (completed)
        return std::nullopt;
    TodayReminder reminder;
    reminder.listID = listID;
    reminder.id = todayReminderID(listID, fromUtf8(i_cal_component_get_uid(component)));
    reminder.title = todayReminderTitle(fromUtf8(i_cal_component_get_summary(component)));
    if (const TimeValue due = readTime(component, I_CAL_DUE_PROPERTY)) {
        ICalTime *time = due.time.get();
        reminder.dueHasTime = !due.isDate();
        // A date or a floating time names no instant, so its parts are read in the fallback zone.
        // A due of 09:00 without TZID means 09:00 there, while one marked UTC or with a TZID goes
        // through the zone table.
        if (due.isDate() || (due.tzid.empty() && !i_cal_time_is_utc(time))) {
            TodayDueComponents parts {
                i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time), {}, {}, {}, {}};
            // For a plain date the time fields stay unset, which is not the same as midnight;
            // dueHasTime tells the two apart.
            if (!due.isDate()) {
                parts.hour = i_cal_time_get_hour(time);
                parts.minute = i_cal_time_get_minute(time);
                parts.second = i_cal_time_get_second(time);
            }
            reminder.dueDate = reminderDueDate(parts, fallbackZone);
        } else {
            reminder.dueDate = fromUnix(due.unix(zones));
        }
    }
    return reminder;
}

// Parses a VCALENDAR and hands its components of `kind` to `convert`, with the zones it holds.
template<typename Convert>
auto withCalendarText(const QByteArray &vcalendar, ICalComponentKind kind, const QTimeZone &zone, Convert convert)
{
    // Text that does not parse gives null. `convert` then still runs, with no components, and the
    // result is empty instead of an error.
    Ref<ICalComponent> calendar(i_cal_component_new_from_string(vcalendar.constData()));
    ZoneTable zones;
    zones.fallback = icalZone(zone);
    // `owned` keeps the clones alive while `components` lends out plain pointers, so both must
    // last until `convert` returns.
    std::vector<Ref<ICalComponent>> owned;
    std::vector<ICalComponent *> components;
    if (calendar) {
        zones.lookup = e_cal_client_tzlookup_icalcomp_data_new(calendar.get());
        for (Ref<ICalComponent> child {i_cal_component_get_first_component(calendar.get(), kind)}; child;
             child.reset(i_cal_component_get_next_component(calendar.get(), kind))) {
            owned.push_back(Ref<ICalComponent>(i_cal_component_clone(child.get())));
            components.push_back(owned.back().get());
        }
    }
    auto result = convert(components, zones);
    // Freed only after `convert`, which resolves zones through it. The result must therefore hold
    // no ICalTimezone pointers.
    if (zones.lookup)
        e_cal_client_tzlookup_icalcomp_data_free(zones.lookup);
    return result;
}

// Owns one pending GIO call's continuation until its callback runs.
struct AsyncCall {
    std::function<void(GObject *, GAsyncResult *)> done;
    // Shared and not a plain pointer, because a slow call can finish after the backend that
    // counted it is gone.
    std::shared_ptr<int> outstanding;
};

void finishAsync(GObject *source, GAsyncResult *result, gpointer data)
{
    // Takes back the object that asyncCall allocated, so it is freed on each path. The count drops
    // even if `done` is skipped for a dead backend, which is what the destructor waits for.
    std::unique_ptr<AsyncCall> call(static_cast<AsyncCall *>(data));
    --*call->outstanding;
    call->done(source, result);
}

QByteArray isoUtc(const QDateTime &instant)
{
    // Converts before formatting, as the trailing Z is literal text: midnight at UTC+2 becomes
    // 220000Z of the previous day.
    return instant.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1();
}

// The store's sources of one kind, in the registry's order.
std::vector<Ref<ESource>> enabledSources(ESourceRegistry *registry, TodaySourceKind kind)
{
    GList *list = e_source_registry_list_enabled(
        registry, kind == TodaySourceKind::calendar ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST);
    std::vector<Ref<ESource>> sources;
    for (GList *item = list; item; item = item->next)
        sources.emplace_back(static_cast<ESource *>(item->data)); // takes the list's reference
    // Frees the list cells only; the references to the sources now belong to the vector.
    g_list_free(list);
    return sources;
}

// Reads Evolution Data Server's calendars and task lists. Everything runs on the worker's
// thread and its GLib context: the registry, the client connections and the queries are all
// asynchronous, so the worker's time-outs and cancels are heard while the store is slow.
class NativeTodayCalendarBackend final : public TodayCalendarBackend {
public:
    NativeTodayCalendarBackend()
        : m_lifetime(g_cancellable_new())
    {
    }

    // The alive flag goes down before anything is cancelled, so callbacks that run during the wait
    // below no longer touch this object.
    ~NativeTodayCalendarBackend() override
    {
        *m_alive = false;
        // The lifetime cancellable covers the creation of the registry; connections and queries
        // belong to their fetch and are cancelled one by one.
        g_cancellable_cancel(m_lifetime.get());
        for (const auto &fetch : m_fetches)
            g_cancellable_cancel(fetch.second.get());
        // Cancelled calls still answer, on this thread's context: let them, so that none is
        // left holding memory, but never wait long for a store that does not answer.
        GMainContext *context = g_main_context_ref_thread_default();
        // Two seconds at most. A call still open then keeps its own counter and alive flag, so it
        // can end later without the backend.
        const QDeadlineTimer deadline(2000);
        while (*m_outstanding > 0 && !deadline.hasExpired()) {
            // Does not block when nothing is ready, and pauses for a millisecond instead, so the
            // deadline is looked at again even if the store stays silent.
            if (!g_main_context_iteration(context, FALSE))
                g_usleep(1000);
        }
        g_main_context_unref(context);
    }

    Token listSources(TodaySourceKind kind, Completion<TodaySource> done) override
    {
        // Taken before the registry is there, so the fetch can be cancelled while it is still
        // waiting.
        const Token token = startFetch();
        withRegistry([this, token, kind, done = std::move(done)](ESourceRegistry *registry) {
            // False means the fetch was cancelled in the meantime, and then `done` must not be
            // called.
            if (!endFetch(token))
                return;
            if (!registry) {
                done(std::nullopt);
                return;
            }
            QList<TodaySource> sources;
            for (const auto &source : enabledSources(registry, kind)) {
                // The local title stays when a source has no parent, an empty parent UID, or a
                // parent that the registry cannot find.
                QString account = todayLocalAccountTitle();
                if (const char *parentUid = e_source_get_parent(source.get()); parentUid && *parentUid) {
                    if (Ref<ESource> parent {e_source_registry_ref_source(registry, parentUid)})
                        account = fromUtf8(e_source_get_display_name(parent.get()));
                }
                sources.append({fromUtf8(e_source_get_uid(source.get())), kind,
                    fromUtf8(e_source_get_display_name(source.get())), account});
            }
            done(std::move(sources));
        });
        return token;
    }

    Token fetchEvents(
        const QSet<QString> &selected, const TodayInterval &interval, Completion<TodayEvent> done) override
    {
        // Masters of every series as well, whatever their first date: a series may have an
        // occurrence today, or an override moved into today.
        const std::string sexp = "(or (occur-in-time-range? (make-time \"" + isoUtc(interval.start).toStdString()
            + "\") (make-time \"" + isoUtc(interval.end).toStdString() + "\")) (has-recurrences?))";
        // Events are read for the system's zone, which serves as the fallback for floating and
        // all-day times.
        ICalTimezone *zone = icalZone(QTimeZone::systemTimeZone());
        return fetchAll<TodayEvent>(TodaySourceKind::calendar, selected, sexp, zone, std::move(done),
            [interval](const QString &calendarID, const std::vector<ICalComponent *> &components,
                const ZoneTable &zones) { return convertEvents(calendarID, components, interval, zones); });
    }

    Token fetchReminders(const QSet<QString> &selected, const TodayInterval &, const QTimeZone &fallbackZone,
        Completion<TodayReminder> done) override
    {
        // The interval is not used here: the store returns open tasks with a due date, and the
        // worker narrows them with filterTodayReminders.
        return fetchAll<TodayReminder>(TodaySourceKind::reminders, selected, "(and (has-due?) (not (is-completed?)))",
            icalZone(fallbackZone), std::move(done),
            [fallbackZone](
                const QString &listID, const std::vector<ICalComponent *> &components, const ZoneTable &zones) {
                QList<TodayReminder> reminders;
                for (ICalComponent *component : components) {
                    // Checked again on conversion, since convertReminder also treats a COMPLETED
                    // property as done.
                    if (auto reminder = convertReminder(listID, component, zones, fallbackZone))
                        reminders.append(std::move(*reminder));
                }
                return reminders;
            });
    }

    void cancelFetch(Token token) override
    {
        if (const auto fetch = m_fetches.find(token); fetch != m_fetches.end()) {
            // Cancelled before the erase drops the map's reference. With the token gone, later
            // steps find no cancellable and stop, so a cancelled fetch never answers.
            g_cancellable_cancel(fetch->second.get());
            m_fetches.erase(fetch);
        }
    }

    void requestFullAccess(TodaySourceKind, AccessCompletion done) override
    {
        // Nothing to ask: the store serves whoever can reach it on the session bus.
        QTimer::singleShot(0, [alive = m_alive, done = std::move(done)] {
            // The timer may fire after the backend has been destroyed, so the shared flag decides
            // and not the object.
            if (*alive)
                done(true);
        });
    }

private:
    Token startFetch()
    {
        // Counting starts at 1, which leaves 0 free for the worker's meaning of "no fetch was
        // started".
        const Token token = m_nextToken++;
        m_fetches.emplace(token, Ref<GCancellable>(g_cancellable_new()));
        return token;
    }

    // Whether the fetch is still wanted; ends it.
    bool endFetch(Token token) { return m_fetches.erase(token) > 0; }

    // Null means the fetch has ended or was cancelled; callbacks use this to find out whether to
    // go on. The pointer is borrowed from m_fetches.
    GCancellable *cancellableOf(Token token) const
    {
        const auto fetch = m_fetches.find(token);
        return fetch == m_fetches.end() ? nullptr : fetch->second.get();
    }

    // Each result must be passed, together with finishAsync, to exactly one GIO call. Otherwise
    // the count never returns to zero and the object is not freed.
    gpointer asyncCall(std::function<void(GObject *, GAsyncResult *)> done)
    {
        ++*m_outstanding;
        return new AsyncCall {[alive = m_alive, done = std::move(done)](GObject *source, GAsyncResult *result) {
                                  if (*alive)
                                      done(source, result);
                              },
            m_outstanding};
    }

    // Runs `use` with the registry once it is there (nullptr when it cannot be made), later,
    // never from inside this call.
    void withRegistry(std::function<void(ESourceRegistry *)> use)
    {
        // Deferred by a zero timer even though the registry is ready, so callers get their token
        // back before any answer.
        if (m_registry) {
            QTimer::singleShot(0, [alive = m_alive, this, use = std::move(use)] {
                if (*alive)
                    use(m_registry.get());
            });
            return;
        }
        // Only the first waiter starts the creation; those that come while it runs join the list
        // and are served by the same callback.
        m_registryWaiters.push_back(std::move(use));
        if (m_registryWaiters.size() > 1)
            return;
        e_source_registry_new(m_lifetime.get(), finishAsync, asyncCall([this](GObject *, GAsyncResult *result) {
            // On failure m_registry stays null, the waiters get null, and the next read tries
            // again.
            m_registry.reset(e_source_registry_new_finish(result, nullptr));
            // Emptied before the waiters run, so one that asks for the registry again starts a
            // fresh list instead of changing the one being walked.
            auto waiters = std::exchange(m_registryWaiters, {});
            for (auto &waiter : waiters)
                waiter(m_registry.get());
        }));
    }

    // Runs `answer` with the components that match `sexp` in one source and the zones they
    // name, or with ok false when the store failed.
    using Answer = std::function<void(bool ok, const std::vector<ICalComponent *> &, const ZoneTable &)>;

    void query(
        ESource *source, TodaySourceKind kind, const std::string &sexp, ICalTimezone *zone, Token token, Answer answer)
    {
        // A cancelled fetch returns without calling `answer`; nobody is waiting for the count to
        // reach zero any more.
        GCancellable *cancellable = cancellableOf(token);
        if (!cancellable)
            return;
        const auto type
            = kind == TodaySourceKind::calendar ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS : E_CAL_CLIENT_SOURCE_TYPE_TASKS;
        // The type is part of the key because a client is opened for either events or tasks, even
        // under one source UID.
        const std::string key = std::to_string(int(type)) + ':' + e_source_get_uid(source);
        auto withClient = [this, sexp, zone, token, answer](ECalClient *client) {
            // Looked up again because connecting takes time and the fetch may have been cancelled
            // meanwhile.
            GCancellable *current = cancellableOf(token);
            if (!current)
                return;
            if (!client) {
                answer(false, {}, {});
                return;
            }
            e_cal_client_set_default_timezone(client, zone);
            // A reference of its own for the call, since a second connection to the same source
            // can replace the cached client while this query runs.
            Ref<ECalClient> held(E_CAL_CLIENT(g_object_ref(client)));
            e_cal_client_get_object_list_as_comps(client, sexp.c_str(), current, finishAsync,
                asyncCall([this, held = std::shared_ptr<ECalClient>(held.release(), Unref()), zone, token, answer](
                              GObject *, GAsyncResult *result) {
                    GSList *list = nullptr;
                    if (!e_cal_client_get_object_list_as_comps_finish(held.get(), result, &list, nullptr)) {
                        answer(false, {}, {});
                        return;
                    }
                    // Each Ref takes over the reference that came with the list, so afterwards
                    // only the cells are freed. The vector is shared because the components must
                    // survive the zone lookups that follow.
                    auto components = std::make_shared<std::vector<Ref<ECalComponent>>>();
                    for (GSList *item = list; item; item = item->next)
                        components->emplace_back(static_cast<ECalComponent *>(item->data));
                    g_slist_free(list);
                    resolveZones(held, components, zone, token, answer);
                }));
        };
        if (const auto cached = m_clients.find(key); cached != m_clients.end()) {
            withClient(cached->second.get());
            return;
        }
        // (guint32)-1 waits the store's own default for the source to come online; 0 would
        // wait without end.
        e_cal_client_connect(source, type, guint32(-1), cancellable, finishAsync,
            asyncCall([this, key, withClient](GObject *, GAsyncResult *result) {
                EClient *client = e_cal_client_connect_finish(result, nullptr);
                // The cache takes the reference returned by the connect. Failures are not cached,
                // so the next read connects again.
                if (client)
                    m_clients[key].reset(E_CAL_CLIENT(client));
                withClient(client ? E_CAL_CLIENT(client) : nullptr);
            }));
    }

    // Asks the store for each zone the components name, one after another, then answers.
    void resolveZones(std::shared_ptr<ECalClient> client, std::shared_ptr<std::vector<Ref<ECalComponent>>> components,
        ICalTimezone *zone, Token token, Answer answer)
    {
        // Looking the zones up in advance lets the conversion run synchronously, with no store
        // call in the middle of it.
        std::set<std::string> tzids;
        for (const auto &component : *components)
            collectTzids(e_cal_component_get_icalcomponent(component.get()), tzids);
        auto zones = std::make_shared<ZoneTable>();
        zones->fallback = zone;
        auto pending = std::make_shared<std::vector<std::string>>(tzids.begin(), tzids.end());
        // Captures the components and the zone table by shared pointer, so the borrowed pointers
        // passed to `answer` stay valid during the call.
        auto finish = [components, zones, answer] {
            std::vector<ICalComponent *> plain;
            for (const auto &component : *components)
                plain.push_back(e_cal_component_get_icalcomponent(component.get()));
            answer(true, plain, *zones);
        };
        // The function refers to itself only weakly, since a strong reference would form a cycle
        // and never be freed. The pending call holds the strong one, which keeps the chain alive
        // from one lookup to the next.
        auto next = std::make_shared<std::function<void()>>();
        *next = [this, client, zones, pending, token, finish, weakNext = std::weak_ptr(next)] {
            GCancellable *current = cancellableOf(token);
            if (!current)
                return;
            if (pending->empty()) {
                finish();
                return;
            }
            const std::string tzid = pending->back();
            // Removed before the call, so a zone that cannot be found is not asked for again and
            // the chain always ends.
            pending->pop_back();
            e_cal_client_get_timezone(client.get(), tzid.c_str(), current, finishAsync,
                asyncCall([client, zones, tzid, next = weakNext.lock()](GObject *, GAsyncResult *result) {
                    ICalTimezone *found = nullptr;
                    // A failed lookup does not fail the fetch: the TZID stays out of `known`, and
                    // resolve goes on to the built-in zones and then the fallback.
                    if (e_cal_client_get_timezone_finish(client.get(), result, &found, nullptr))
                        zones->known[tzid] = found; // owned by the client's cache
                    (*next)();
                }));
        };
        (*next)();
    }

    // Shared by events and reminders, which differ in the query text, the zone and `convert`.
    // `done` gets the items of all chosen sources together or, if one of them fails, nothing.
    template<typename T, typename Convert>
    Token fetchAll(TodaySourceKind kind, const QSet<QString> &selected, const std::string &sexp, ICalTimezone *zone,
        Completion<T> done, Convert convert)
    {
        const Token token = startFetch();
        withRegistry(
            [this, token, kind, selected, sexp, zone, done = std::move(done), convert](ESourceRegistry *registry) {
                if (!cancellableOf(token))
                    return;
                if (!registry) {
                    endFetch(token);
                    done(std::nullopt);
                    return;
                }
                std::vector<Ref<ESource>> chosen;
                // Starts from the enabled sources, so a selected UID that has since been removed
                // or disabled is left out without an error.
                for (auto &source : enabledSources(registry, kind)) {
                    if (selected.contains(fromUtf8(e_source_get_uid(source.get()))))
                        chosen.push_back(std::move(source));
                }
                // Without this, no query would ever bring the count to zero and the fetch would
                // stay open until its time-out.
                if (chosen.empty()) {
                    endFetch(token);
                    done(QList<T> {});
                    return;
                }
                struct Gathered {
                    size_t remaining = 0;
                    bool failed = false;
                    QList<T> items;
                };
                auto gathered = std::make_shared<Gathered>();
                // Set to the full number before the first query, so no answer can bring it to zero
                // while others have still to start.
                gathered->remaining = chosen.size();
                for (const auto &source : chosen) {
                    const QString id = fromUtf8(e_source_get_uid(source.get()));
                    query(source.get(), kind, sexp, zone, token,
                        [this, token, id, gathered, done, convert](
                            bool ok, const std::vector<ICalComponent *> &found, const ZoneTable &zones) {
                            if (ok)
                                gathered->items += convert(id, found, zones);
                            else
                                gathered->failed = true;
                            // The count comes first, so endFetch runs only for the last source.
                            // With three sources it goes 3, 2, 1, 0, and the fetch is answered at
                            // 0 if it was not cancelled.
                            if (--gathered->remaining > 0 || !endFetch(token))
                                return;
                            // One failed source fails the whole read, so a partial list is never
                            // passed off as complete.
                            if (gathered->failed)
                                done(std::nullopt);
                            else
                                done(std::move(gathered->items));
                        });
                }
            });
        return token;
    }

    Ref<GCancellable> m_lifetime;
    // Shared with the callbacks, which may run after the backend is gone and must not follow
    // `this` to find out.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<int> m_outstanding = std::make_shared<int>(0);
    Ref<ESourceRegistry> m_registry;
    std::vector<std::function<void(ESourceRegistry *)>> m_registryWaiters;
    // Connections are kept for the life of the backend, so later reads of a source skip the
    // connect.
    std::map<std::string, Ref<ECalClient>> m_clients;
    // The fetches still wanted; an entry's presence is what later steps go by, and erasing it
    // silences them.
    std::map<Token, Ref<GCancellable>> m_fetches;
    Token m_nextToken = 1;
};

} // namespace

std::unique_ptr<TodayCalendarBackend> makeEdsTodayCalendarBackend()
{
    return std::make_unique<NativeTodayCalendarBackend>();
}

// Works synchronously and without the store. Single events and overrides are returned even when
// they lie outside the interval, which only limits the expansion of series.
QList<TodayEvent> todayEventsFromICalendar(
    const QString &calendarID, const QByteArray &vcalendar, const TodayInterval &interval, const QTimeZone &defaultZone)
{
    return withCalendarText(vcalendar, I_CAL_VEVENT_COMPONENT, defaultZone,
        [&](const std::vector<ICalComponent *> &components, const ZoneTable &zones) {
            return convertEvents(calendarID, components, interval, zones);
        });
}

QList<TodayReminder> todayRemindersFromICalendar(
    const QString &listID, const QByteArray &vcalendar, const QTimeZone &fallbackZone)
{
    // The same zone serves twice: as the table's fallback for unresolved TZIDs, and in
    // convertReminder for floating and date-only dues.
    return withCalendarText(vcalendar, I_CAL_VTODO_COMPONENT, fallbackZone,
        [&](const std::vector<ICalComponent *> &components, const ZoneTable &zones) {
            QList<TodayReminder> reminders;
            for (ICalComponent *component : components) {
                if (auto reminder = convertReminder(listID, component, zones, fallbackZone))
                    reminders.append(std::move(*reminder));
            }
            return reminders;
        });
}

} // namespace plenk
