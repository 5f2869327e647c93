/*
 * Keeps the day's events and reminders in step with the provider while the app is active and a
 * surface is visible. Opening that gate starts a refresh and a cadence that asks for another after
 * at most a minute, or sooner when the day ends. A refresh makes a request for each connected,
 * readable, idle kind, reads them one after another and publishes the results by signals. A read
 * that resumes after a wait compares its request's generation, day and selection with the
 * controller's state before it stores items, so cancelling means raising the generation first and
 * waking the read last.
 */
#include "today/TodayController.h"

#include "platform/BootTimeTimer.h"
#include "platform/UserDefaults.h"
#include "today/CalendarTodayProvider.h"
#include "today/TodayProviding.h"

#include <QCborArray>
#include <QCollator>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace plenk {

// A task's cancellation. Reads carry a provider token that ends their wait at once; a refresh
// that waits for a read cancels that read with itself.
struct TodayController::TaskState {
    bool cancelled = false;
    std::unique_ptr<TodayCancelToken> token;
    std::function<void()> onCancel;

    // Runs its effects once. The flag is set before anything is woken, so a coroutine resumed
    // inside this call already sees it. onCancel is moved out first because the resumed refresh
    // may clear that member while the callback still runs.
    void cancel()
    {
        if (cancelled)
            return;
        cancelled = true;
        if (auto then = std::exchange(onCancel, {}))
            then();
        if (token)
            token->cancel();
    }
};

