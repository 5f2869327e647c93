#pragma once

#include "today/TodayCalendarBackend.h"
#include "today/TodayModel.h"

#include <QSet>
#include <QObject>
#include <QUuid>

#include <any>
#include <atomic>
#include <expected>
#include <functional>
#include <map>
#include <memory>

class QThread;

namespace plenk {

// Does all of Today's work with the calendar store on a thread of its own, with an event loop:
// the store's client library answers on the GLib context of the thread that called it, so a
// pool thread would not do. Every operation is asked for from any thread under a request
// identifier and answers once, on the worker's thread, through its `done`. Whoever removes a
// pending request from its map (the answer, its time-out, a cancel, or retirement) is the one
// that answers it; every later ending finds nothing.
class CalendarTodayWorker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarTodayWorker)
public:
    using BackendFactory = std::function<std::unique_ptr<TodayCalendarBackend>()>;
    // Callable from any thread.
    using AccessReader = std::function<TodayAccess(TodaySourceKind)>;
    // Starts a wait of `seconds` on the worker's thread that calls `elapsed` once, unless the
    // returned handle is destroyed first.
    using Sleep = std::function<std::unique_ptr<QObject>(double seconds, std::function<void()> elapsed)>;
    template<typename T> using Done = std::function<void(std::expected<T, TodayFailure>)>;

    static constexpr double fetchTimeoutSeconds = 15.0;
    static constexpr double accessTimeoutSeconds = 60.0;

    // Starts the worker's thread and moves the worker onto it. No backend exists until the first
    // operation that needs one.
    CalendarTodayWorker(BackendFactory makeBackend, AccessReader readAuthorization, Sleep sleep);
    ~CalendarTodayWorker() override;

    // The default sleep: a timer on the boot-time clock, which keeps counting through suspend.
    [[nodiscard]] static Sleep bootTimeSleep();

    // Any thread, never waits. From then on every operation ends cancelled and every pending
    // request is ended cancelled; it never goes back.
    void retire();
    [[nodiscard]] bool isRetired() const { return m_retired.load(); }

    // Retires the worker, lets it end its requests and drop its backend on its own thread, and
    // quits that thread; the worker deletes itself there. Call once, from the owning thread,
    // then join with thread()->wait() (or let the QThread finish on its own).
    [[nodiscard]] QThread *stop();

    void sources(QUuid id, TodaySourceKind kind, Done<QList<TodaySource>> done);
    void events(QUuid id, QSet<QString> selected, TodayInterval interval, Done<QList<TodayEvent>> done);
    void reminders(QUuid id, QSet<QString> selected, TodayInterval interval, QTimeZone fallbackZone,
        Done<QList<TodayReminder>> done);
    void requestAccess(QUuid id, TodaySourceKind kind, Done<TodayAccess> done);
    // Ends the request cancelled when it is still pending, cancelling its fetch.
    void cancel(QUuid id);

private:
    using ReadOutcome = std::expected<std::any, TodayProviderError>;
    struct ReadRequest {
        std::function<void(std::expected<std::any, TodayFailure>)> resume;
        TodayCalendarBackend::Token token = 0;
        std::unique_ptr<QObject> timeout;
    };
    struct AccessRequest {
        std::function<void(std::expected<bool, TodayFailure>)> resume;
        std::unique_ptr<QObject> timeout;
    };

    template<typename T>
    void startRead(QUuid id, TodaySourceKind kind, Done<QList<T>> done,
        std::function<TodayCalendarBackend::Token(TodayCalendarBackend &, TodayCalendarBackend::Completion<T>)> start,
        std::function<QList<T>(QList<T>)> cut);
    void startAccessRequest(QUuid id, TodaySourceKind kind, Done<TodayAccess> done);

    [[nodiscard]] std::optional<TodayFailure> checkReadAccess(TodaySourceKind kind) const;
    TodayCalendarBackend &backend();
    void finishRead(QUuid id, ReadOutcome outcome, bool cancelFetch);
    void cancelRead(QUuid id);
    void finishAccessRequest(QUuid id, std::expected<bool, TodayProviderError> outcome);
    void cancelAccessRequest(QUuid id);
    void cancelAllRequests();
    // Runs `work` on the worker's thread, later; dropped when the worker is gone.
    void post(std::function<void()> work);

    BackendFactory m_makeBackend;
    AccessReader m_readAuthorization;
    Sleep m_sleep;
    std::unique_ptr<TodayCalendarBackend> m_backend;
    std::map<QUuid, ReadRequest> m_readRequests;
    std::map<QUuid, AccessRequest> m_accessRequests;
    std::atomic<bool> m_retired = false;
    QThread *m_thread = nullptr;
};

} // namespace plenk
