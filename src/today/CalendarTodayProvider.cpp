#include "today/CalendarTodayProvider.h"

#include "today/TodayStoreAvailability.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QUuid>

#include <qcoro/qcorosignal.h>

namespace plenk {

namespace {

// Wakes the coroutine waiting for one worker answer.
class TodayReply final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

// What one read is waiting for. Answers arrive from the worker's thread through the
// application object, which outlives every read, so an answer to a read that already ended
// (cancelled) has somewhere harmless to land.
template<typename T> struct Pending {
    std::optional<std::expected<T, TodayFailure>> result;
    QPointer<TodayReply> reply;

    void settle(std::expected<T, TodayFailure> outcome)
    {
        if (result)
            return;
        result = std::move(outcome);
        if (reply)
            Q_EMIT reply->settled();
    }
};

} // namespace

struct CalendarTodayProvider::WorkerSlot {
    CalendarTodayWorker *worker = nullptr;
    bool stopped = false;
};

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
    availability->setParent(provider.get());
    provider->m_availability = availability.release();
    connect(watched, &TodayStoreAvailability::accessChanged, provider.get(), &CalendarTodayProvider::accessChanged);
    return provider;
}

CalendarTodayProvider::~CalendarTodayProvider()
{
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
    std::erase_if(m_stoppedThreads, [](const std::unique_ptr<QThread> &thread) { return thread->isFinished(); });
    if (!m_worker)
        return;
    m_worker->stopped = true;
    m_stoppedThreads.emplace_back(m_worker->worker->stop());
    m_worker.reset();
}

void CalendarTodayProvider::reset()
{
    retireWorker();
    ++m_epoch;
}

template<typename T, typename Start>
QCoro::Task<std::expected<T, TodayFailure>> CalendarTodayProvider::viaWorker(
    std::optional<TodaySourceKind> kind, TodayCancelToken *cancel, Start start)
{
    const QPointer<CalendarTodayProvider> self(this);
    const QPointer<TodayCancelToken> token(cancel);
    const quint64 epoch = m_epoch;
    const std::shared_ptr<WorkerSlot> slot = worker();
    const QUuid id = QUuid::createUuid();

    TodayReply reply;
    auto pending = std::make_shared<Pending<T>>();
    pending->reply = &reply;
    if (token) {
        connect(token, &TodayCancelToken::cancelled, &reply, [pending, slot, id] {
            pending->settle(std::unexpected(TodayFailure::cancelled()));
            if (!slot->stopped)
                slot->worker->cancel(id);
        });
    }
    start(*slot->worker, id, [pending](std::expected<T, TodayFailure> outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, outcome = std::move(outcome)]() mutable { pending->settle(std::move(outcome)); },
            Qt::QueuedConnection);
    });
    if (!pending->result)
        co_await qCoro(&reply, &TodayReply::settled);

    if (!self || (token && token->isCancelled()) || self->m_epoch != epoch)
        co_return std::unexpected(TodayFailure::cancelled());
    if (!*pending->result)
        co_return std::unexpected(pending->result->error());
    if (kind) {
        if (const auto refused = self->checkAccess(*kind, token))
            co_return std::unexpected(*refused);
    }
    co_return std::move(*pending->result);
}

QCoro::Task<std::expected<QList<TodaySource>, TodayFailure>> CalendarTodayProvider::sources(
    TodaySourceKind kind, TodayCancelToken *cancel)
{
    if (const auto refused = checkAccess(kind, cancel))
        co_return std::unexpected(*refused);
    co_return co_await viaWorker<QList<TodaySource>>(kind, cancel,
        [kind](CalendarTodayWorker &worker, QUuid id, auto done) { worker.sources(id, kind, std::move(done)); });
}

QCoro::Task<std::expected<QList<TodayEvent>, TodayFailure>> CalendarTodayProvider::events(
    QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel)
{
    if (const auto refused = checkAccess(TodaySourceKind::calendar, cancel))
        co_return std::unexpected(*refused);
    if (selected.isEmpty())
        co_return QList<TodayEvent> {};
    co_return co_await viaWorker<QList<TodayEvent>>(
        TodaySourceKind::calendar, cancel, [&selected, interval](CalendarTodayWorker &worker, QUuid id, auto done) {
            worker.events(id, selected, interval, std::move(done));
        });
}

QCoro::Task<std::expected<QList<TodayReminder>, TodayFailure>> CalendarTodayProvider::reminders(
    QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel)
{
    if (const auto refused = checkAccess(TodaySourceKind::reminders, cancel))
        co_return std::unexpected(*refused);
    if (selected.isEmpty())
        co_return QList<TodayReminder> {};
    const QTimeZone zone = m_currentZone();
    co_return co_await viaWorker<QList<TodayReminder>>(TodaySourceKind::reminders, cancel,
        [&selected, interval, zone](CalendarTodayWorker &worker, QUuid id, auto done) {
            worker.reminders(id, selected, interval, zone, std::move(done));
        });
}

QCoro::Task<std::expected<TodayAccess, TodayFailure>> CalendarTodayProvider::requestAccess(TodaySourceKind kind)
{
    co_return co_await viaWorker<TodayAccess>(std::nullopt, nullptr,
        [kind](CalendarTodayWorker &worker, QUuid id, auto done) { worker.requestAccess(id, kind, std::move(done)); });
}

} // namespace plenk

#include "CalendarTodayProvider.moc"
