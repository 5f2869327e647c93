/*
 * Turns calendar and reminder reads into coroutines that are carried out by a worker on its own
 * thread. A read passes checkAccess, then viaWorker hands it to the worker under a fresh request
 * id and suspends on a shared Pending. The worker's answer is queued to the application object,
 * settles the Pending and resumes the coroutine, which then decides whether the answer still
 * counts. A reset or destruction retires the worker, and reads still in flight end cancelled.
 * Stopped threads are kept until they have finished, since a running QThread must not be
 * destroyed.
 */
#include "today/CalendarTodayProvider.h"

#include "today/TodayStoreAvailability.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QUuid>

#include <coroutine>

namespace plenk {

namespace {

// What one read is waiting for, and the coroutine waiting for it. Answers arrive from the
// worker's thread through the application object, which outlives every read, so an answer to
// a read that already ended (cancelled) has somewhere harmless to land. The first settle wins
// and resumes the read directly.
template<typename T> struct Pending {
    std::optional<std::expected<T, TodayFailure>> result;
    // Empty until the coroutine suspends. If the result comes first, await_ready sees it and the
    // coroutine never suspends.
    std::coroutine_handle<> waiter;

    void settle(std::expected<T, TodayFailure> outcome)
    {
        if (result)
            return;
        // The result is stored before the resume because the coroutine reads it at once. The
        // waiter is emptied first, so the handle cannot be resumed a second time.
        result = std::move(outcome);
        if (const auto resume = std::exchange(waiter, {}))
            resume.resume();
    }
};

// Awaits a Pending; a copy of it awaits the same one.
template<typename T> struct Wait {
    std::shared_ptr<Pending<T>> pending;

    bool await_ready() const noexcept { return pending->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { pending->waiter = handle; }
    void await_resume() const noexcept { }
};

} // namespace

// Shared by the provider and the reads in flight. The worker deletes itself after a stop, so a
// read that outlives it must look at `stopped` before it uses the raw pointer.
struct CalendarTodayProvider::WorkerSlot {
    CalendarTodayWorker *worker = nullptr;
    bool stopped = false;
};

// An empty ZoneReader is replaced by one that reads the system zone, so m_currentZone can be
// called without a check.
CalendarTodayProvider::CalendarTodayProvider(
    AccessReader readAuthorization, WorkerFactory makeWorker, ZoneReader currentZone, QObject *parent)
    : TodayProviding(parent)
    , m_readAuthorization(std::move(readAuthorization))
    , m_makeWorker(std::move(makeWorker))
    , m_currentZone(currentZone ? std::move(currentZone) : ZoneReader([] { return QTimeZone::systemTimeZone(); }))
{
}

std::unique_ptr<CalendarTodayProvider> CalendarTodayProvider::makeDefault(QObject *parent)
{
    // With access reading as unavailable, sources, events and reminders are refused before a
    // worker is made. An access request does make one, and the worker answers it with unavailable
    // without asking a backend.
    if (!nativeTodayCalendarBuilt()) {
        auto unavailable = [](TodaySourceKind) { return TodayAccess::unavailable; };
        return std::make_unique<CalendarTodayProvider>(
            unavailable,
            [unavailable] {
                return std::make_unique<CalendarTodayWorker>(
                    makeNativeTodayCalendarBackend, unavailable, CalendarTodayWorker::bootTimeSleep());
            },
            ZoneReader {}, parent);
    }
    // The availability is a child of the provider, and the provider joins the worker's thread
    // before its children go: the worker never reads a dead availability.
    auto availability = std::make_unique<TodayStoreAvailability>();
    TodayStoreAvailability *watched = availability.get();
    auto read = [watched](TodaySourceKind) { return watched->access(); };
    auto provider = std::make_unique<CalendarTodayProvider>(
        read,
        [read] {
            return std::make_unique<CalendarTodayWorker>(
                makeNativeTodayCalendarBackend, read, CalendarTodayWorker::bootTimeSleep());
        },
        ZoneReader {}, parent);
    // Ownership passes to the provider here; `watched` stays valid for the reader lambdas because
    // the object itself does not move.
    availability->setParent(provider.get());
    provider->m_availability = availability.release();
    connect(watched, &TodayStoreAvailability::accessChanged, provider.get(), &CalendarTodayProvider::accessChanged);
    return provider;
}

CalendarTodayProvider::~CalendarTodayProvider()
{
    // Retiring first lets the pending requests be answered and the thread's loop quit; waiting
    // without that would block for good. Threads left over from earlier resets are joined as well.
    retireWorker();
    for (const auto &thread : m_stoppedThreads)
        thread->wait();
}

TodayAccess CalendarTodayProvider::readAuthorization(TodaySourceKind kind) const
{
    return m_readAuthorization(kind);
}

std::optional<TodayFailure> CalendarTodayProvider::checkAccess(TodaySourceKind kind, TodayCancelToken *cancel) const
{
    // Cancellation is tested before access, so a cancelled read reports cancelled even when access
    // is missing too.
    if (cancel && cancel->isCancelled())
        return TodayFailure::cancelled();
    if (m_readAuthorization(kind) != TodayAccess::fullAccess)
        return TodayFailure {TodayProviderError::noReadAccess};
    return std::nullopt;
}

std::shared_ptr<CalendarTodayProvider::WorkerSlot> CalendarTodayProvider::worker()
{
    if (!m_worker) {
        m_worker = std::make_shared<WorkerSlot>();
        m_worker->worker = m_makeWorker().release(); // deletes itself on its thread when stopped
    }
    return m_worker;
}

void CalendarTodayProvider::retireWorker()
{
    // Threads that have finished since the last retirement are dropped here, which keeps repeated
    // resets from piling them up.
    std::erase_if(m_stoppedThreads, [](const std::unique_ptr<QThread> &thread) { return thread->isFinished(); });
    if (!m_worker)
        return;
    // Set before stop(), because from then on the worker may delete itself at any moment and a
    // cancel arriving later must not reach it.
    m_worker->stopped = true;
    m_stoppedThreads.emplace_back(m_worker->worker->stop());
    m_worker.reset();
}

void CalendarTodayProvider::reset()
{
    retireWorker();
    // Makes answers already on their way stale: a read begun at epoch 0 finds epoch 1 when it
    // resumes and ends cancelled. The next read makes a new worker.
    ++m_epoch;
}

template<typename T>
QCoro::Task<std::expected<T, TodayFailure>> CalendarTodayProvider::viaWorker(
    std::optional<TodaySourceKind> kind, TodayCancelToken *cancel, StartOn<T> start)
{
    // The provider and the token can both be deleted while the coroutine is suspended, so after
    // the await they are reached only through these guarded pointers.
    const QPointer<CalendarTodayProvider> self(this);
    const QPointer<TodayCancelToken> token(cancel);
    const quint64 epoch = m_epoch;
    const std::shared_ptr<WorkerSlot> slot = worker();
    const QUuid id = QUuid::createUuid();

    auto pending = std::make_shared<Pending<T>>();
    QMetaObject::Connection cancelling;
    if (token) {
        // The read is settled at once instead of waiting for the worker to confirm; the worker's
        // own cancelled answer then finds a result and is ignored. With the token as context, the
        // connection ends with the token.
        cancelling = connect(token, &TodayCancelToken::cancelled, token, [pending, slot, id] {
            if (!slot->stopped)
                slot->worker->cancel(id);
            pending->settle(std::unexpected(TodayFailure::cancelled()));
        });
    }
    // `done` is called on the worker's thread. The queued call moves the outcome to the
    // application's thread, so the coroutine does not resume on the worker.
    start(*slot->worker, id, [pending](std::expected<T, TodayFailure> outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, outcome = std::move(outcome)]() mutable { pending->settle(std::move(outcome)); },
            Qt::QueuedConnection);
    });
    // A named awaiter: g++ 12 can destroy a temporary in a co_await expression twice.
    Wait<T> wait {pending};
    co_await wait;
    QObject::disconnect(cancelling);

