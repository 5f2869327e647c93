/*
 * Runs calendar reads and access requests one event at a time on a private thread, so the request
 * maps and the backend need no lock; only the retired flag is atomic. A public call posts itself
 * to that thread, where startRead or startAccessRequest registers the request, calls the backend
 * and arms a time-out. Backend answers and time-outs are posted again before they reach finishRead
 * or finishAccessRequest, which take the request out of its map and resume it. Retirement turns
 * every later outcome into a cancellation, and stop() then tears the worker down on its own
 * thread.
 */
#include "today/CalendarTodayWorker.h"

#include "platform/BootTimeTimer.h"

#include <QThread>

namespace plenk {

namespace {

const TodayFailure cancelledFailure = TodayFailure::cancelled();

TodayFailure failure(TodayProviderError error)
{
    return TodayFailure {error};
}

} // namespace

// The worker has no parent, which moveToThread requires. Work posted before the new thread's event
// loop is running waits in the queue and is not lost.
CalendarTodayWorker::CalendarTodayWorker(BackendFactory makeBackend, AccessReader readAuthorization, Sleep sleep)
    : m_makeBackend(std::move(makeBackend))
    , m_readAuthorization(std::move(readAuthorization))
    , m_sleep(std::move(sleep))
    , m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("plenk-today"));
    moveToThread(m_thread);
    m_thread->start();
}

CalendarTodayWorker::~CalendarTodayWorker() = default;

CalendarTodayWorker::Sleep CalendarTodayWorker::bootTimeSleep()
{
    // The timer is itself the handle: destroying it removes the connection, so `elapsed` can no
    // longer fire. When the timer cannot start the handle is empty, and the request then has no
    // time-out.
    return [](double seconds, std::function<void()> elapsed) -> std::unique_ptr<QObject> {
        auto timer = std::make_unique<platform::BootTimeTimer>();
        QObject::connect(timer.get(), &platform::BootTimeTimer::timeout, timer.get(), std::move(elapsed));
        if (!timer->startAfter(seconds))
            return {};
        return timer;
    };
}

void CalendarTodayWorker::retire()
{
    // The exchange lets only the first call post the cancel-all. The flag is already set when that
    // work runs, so requests queued before it are refused or ended cancelled.
    if (m_retired.exchange(true))
        return;
    post([this] { cancelAllRequests(); });
}

QThread *CalendarTodayWorker::stop()
{
    // Copied to a local because the worker may already have deleted itself on its thread by the
    // time this function returns.
    QThread *own = m_thread;
    retire();
    // Queued after retirement's cancel-all, so every pending request has been answered first.
    post([this] {
        cancelAllRequests();
        // The backend is destroyed on the thread that made and used it. deleteLater comes before
        // quit, and Qt carries out pending deferred deletions when a thread finishes, so the
        // worker goes before the join returns.
        m_backend.reset();
        QThread *running = thread();
        deleteLater();
        running->quit();
    });
    return own;
}

