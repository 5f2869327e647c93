#pragma once

#include "today/CalendarTodayWorker.h"
#include "today/TodayProviding.h"

#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace plenk {

class TodayStoreAvailability;

// The default TodayProviding: checks cancellation and access on the main thread before and
// after handing each read to the calendar worker, which it makes at the first read that needs
// it. `epoch` catches reads overtaken by a reset.
class CalendarTodayProvider final : public TodayProviding {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarTodayProvider)
public:
    using AccessReader = CalendarTodayWorker::AccessReader;
    using WorkerFactory = std::function<std::unique_ptr<CalendarTodayWorker>()>;
    // The user's time zone, read when a reminders read starts.
    using ZoneReader = std::function<QTimeZone()>;

    // `readAuthorization` must be callable from any thread. Call notifyAccessChanged() when
    // what it reads changes.
    CalendarTodayProvider(AccessReader readAuthorization, WorkerFactory makeWorker, ZoneReader currentZone = {},
        QObject *parent = nullptr);
    // The store of this build behind its D-Bus availability, a boot-time sleep and the system
    // time zone.
    [[nodiscard]] static std::unique_ptr<CalendarTodayProvider> makeDefault(QObject *parent = nullptr);
    // Retires the worker and joins its thread.
    ~CalendarTodayProvider() override;

    [[nodiscard]] TodayAccess readAuthorization(TodaySourceKind kind) const override;
    [[nodiscard]] QCoro::Task<std::expected<QList<TodaySource>, TodayFailure>> sources(
        TodaySourceKind kind, TodayCancelToken *cancel = nullptr) override;
    [[nodiscard]] QCoro::Task<std::expected<QList<TodayEvent>, TodayFailure>> events(
        QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel = nullptr) override;
    [[nodiscard]] QCoro::Task<std::expected<QList<TodayReminder>, TodayFailure>> reminders(
        QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel = nullptr) override;
    [[nodiscard]] QCoro::Task<std::expected<TodayAccess, TodayFailure>> requestAccess(TodaySourceKind kind) override;
    void reset() override;

    [[nodiscard]] quint64 epoch() const { return m_epoch; }
    [[nodiscard]] bool hasWorker() const { return m_worker != nullptr; }
    void notifyAccessChanged() { Q_EMIT accessChanged(); }

private:
    struct WorkerSlot;

    [[nodiscard]] std::optional<TodayFailure> checkAccess(TodaySourceKind kind, TodayCancelToken *cancel) const;
    std::shared_ptr<WorkerSlot> worker();
    template<typename T>
    using StartOn = std::function<void(CalendarTodayWorker &, QUuid, CalendarTodayWorker::Done<T>)>;
    template<typename T>
    QCoro::Task<std::expected<T, TodayFailure>> viaWorker(
        std::optional<TodaySourceKind> kind, TodayCancelToken *cancel, StartOn<T> start);
    void retireWorker();

    AccessReader m_readAuthorization;
    WorkerFactory m_makeWorker;
    ZoneReader m_currentZone;
    std::shared_ptr<WorkerSlot> m_worker;
    std::vector<std::unique_ptr<QThread>> m_stoppedThreads;
    quint64 m_epoch = 0;
    TodayStoreAvailability *m_availability = nullptr;
};

} // namespace plenk