    // `self` must be tested first, as the epoch is read through it. These tests come before the
    // result is looked at, so a good answer to an overtaken read is discarded.
    if (!self || (token && token->isCancelled()) || self->m_epoch != epoch)
        co_return std::unexpected(TodayFailure::cancelled());
    if (!*pending->result)
        co_return std::unexpected(pending->result->error());
    // Access may have been withdrawn while the read ran. An access request passes no kind and
    // skips this, since its answer may rightly be something other than full access.
    if (kind) {
        if (const auto refused = self->checkAccess(*kind, token))
            co_return std::unexpected(*refused);
    }
    co_return std::move(*pending->result);
}

// Each read names its worker call and its task before awaiting: g++ 12 can destroy a temporary
// in a co_await expression twice.
QCoro::Task<std::expected<QList<TodaySource>, TodayFailure>> CalendarTodayProvider::sources(
    TodaySourceKind kind, TodayCancelToken *cancel)
{
    if (const auto refused = checkAccess(kind, cancel))
        co_return std::unexpected(*refused);
    StartOn<QList<TodaySource>> start
        = [kind](CalendarTodayWorker &worker, QUuid id, auto done) { worker.sources(id, kind, std::move(done)); };
    auto read = viaWorker<QList<TodaySource>>(kind, cancel, std::move(start));
    co_return co_await read;
}

