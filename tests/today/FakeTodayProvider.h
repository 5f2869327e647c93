/*
 * Answers a controller's reads and refresh waits on the test's own thread, using coroutines parked
 * at gates instead of timers. Each read passes through begin, which logs a Call with copies of the
 * current lists and a gate, then awaits that gate. The gate is opened by the test, by a cancelled
 * token, or at the start when hold is off. Finished calls stay in the log, so an index taken
 * before a wait is still right after it. FakeSleep parks its pauses at the same kind of gate,
 * whose result tells a pause that ended from one that was abandoned.
 */
#pragma once

#include "today/TodayController.h"
#include "today/TodayProviding.h"

#include <QPointer>

#include <coroutine>
#include <memory>

// A main-thread Today provider and refresh sleep for controller tests: calls answer at once
// from the lists below, or wait until the test releases them; a cancelled token or a destroyed
// sleep context ends the wait at once.
namespace plenk::test {

// Opens once and has room for one waiter. The first value stands: open(true) followed by
// open(false) leaves result true.
struct Gate {
    std::coroutine_handle<> waiter;
    bool opened = false;
    bool result = true;
    void open(bool value)
    {
        if (opened)
            return;
        // State is set before resuming, because the resumed coroutine reads result straight away
        // and may reach this gate again.
        opened = true;
        result = value;
        // The handle is cleared before the resume, so it cannot be resumed twice. The coroutine
        // may run to its end inside this call.
        if (const auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

// A gate that is already open lets the coroutine carry on without suspending. The shared pointer
// keeps the gate alive during the wait.
struct GateWait {
    std::shared_ptr<Gate> gate;
    bool await_ready() const noexcept { return gate->opened; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { gate->waiter = h; }
    bool await_resume() const noexcept { return gate->result; }
};

class FakeTodayProvider final : public TodayProviding {
public:
    struct Call {
        QString what; // "sources", "events" or "reminders"
        TodaySourceKind kind;
        QSet<QString> selected;
        std::shared_ptr<Gate> gate; // while held
        bool cancelled = false;
        // The answer as the lists stood when the call was made.
        QList<TodaySource> sources;
        QList<TodayEvent> events;
        QList<TodayReminder> reminders;
    };

    QHash<TodaySourceKind, TodayAccess> access {
        {TodaySourceKind::calendar, TodayAccess::fullAccess}, {TodaySourceKind::reminders, TodayAccess::fullAccess}};
    QList<TodaySource> sourceList;
    QList<TodayEvent> eventList;
    QList<TodayReminder> reminderList;
    // Answered instead of the kind's items (or sources) while set.
    QHash<TodaySourceKind, TodayFailure> itemsFailure;
    QHash<TodaySourceKind, TodayFailure> sourcesFailure;
    bool hold = false;
    // Held calls see their token cancelled but still answer when released.
    bool ignoreCancel = false;
    QList<Call> calls;

    TodayAccess readAuthorization(TodaySourceKind kind) const override
    {
        // A kind taken out of the hash reads as not determined.
        return access.value(kind, TodayAccess::notDetermined);
    }
    QCoro::Task<std::expected<QList<TodaySource>, TodayFailure>> sources(
        TodaySourceKind kind, TodayCancelToken *cancel) override
    {
        // Kept as an index, not a reference: calls may grow during the wait and move its elements.
        const qsizetype index = begin(QStringLiteral("sources"), kind, {}, cancel);
        GateWait wait {gateOf(index)};
        co_await wait;
        if (calls[index].cancelled && !ignoreCancel)
            co_return std::unexpected(TodayFailure::cancelled());
        // Looked up after the wait, so a failure set while the call is held still applies to it,
        // whereas the list it would return was fixed at the call. A cancel takes precedence over
        // both.
        if (sourcesFailure.contains(kind))
            co_return std::unexpected(sourcesFailure.value(kind));
        co_return calls[index].sources;
    }
    QCoro::Task<std::expected<QList<TodayEvent>, TodayFailure>> events(
        QSet<QString> selected, TodayInterval, TodayCancelToken *cancel) override
    {
        const qsizetype index = begin(QStringLiteral("events"), TodaySourceKind::calendar, selected, cancel);
        GateWait wait {gateOf(index)};
        co_await wait;
        if (calls[index].cancelled && !ignoreCancel)
            co_return std::unexpected(TodayFailure::cancelled());
        if (itemsFailure.contains(TodaySourceKind::calendar))
            co_return std::unexpected(itemsFailure.value(TodaySourceKind::calendar));
        co_return calls[index].events;
    }
    QCoro::Task<std::expected<QList<TodayReminder>, TodayFailure>> reminders(
        QSet<QString> selected, TodayInterval, TodayCancelToken *cancel) override
    {
        const qsizetype index = begin(QStringLiteral("reminders"), TodaySourceKind::reminders, selected, cancel);
        GateWait wait {gateOf(index)};
        co_await wait;
        if (calls[index].cancelled && !ignoreCancel)
            co_return std::unexpected(TodayFailure::cancelled());
        if (itemsFailure.contains(TodaySourceKind::reminders))
            co_return std::unexpected(itemsFailure.value(TodaySourceKind::reminders));
        co_return calls[index].reminders;
    }
    QCoro::Task<std::expected<TodayAccess, TodayFailure>> requestAccess(TodaySourceKind kind) override
    {
        // Answers without a gate and without an entry in calls, so hold does not delay it and
        // heldCount does not see it.
        co_return access.value(kind, TodayAccess::notDetermined);
    }
    void reset() override { }

    // Changing the access hash sends no signal, so a test sets the new access first and then calls
    // this.
    void announceAccess() { Q_EMIT accessChanged(); }

    // Calls still waiting.
    [[nodiscard]] qsizetype heldCount() const
    {
        return std::ranges::count_if(calls, [](const Call &c) { return c.gate && !c.gate->opened; });
    }
    // Lets the oldest waiting call answer; false when none waits.
    bool releaseNext()
    {
        for (Call &call : calls) {
            if (call.gate && !call.gate->opened) {
                // Opening the gate resumes the reader, which may make new calls and so move the
                // list under the loop. The copied pointer keeps the gate alive, and the loop is
                // left right after.
                const auto gate = call.gate;
                gate->open(true);
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] int cancelledCount() const
    {
        return int(std::ranges::count_if(calls, [](const Call &c) { return c.cancelled; }));
    }
    [[nodiscard]] QStringList callNames() const
    {
        QStringList names;
        // Lists held, finished and cancelled calls alike, in the order they were made.
        for (const Call &c : calls)
            names.append(storedText(c.kind) + u':' + c.what);
        return names;
    }

private:
    qsizetype begin(const QString &what, TodaySourceKind kind, const QSet<QString> &selected, TodayCancelToken *cancel)
    {
        auto gate = std::make_shared<Gate>();
        calls.append({what, kind, selected, gate, false, sourceList, eventList, reminderList});
        const qsizetype index = calls.size() - 1;
        if (cancel && cancel->isCancelled()) {
            // The gate opens before anyone waits, so the read does not suspend. With ignoreCancel
            // set it goes on to its normal answer.
            calls[index].cancelled = true;
            gate->open(true);
        } else if (cancel) {
            // The token is also the connection's context, so the connection ends with it. A cancel
            // that comes after the gate has opened is not counted.
            connect(cancel, &TodayCancelToken::cancelled, cancel, [this, index, gate] {
                if (gate->opened)
                    return;
                // Must be set before the gate opens, since opening it resumes the read, which
                // checks this flag at once.
                calls[index].cancelled = true;
                if (!ignoreCancel)
                    gate->open(true);
            });
        }
        // No coroutine waits here yet, as callers await after begin returns, so setting the flag
        // is enough.
        if (!hold)
            gate->opened = true;
        return index;
    }
    std::shared_ptr<Gate> gateOf(qsizetype index) const { return calls[index].gate; }
};

// A refresh sleep that waits until the test releases it or its context goes.
struct FakeSleep {
    struct Pause {
        double seconds;
        std::shared_ptr<Gate> gate;
    };
    QList<Pause> pauses;

    TodayController::RefreshSleep function()
    {
        // The returned function points at this object, which must outlive the controller's use of
        // it.
        return [this](QObject *context, double seconds) { return sleep(context, seconds); };
    }
    QCoro::Task<bool> sleep(QObject *context, double seconds)
    {
        auto gate = std::make_shared<Gate>();
        pauses.append({seconds, gate});
        // The lambda shares the gate, so it works even after the pause is over. An abandoned wait
        // yields false; if the gate is already open this does nothing.
        QObject::connect(context, &QObject::destroyed, [gate] { gate->open(false); });
        GateWait wait {gate};
        const bool slept = co_await wait;
        co_return slept;
    }
    [[nodiscard]] qsizetype waiting() const
    {
        return std::ranges::count_if(pauses, [](const Pause &p) { return !p.gate->opened; });
    }
    // -1 means that no pause has been asked for.
    [[nodiscard]] double lastSeconds() const { return pauses.isEmpty() ? -1 : pauses.last().seconds; }
    // Ends the newest waiting pause as slept.
    bool release()
    {
        // Searches from the end, the reverse of releaseNext: with three pauses and the last
        // already open, index 1 is released.
        for (qsizetype i = pauses.size() - 1; i >= 0; --i) {
            if (!pauses[i].gate->opened) {
                const auto gate = pauses[i].gate;
                gate->open(true);
                return true;
            }
        }
        return false;
    }
};

} // namespace plenk::test