void CalendarTodayWorker::post(std::function<void()> work)
{
    // Queued even when called from the worker's own thread, so posted work never runs inside its
    // caller. startRead and the timer callbacks rely on this.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

std::optional<TodayFailure> CalendarTodayWorker::checkReadAccess(TodaySourceKind kind) const
{
    if (m_retired.load())
        return cancelledFailure;
    if (m_readAuthorization(kind) != TodayAccess::fullAccess)
        return failure(TodayProviderError::noReadAccess);
    return std::nullopt;
}

TodayCalendarBackend &CalendarTodayWorker::backend()
{
    // Made on first use, from within posted work, so the backend belongs to the worker's thread
    // and not to the one that constructed the worker.
    if (!m_backend)
        m_backend = m_makeBackend();
    return *m_backend;
}

void CalendarTodayWorker::sources(QUuid id, TodaySourceKind kind, Done<QList<TodaySource>> done)
{
    post([this, id, kind, done = std::move(done)]() mutable {
        startRead<TodaySource>(
            id, kind, std::move(done),
            [kind](TodayCalendarBackend &backend, TodayCalendarBackend::Completion<TodaySource> completion) {
                return backend.listSources(kind, std::move(completion));
            },
            [](QList<TodaySource> list) { return list; });
    });
}

void CalendarTodayWorker::events(QUuid id, QSet<QString> selected, TodayInterval interval, Done<QList<TodayEvent>> done)
{
    post([this, id, selected = std::move(selected), interval, done = std::move(done)]() mutable {
        // An empty selection with access granted skips the backend and gets an empty list. Without
        // access it still goes through startRead, whose first check delivers the refusal.
        if (!selected.isEmpty() || checkReadAccess(TodaySourceKind::calendar)) {
            startRead<TodayEvent>(
                id, TodaySourceKind::calendar, std::move(done),
                [selected, interval](
                    TodayCalendarBackend &backend, TodayCalendarBackend::Completion<TodayEvent> completion) {
                    return backend.fetchEvents(selected, interval, std::move(completion));
                },
                [selected, interval](QList<TodayEvent> list) {
                    // The selection is enforced again on the answer, so the result does not depend
                    // on how strictly the backend kept to it.
                    list.removeIf([&](const TodayEvent &event) { return !selected.contains(event.calendarID); });
                    return filterTodayEvents(list, interval);
                });
            return;
        }
        done(QList<TodayEvent> {});
    });
}

void CalendarTodayWorker::reminders(
    QUuid id, QSet<QString> selected, TodayInterval interval, QTimeZone fallbackZone, Done<QList<TodayReminder>> done)
{
    post([this, id, selected = std::move(selected), interval, fallbackZone, done = std::move(done)]() mutable {
        if (!selected.isEmpty() || checkReadAccess(TodaySourceKind::reminders)) {
            startRead<TodayReminder>(
                id, TodaySourceKind::reminders, std::move(done),
                [selected, interval, fallbackZone](
                    TodayCalendarBackend &backend, TodayCalendarBackend::Completion<TodayReminder> completion) {
                    return backend.fetchReminders(selected, interval, fallbackZone, std::move(completion));
                },
                [selected, interval](QList<TodayReminder> list) {
                    list.removeIf([&](const TodayReminder &reminder) { return !selected.contains(reminder.listID); });
                    return filterTodayReminders(list, interval);
                });
            return;
        }
        done(QList<TodayReminder> {});
    });
}

template<typename T>
void CalendarTodayWorker::startRead(QUuid id, TodaySourceKind kind, Done<QList<T>> done,
    std::function<TodayCalendarBackend::Token(TodayCalendarBackend &, TodayCalendarBackend::Completion<T>)> start,
    std::function<QList<T>(QList<T>)> cut)
{
    // A refused read is answered at once and never registered, so no backend call or time-out is
    // started for it.
    if (const auto refused = checkReadAccess(kind)) {
        done(std::unexpected(*refused));
        return;
    }
    // The answer is checked against access once more and cut here, on the worker's thread.
    auto resume
        = [this, kind, done = std::move(done), cut = std::move(cut)](std::expected<std::any, TodayFailure> outcome) {
              if (!outcome) {
                  done(std::unexpected(outcome.error()));
                  return;
              }
              if (const auto refused = checkReadAccess(kind)) {
                  done(std::unexpected(*refused));
                  return;
              }
              done(cut(std::any_cast<QList<T>>(std::move(*outcome))));
          };
    // The list type is erased through std::any so that one map holds all kinds of read. The
    // any_cast in `resume` relies on the completion below storing exactly QList<T>.
    m_readRequests.emplace(id, ReadRequest {std::move(resume), 0, {}});

    // Completions come back through the event queue so that a backend answering early finds
    // the request registered, and a worker that is gone is never touched.
    const TodayCalendarBackend::Token token = start(backend(), [this, id](std::optional<QList<T>> list) {
        // An empty optional means the backend failed, while an engaged but empty list is a valid
        // answer.
        ReadOutcome outcome = list ? ReadOutcome(std::any(std::move(*list)))
                                   : ReadOutcome(std::unexpected(TodayProviderError::readFailed));
        post([this, id, outcome = std::move(outcome)]() mutable { finishRead(id, std::move(outcome), false); });
    });
    // Token 0 means the backend has started nothing, so the read ends with an empty list. It goes
    // through the queue like other answers.
    if (token == 0)
        post([this, id] { finishRead(id, ReadOutcome(std::any(QList<T> {})), false); });

    const auto request = m_readRequests.find(id);
    if (request == m_readRequests.end())
        return;
    request->second.token = token;
    // The time-out posts instead of finishing directly because finishRead destroys the timer,
    // which is still delivering its signal at that moment. The wait is 15 seconds and counts from
    // after the backend call.
    request->second.timeout = m_sleep(fetchTimeoutSeconds,
        [this, id] { post([this, id] { finishRead(id, std::unexpected(TodayProviderError::timedOut), true); }); });
}

void CalendarTodayWorker::finishRead(QUuid id, ReadOutcome outcome, bool cancelFetch)
{
    const auto found = m_readRequests.find(id);
    if (found == m_readRequests.end())
        return;
    // Moved out and erased before resuming, so a callback that leads back into the worker finds
    // the request gone and cannot answer it twice.
    ReadRequest request = std::move(found->second);
    m_readRequests.erase(found);
    request.timeout.reset();
    // Only the time-out asks for this. After a real answer there is no fetch left to stop, and
    // m_backend is tested so that no backend is made just to cancel.
    if (cancelFetch && request.token != 0 && m_backend)
        m_backend->cancelFetch(request.token);
    // Retirement outranks the outcome: even a list that arrived in time is reported as cancelled.
    if (m_retired.load())
        request.resume(std::unexpected(cancelledFailure));
    else if (outcome)
        request.resume(std::move(*outcome));
    else
        request.resume(std::unexpected(failure(outcome.error())));
}

void CalendarTodayWorker::cancelRead(QUuid id)
{
    const auto found = m_readRequests.find(id);
    if (found == m_readRequests.end())
        return;
    // Same order as in finishRead: take the request out, stop its timer, stop the fetch, and
    // answer last.
    ReadRequest request = std::move(found->second);
    m_readRequests.erase(found);
    request.timeout.reset();
    if (request.token != 0 && m_backend)
        m_backend->cancelFetch(request.token);
    request.resume(std::unexpected(cancelledFailure));
}

void CalendarTodayWorker::requestAccess(QUuid id, TodaySourceKind kind, Done<TodayAccess> done)
{
    post([this, id, kind, done = std::move(done)]() mutable { startAccessRequest(id, kind, std::move(done)); });
}

void CalendarTodayWorker::startAccessRequest(QUuid id, TodaySourceKind kind, Done<TodayAccess> done)
{
    if (m_retired.load()) {
        done(std::unexpected(cancelledFailure));
        return;
    }
    const TodayAccess before = m_readAuthorization(kind);
    // Only these two states are worth a question to the user; full access, a refusal or
    // unavailability is returned as it stands.
    if (before != TodayAccess::notDetermined && before != TodayAccess::writeOnly) {
        done(before);
        return;
    }
    // The granted flag is not passed on: the caller gets the access as it reads afterwards.
    auto resume = [this, kind, done = std::move(done)](std::expected<bool, TodayFailure> outcome) {
        if (!outcome) {
            done(std::unexpected(outcome.error()));
            return;
        }
        if (m_retired.load()) {
            done(std::unexpected(cancelledFailure));
            return;
        }
        // Access is read again instead of being derived from the answer, so a request that was
        // granted can still report less than full access.
        done(m_readAuthorization(kind));
    };
    m_accessRequests.emplace(id, AccessRequest {std::move(resume), {}});
    backend().requestFullAccess(kind, [this, id](std::expected<bool, TodayProviderError> answer) {
        post([this, id, answer] { finishAccessRequest(id, answer); });
    });
    const auto request = m_accessRequests.find(id);
    if (request == m_accessRequests.end())
        return;
    // Sixty seconds instead of a read's fifteen. The backend is not told when it runs out; a late
    // answer just finds no entry in the map.
    request->second.timeout = m_sleep(accessTimeoutSeconds,
        [this, id] { post([this, id] { finishAccessRequest(id, std::unexpected(TodayProviderError::timedOut)); }); });
}

void CalendarTodayWorker::finishAccessRequest(QUuid id, std::expected<bool, TodayProviderError> outcome)
{
    const auto found = m_accessRequests.find(id);
    if (found == m_accessRequests.end())
        return;
    AccessRequest request = std::move(found->second);
    m_accessRequests.erase(found);
    request.timeout.reset();
    if (m_retired.load())
        request.resume(std::unexpected(cancelledFailure));
    else if (outcome)
        request.resume(*outcome);
    else
        request.resume(std::unexpected(failure(outcome.error())));
}

void CalendarTodayWorker::cancelAccessRequest(QUuid id)
{
    const auto found = m_accessRequests.find(id);
    if (found == m_accessRequests.end())
        return;
    AccessRequest request = std::move(found->second);
    m_accessRequests.erase(found);
    request.timeout.reset();
    request.resume(std::unexpected(cancelledFailure));
}

void CalendarTodayWorker::cancel(QUuid id)
{
    // The caller does not say which kind of request the id names, so both maps are tried; the one
    // without it does nothing.
    post([this, id] {
        cancelRead(id);
        cancelAccessRequest(id);
    });
}

void CalendarTodayWorker::cancelAllRequests()
{
    // The ids are copied first because cancelRead erases from the map, which would invalidate the
    // iterator of a loop running over it.
    std::vector<QUuid> reads;
    for (const auto &entry : m_readRequests)
        reads.push_back(entry.first);
    for (const QUuid &id : reads)
        cancelRead(id);
    std::vector<QUuid> accesses;
    for (const auto &entry : m_accessRequests)
        accesses.push_back(entry.first);
    for (const QUuid &id : accesses)
        cancelAccessRequest(id);
}

} // namespace plenk