QCoro::Task<std::expected<QList<TodayEvent>, TodayFailure>> CalendarTodayProvider::events(
    QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel)
{
    if (const auto refused = checkAccess(TodaySourceKind::calendar, cancel))
        co_return std::unexpected(*refused);
    // Nothing selected means an empty list and no worker, but only after the access check, so a
    // missing permission still shows as a failure.
    if (selected.isEmpty())
        co_return QList<TodayEvent> {};
    StartOn<QList<TodayEvent>> start = [selected, interval](CalendarTodayWorker &worker, QUuid id, auto done) {
        worker.events(id, selected, interval, std::move(done));
    };
    auto read = viaWorker<QList<TodayEvent>>(TodaySourceKind::calendar, cancel, std::move(start));
    co_return co_await read;
}

QCoro::Task<std::expected<QList<TodayReminder>, TodayFailure>> CalendarTodayProvider::reminders(
    QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel)
{
    if (const auto refused = checkAccess(TodaySourceKind::reminders, cancel))
        co_return std::unexpected(*refused);
    if (selected.isEmpty())
        co_return QList<TodayReminder> {};
    // Read once here and carried along, so a zone change during the read does not mix two zones in
    // one answer.
    const QTimeZone zone = m_currentZone();
    StartOn<QList<TodayReminder>> start = [selected, interval, zone](CalendarTodayWorker &worker, QUuid id, auto done) {
        worker.reminders(id, selected, interval, zone, std::move(done));
    };
    auto read = viaWorker<QList<TodayReminder>>(TodaySourceKind::reminders, cancel, std::move(start));
    co_return co_await read;
}

QCoro::Task<std::expected<TodayAccess, TodayFailure>> CalendarTodayProvider::requestAccess(TodaySourceKind kind)
{
    // There is no token to cancel with, so the request ends through its answer, its time-out or
    // the worker's retirement.
    StartOn<TodayAccess> start
        = [kind](CalendarTodayWorker &worker, QUuid id, auto done) { worker.requestAccess(id, kind, std::move(done)); };
    auto request = viaWorker<TodayAccess>(std::nullopt, nullptr, std::move(start));
    co_return co_await request;
}

} // namespace plenk