namespace {

QString connectedKey(TodaySourceKind kind)
{
    return QStringLiteral("plenk.today.%1.connected.v1").arg(storedText(kind));
}

QString sourcesKey(TodaySourceKind kind)
{
    return QStringLiteral("plenk.today.%1.sources.v1").arg(storedText(kind));
}

// A missing array gives an empty selection, and a single value that is not a string discards the
// whole array. With nothing selected, performRead lists the sources but fetches no items.
QSet<QString> storedSelection(const platform::UserDefaults &defaults, TodaySourceKind kind)
{
    const std::optional<QCborArray> array = defaults.arrayValue(sourcesKey(kind));
    if (!array)
        return {};
    QSet<QString> ids;
    for (const QCborValue &value : *array) {
        if (!value.isString())
            return {};
        ids.insert(value.toString());
    }
    return ids;
}

TodayConnection defaultConnection(TodaySourceKind kind)
{
    TodayConnection connection;
    connection.kind = kind;
    return connection;
}

// Numeric, case-insensitive collation in the user's locale; the C locale would compare code
// points and ignore numbers, so it falls back to English.
const QCollator &sourceCollator()
{
    thread_local const QCollator collator = [] {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator made(locale);
        // Digits compare as numbers, so "List 2" sorts before "List 10".
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

} // namespace

// Null arguments get working defaults. Only the stored connections are loaded here; access is
// first read by refreshDisplayContext, and no read starts until a surface shows or refreshAll is
// called.
TodayController::TodayController(platform::UserDefaults &defaults, std::unique_ptr<TodayProviding> provider,
    RefreshSleep refreshSleep, Clock now, CalendarSupplier calendarSupplier, QObject *parent)
    : QObject(parent)
    , m_provider(provider ? std::move(provider) : CalendarTodayProvider::makeDefault())
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_calendarSupplier(calendarSupplier ? std::move(calendarSupplier) : CalendarSupplier([] {
        return TodayCalendar {QStringLiteral("gregorian"), QTimeZone::systemTimeZone()};
    }))
    , m_refreshSleep(refreshSleep ? std::move(refreshSleep) : RefreshSleep(&platform::sleepBootTime))
{
    m_displayDate = m_now();
    m_displayContext = makeDisplayContext(m_displayDate);
    for (const TodaySourceKind kind : allTodaySourceKinds) {
        TodayConnection connection = defaultConnection(kind);
        connection.connected = defaults.boolValue(connectedKey(kind)).value_or(false);
        if (connection.connected)
            connection.selectedIDs = storedSelection(defaults, kind);
        m_connections.insert(kind, connection);
    }
    // Store availability that changes while reading counts as a tick of the cadence.
    connect(m_provider.get(), &TodayProviding::accessChanged, this, &TodayController::onAccessChanged);
}

TodayController::~TodayController()
{
    // Coroutines woken by these cancellations see the flag and end without touching anything.
    m_destroying = true;
    // The cadence loop watches this object through a QPointer, so deleting it ends the loop at its
    // next check.
    m_cadence.reset();
    if (const auto refresh = std::exchange(m_automaticRefresh, {}))
        refresh->cancel();
    const auto reads = std::exchange(m_reads, {});
    for (const OwnedRead &read : reads)
        read.task->cancel();
}

TodayConnection TodayController::connection(TodaySourceKind kind) const
{
    return m_connections.value(kind, defaultConnection(kind));
}

// A kind still waiting its turn counts too, since refreshAllFor marks its kinds busy before the
// first read.
bool TodayController::isRefreshing() const
{
    return std::ranges::any_of(m_connections, [](const TodayConnection &c) { return c.isBusy; });
}

// Orders by account, then title. The id decides between names that collate as equal, such as
// "Home" and "home", so the order doesn't depend on how the store listed them.
bool TodayController::sourceOrder(const TodaySource &a, const TodaySource &b)
{
    const QCollator &collator = sourceCollator();
    if (const int byAccount = collator.compare(a.accountTitle, b.accountTitle); byAccount != 0)
        return byAccount < 0;
    if (const int byTitle = collator.compare(a.title, b.title); byTitle != 0)
        return byTitle < 0;
    return a.id < b.id;
}

TodayController::DisplayContext TodayController::makeDisplayContext(const QDateTime &at) const
{
    const TodayCalendar calendar = m_calendarSupplier();
    return {dayInterval(at, calendar.timeZone), calendar.identifier, QString::fromUtf8(calendar.timeZone.id())};
}

// Edits the stored connection in place and emits on each call, even when the value ends up the
// same. Callers that care test for a difference first.
void TodayController::updateConnection(TodaySourceKind kind, const std::function<void(TodayConnection &)> &change)
{
    auto it = m_connections.find(kind);
    if (it == m_connections.end())
        it = m_connections.insert(kind, defaultConnection(kind));
    change(*it);
    Q_EMIT connectionsChanged();
}

// The flag goes before the list, so a slot on eventsChanged reads the flag that belongs to the new
// events.
void TodayController::setEvents(QList<TodayEvent> events, bool truncated)
{
    if (m_eventsTruncated != truncated) {
        m_eventsTruncated = truncated;
        Q_EMIT eventsTruncatedChanged();
    }
    if (m_events != events) {
        m_events = std::move(events);
        Q_EMIT eventsChanged();
    }
}

void TodayController::setReminders(QList<TodayReminder> reminders, bool truncated)
{
    if (m_remindersTruncated != truncated) {
        m_remindersTruncated = truncated;
        Q_EMIT remindersTruncatedChanged();
    }
    if (m_reminders != reminders) {
        m_reminders = std::move(reminders);
        Q_EMIT remindersChanged();
    }
}

void TodayController::setDisplayDate(const QDateTime &date)
{
    // Compared with the zone too: the same instant in a new zone is shown differently.
    if (m_displayDate == date && m_displayDate.timeZone() == date.timeZone())
        return;
    m_displayDate = date;
    Q_EMIT displayDateChanged();
}

// Brings day, zone and access up to date and drops what no longer fits them. Returns true when the
// context changed or a kind lost its data or access; callers pass that on as the force argument of
// startAutomaticRefresh. It may cancel the very read that called it, so isStale and applyFailure
// test isLive again afterwards.
bool TodayController::refreshDisplayContext()
{
    bool changed = false;
    const QDateTime t = m_now();
    const DisplayContext context = makeDisplayContext(t);
    if (context != m_displayContext) {
        // Set first: a read woken by the cancellations below already sees the new day.
        m_displayContext = context;
        for (const TodaySourceKind kind : allTodaySourceKinds) {
            cancelRead(kind);
            resetKind(kind);
            updateConnection(kind, [](TodayConnection &c) { c.errorMessage.reset(); });
        }
        changed = true;
    }
    setDisplayDate(t);
    for (const TodaySourceKind kind : allTodaySourceKinds) {
        const TodayConnection old = connection(kind);
        if (!old.connected)
            continue;
        const TodayAccess access = m_provider->readAuthorization(kind);
        updateConnection(kind, [access](TodayConnection &c) { c.access = access; });
        // With full access the items stay unless their snapshot belongs to another day or
        // selection: items read for {A} are dropped once {A, B} is selected.
        if (access == TodayAccess::fullAccess) {
            const auto snapshot = m_snapshots.constFind(kind);
            if (snapshot != m_snapshots.cend()
                && (!(snapshot->display == m_displayContext) || snapshot->selectedIDs != old.selectedIDs)) {
                cancelRead(kind);
                resetKind(kind);
                changed = true;
            }
            continue;
        }
        // `old` was copied before the access update, so this tests what the kind had until now. A
        // kind that stays without access reports no change and doesn't force a restart on each
        // tick.
        if (old.access == TodayAccess::fullAccess || old.freshness.hasLoaded() || !old.sources.isEmpty()) {
            cancelRead(kind);
            changed = true;
        }
        updateConnection(kind, [](TodayConnection &c) {
            c.sources.clear();
            c.errorMessage.reset();
        });
        resetKind(kind);
    }
    return changed;
}

// Raising the generation disowns the outstanding request: one made at generation 4 fails isLive
// once this makes it 5, even if its result still arrives. The busy flag is cleared before
// cancel(), which comes last because it may resume the read at once. With no read registered,
// take() yields a null task.
void TodayController::cancelRead(TodaySourceKind kind)
{
    m_generations[kind] += 1;
    // Held here: the read may end, and let go of its state, inside cancel().
    const std::shared_ptr<TaskState> task = m_reads.take(kind).task;
    if (connection(kind).isBusy)
        updateConnection(kind, [](TodayConnection &c) { c.isBusy = false; });
    if (task)
        task->cancel();
}

// Forgets the items, the snapshot and the freshness together, but leaves sources, error message
// and any running read to the caller.
void TodayController::resetKind(TodaySourceKind kind)
{
    if (kind == TodaySourceKind::calendar)
        setEvents({}, false);
    else
        setReminders({}, false);
    m_snapshots.remove(kind);
    if (connection(kind).freshness != TodayFreshness::neverLoaded())
        updateConnection(kind, [](TodayConnection &c) { c.freshness = TodayFreshness::neverLoaded(); });
    recomputeLastRefreshed();
}

// The order matters: cancelRead clears the busy flag and raises the generation, so the flag is set
// and the generation copied after it. The day and selection are copied so that isStale can compare
// them later. finishRead or cancelRead must follow to clear the flag.
TodayController::Request TodayController::makeRequest(TodaySourceKind kind)
{
    cancelRead(kind);
    updateConnection(kind, [](TodayConnection &c) {
        c.isBusy = true;
        c.errorMessage.reset();
    });
    return {kind, m_generations.value(kind), m_displayContext, connection(kind).selectedIDs};
}

bool TodayController::isLive(const Request &request) const
{
    const auto generation = m_generations.constFind(request.kind);
    return generation != m_generations.cend() && *generation == request.generation
        && connection(request.kind).connected;
}

// Not a plain query: it refreshes the context, which can clear data and cancel this request. Hence
// the second isLive, before the day, selection and access are compared.
bool TodayController::isStale(const Request &request, const TaskState &task)
{
    if (task.cancelled || !isLive(request))
        return true;
    refreshDisplayContext();
    if (!isLive(request))
        return true;
    const TodayConnection current = connection(request.kind);
    return !(request.display == m_displayContext) || current.selectedIDs != request.selectedIDs
        || current.access != TodayAccess::fullAccess;
}

// Lists the sources, then fetches items from the selected ones that exist. The request and task
// are held by value, so they outlive the waits. After each co_await, alive() must come before any
// use of a member, and isStale before any result is stored. The busy flag is left to finishRead.
QCoro::Task<> TodayController::performRead(Request request, std::shared_ptr<TaskState> task)
{
    const QPointer<TodayController> self(this);
    // The pointer covers a controller already gone; the flag covers one whose destructor is waking
    // this coroutine.
    const auto alive = [&self] { return self && !self->m_destroying; };
    const TodaySourceKind kind = request.kind;
    if (isStale(request, *task) || connection(kind).access != TodayAccess::fullAccess)
        co_return;

    auto sourcesRead = m_provider->sources(kind, task->token.get());
    auto listed = co_await sourcesRead;
    if (!alive())
        co_return;
    if (!listed) {
        applyFailure(request, listed.error(), *task);
        co_return;
    }
    if (isStale(request, *task))
        co_return;

    QList<TodaySource> list;
    QSet<QString> available;
    // Sources of another kind are skipped, and of several with the same id the first is kept.
    for (const TodaySource &source : *listed) {
        if (source.kind != kind || available.contains(source.id))
            continue;
        available.insert(source.id);
        list.append(source);
    }
    std::ranges::sort(list, &TodayController::sourceOrder);
    if (const auto snapshot = m_snapshots.constFind(kind); snapshot != m_snapshots.cend()) {
        // If a source behind the shown items has disappeared, they go now and don't linger until
        // the next fetch succeeds.
        if (std::ranges::any_of(snapshot->queriedIDs, [&](const QString &id) { return !available.contains(id); }))
            resetKind(kind);
    }
    updateConnection(kind, [&list](TodayConnection &c) { c.sources = list; });
    // Selected {A, B, C} with A, C and D available queries {A, C}. When nothing remains, the kind
    // returns to never loaded and no fetch is made.
    const QSet<QString> queried = available & request.selectedIDs;
    if (queried.isEmpty()) {
        resetKind(kind);
        co_return;
    }

    if (kind == TodaySourceKind::calendar) {
        auto eventsRead = m_provider->events(queried, request.display.interval, task->token.get());
        auto read = co_await eventsRead;
        if (!alive())
            co_return;
        if (!read) {
            applyFailure(request, read.error(), *task);
            co_return;
        }
        if (isStale(request, *task))
            co_return;
        QList<TodayEvent> kept;
        for (const TodayEvent &event : *read)
            if (queried.contains(event.calendarID))
                kept.append(event);
        QList<TodayEvent> ordered = filterTodayEvents(kept, request.display.interval);
        // Measured before the cut: exactly maximumItems is not truncated, one more is.
        const bool truncated = ordered.size() > maximumItems;
        ordered.resize(std::min<qsizetype>(ordered.size(), maximumItems));
        setEvents(std::move(ordered), truncated);
    } else {
        auto remindersRead = m_provider->reminders(queried, request.display.interval, task->token.get());
        auto read = co_await remindersRead;
        if (!alive())
            co_return;
        if (!read) {
            applyFailure(request, read.error(), *task);
            co_return;
        }
        if (isStale(request, *task))
            co_return;
        QList<TodayReminder> kept;
        for (const TodayReminder &reminder : *read)
            if (queried.contains(reminder.listID))
                kept.append(reminder);
        QList<TodayReminder> ordered = filterTodayReminders(kept, request.display.interval);
        const bool truncated = ordered.size() > maximumItems;
        ordered.resize(std::min<qsizetype>(ordered.size(), maximumItems));
        setReminders(std::move(ordered), truncated);
    }
    // Keeps both sets: selectedIDs reveals a changed selection, queriedIDs a source that has since
    // disappeared.
    m_snapshots.insert(kind, {request.display, request.selectedIDs, queried});
    const TodayFreshness fresh = TodayFreshness::current(m_now());
    updateConnection(kind, [&fresh](TodayConnection &c) { c.freshness = fresh; });
    recomputeLastRefreshed();
}

// Keeps the items on show and only turns current freshness to stale, with its old time. Cancelled
// or superseded reads leave no message, nor does one whose access turns out to be gone.
void TodayController::applyFailure(const Request &request, const TodayFailure &failure, const TaskState &task)
{
    if (failure.isCancelled() || task.cancelled || !isLive(request))
        return;
    refreshDisplayContext();
    if (!isLive(request) || connection(request.kind).access != TodayAccess::fullAccess)
        return;
    updateConnection(request.kind, [&failure](TodayConnection &c) {
        if (c.freshness.state == TodayFreshness::State::current)
            c.freshness = TodayFreshness::stale(c.freshness.updatedAt);
        c.errorMessage = message(failure.error.value_or(TodayProviderError::readFailed));
    });
}

// A superseded request does nothing here, because the busy flag and the m_reads entry may belong
// to its successor. Calling it twice is harmless, which finishAll relies on.
void TodayController::finishRead(const Request &request)
{
    if (!isLive(request))
        return;
    if (connection(request.kind).isBusy)
        updateConnection(request.kind, [](TodayConnection &c) { c.isBusy = false; });
    if (const auto read = m_reads.constFind(request.kind);
        read != m_reads.cend() && read->generation == request.generation)
        m_reads.remove(request.kind);
}

// With calendars updated at 10:02 and reminders at 10:05 the result is 10:05; resetting reminders
// takes it back to 10:02. With nothing loaded it is an invalid date.
void TodayController::recomputeLastRefreshed()
{
    QDateTime latest;
    for (const TodayConnection &c : std::as_const(m_connections)) {
        if (c.freshness.hasLoaded() && (!latest.isValid() || c.freshness.updatedAt > latest))
            latest = c.freshness.updatedAt;
    }
    if (latest == m_lastRefreshed && latest.isValid() == m_lastRefreshed.isValid())
        return;
    m_lastRefreshed = latest;
    Q_EMIT lastRefreshedChanged();
}

// This task is not the automatic one, so stopAutomaticRefresh doesn't reach it; cancelRead still
// ends its reads.
QCoro::Task<> TodayController::refreshAll()
{
    auto run = refreshAllFor(std::make_shared<TaskState>());
    co_await run;
}

QCoro::Task<> TodayController::refreshAllFor(std::shared_ptr<TaskState> task)
{
    const QPointer<TodayController> self(this);
    const auto alive = [&self] { return self && !self->m_destroying; };
    if (task->cancelled)
        co_return;
    refreshDisplayContext();
    QList<Request> requests;
    QList<TodaySourceKind> kinds;
    for (const TodaySourceKind kind : allTodaySourceKinds) {
        const TodayConnection c = connection(kind);
        // Busy kinds are left to the refresh that already reads them.
        if (c.connected && c.access == TodayAccess::fullAccess && !c.isBusy)
            kinds.append(kind);
    }
    for (const TodaySourceKind kind : kinds)
        requests.append(makeRequest(kind));
    // Also frees requests whose read never started: if the refresh is cancelled during the first
    // kind, the second would otherwise stay busy.
    const auto finishAll = [&] {
        for (const Request &request : std::as_const(requests))
            finishRead(request);
    };
    for (const Request &request : std::as_const(requests)) {
        if (task->cancelled) {
            finishAll();
            co_return;
        }
        if (!isLive(request))
            continue;
        auto read = std::make_shared<TaskState>();
        read->token = std::make_unique<TodayCancelToken>();
        // Registered before the read starts, so cancelRead can find it from the first moment.
        m_reads.insert(request.kind, {request.generation, read});
        task->onCancel = [read] { read->cancel(); };
        auto running = performRead(request, read);
        co_await running;
        if (!alive())
            co_return;
        task->onCancel = {};
        finishRead(request);
    }
    finishAll();
}

bool TodayController::gateIsOpen() const
{
    return m_appIsActive && !m_visibleSurfaces.isEmpty();
}

// Without force a running refresh is left alone; with it, that one is cancelled and replaced. The
// members are set before the coroutine starts because it may finish without suspending and clears
// them itself; set afterwards, they would block later refreshes.
void TodayController::startAutomaticRefresh(bool force)
{
    if (!gateIsOpen())
        return;
    if (force)
        stopAutomaticRefresh();
    if (m_automaticRefresh)
        return;
    const QUuid id = QUuid::createUuid();
    m_automaticRefreshID = id;
    m_automaticRefresh = std::make_shared<TaskState>();
    runAutomaticRefresh(id, m_automaticRefresh);
}

void TodayController::stopAutomaticRefresh()
{
    // Cleared before cancel(), so a refresh that ends inside it no longer matches and can't clear
    // its successor's state.
    m_automaticRefreshID.reset();
    if (const auto refresh = std::exchange(m_automaticRefresh, {}))
        refresh->cancel();
}

QCoro::Task<> TodayController::runAutomaticRefresh(QUuid id, std::shared_ptr<TaskState> task)
{
    const QPointer<TodayController> self(this);
    auto run = refreshAllFor(task);
    co_await run;
    if (self && !self->m_destroying && m_automaticRefreshID == id) {
        m_automaticRefresh.reset();
        m_automaticRefreshID.reset();
    }
}

// Acts only when the gate opens or closes, so callers must sample gateIsOpen() before their
// change.
void TodayController::updateRefreshing(bool wasRefreshing)
{
    const bool refreshing = gateIsOpen();
    if (refreshing && !wasRefreshing) {
        startAutomaticRefresh(false);
        // The refresh emits signals, and a slot may have closed the gate or started a cadence
        // meanwhile.
        if (!gateIsOpen() || m_cadence)
            return;
        m_cadence = std::make_unique<QObject>();
        runCadence(m_cadence.get());
    } else if (!refreshing && wasRefreshing) {
        m_cadence.reset();
        stopAutomaticRefresh();
        // Also ends reads begun by refreshAll, which stopping the automatic refresh doesn't
        // cancel.
        cancelRead(TodaySourceKind::calendar);
        cancelRead(TodaySourceKind::reminders);
    }
}

QCoro::Task<> TodayController::runCadence(QObject *context)
{
    const QPointer<TodayController> self(this);
    const QPointer<QObject> cadence(context);
    for (;;) {
        if (!cadence || !self || self->m_destroying || !gateIsOpen())
            co_return;
        const QDateTime now = m_now();
        const QDateTime end = m_displayContext.interval.end;
        double delay = (now.isValid() && end.isValid()) ? double(now.msecsTo(end)) / 1000.0 : std::nan("");
        // Sleeps until the day ends, within 0.05 to 60 seconds: 30 s before the end gives 30, noon
        // gives 60, and an end already 5 s past gives 0.05, which avoids a busy loop. An invalid
        // date gives 60.
        if (std::isnan(delay))
            delay = 60;
        else if (delay <= 0.05)
            delay = 0.05;
        delay = std::min(delay, 60.0);
        auto pause = m_refreshSleep(context, delay);
        const bool slept = co_await pause;
        if (!slept || !cadence || !self || self->m_destroying)
            co_return;
        const bool changed = refreshDisplayContext();
        startAutomaticRefresh(changed);
    }
}

// Surfaces are kept as a set of ids, so showing one twice still takes a single hide to remove it.
void TodayController::setSurface(const QUuid &id, bool visible)
{
    const bool wasRefreshing = gateIsOpen();
    if (visible)
        m_visibleSurfaces.insert(id);
    else
        m_visibleSurfaces.remove(id);
    refreshDisplayContext();
    updateRefreshing(wasRefreshing);
}

void TodayController::setAppActive(bool active)
{
    if (m_appIsActive == active)
        return;
    const bool wasRefreshing = gateIsOpen();
    m_appIsActive = active;
    updateRefreshing(wasRefreshing);
}

void TodayController::onAccessChanged()
{
    // Nothing is lost by ignoring this while closed: the refresh that starts on opening reads
    // access again.
    if (!gateIsOpen())
        return;
    const bool changed = refreshDisplayContext();
    startAutomaticRefresh(changed);
}

} // namespace plenk
