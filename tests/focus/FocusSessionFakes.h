#pragma once

// Fakes for driving a FocusSession in tests: a hand-set clock, a snapshot store in memory,
// timers fired by hand, and a recorder of intents and cues.

#include "focus/FocusSession.h"

#include <QList>
#include <QPointer>

#include <coroutine>
#include <map>

namespace focus_fakes {

using namespace plenk;

struct Clock {
    double continuous = 100.0;
    double wall = 787000000.0;
    std::optional<QString> bootID = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

    FocusClockSample sample() const { return {wall, continuous, bootID}; }
    FocusSession::SampleClock function() const
    {
        return [this] { return sample(); };
    }
};

// Holds "session.json" as a value; errors can be queued for the next write.
class MemoryStorage final : public FocusRecoveryStorage {
public:
    std::optional<QByteArray> file;
    std::optional<FocusRecoveryError> readError;
    std::optional<FocusRecoveryError> nextWriteError;
    bool nextWriteLandsBeforeFailing = false; // the bytes reach the file, then the write reports failure
    QList<QByteArray> preserved;
    int writes = 0;

    std::expected<std::optional<QByteArray>, FocusRecoveryError> read() override
    {
        if (readError)
            return std::unexpected(*readError);
        return file;
    }

    std::expected<void, FocusRecoveryError> compareAndWrite(
        const QByteArray &bytes, const std::optional<QByteArray> &expected) override
    {
        ++writes;
        if (nextWriteError) {
            const auto error = *std::exchange(nextWriteError, std::nullopt);
            if (std::exchange(nextWriteLandsBeforeFailing, false))
                file = bytes;
            return std::unexpected(error);
        }
        if (file == bytes)
            return {};
        if (file != expected)
            return std::unexpected(FocusRecoveryError::changedStorage);
        file = bytes;
        return {};
    }

    std::expected<std::optional<QString>, FocusRecoveryError> preserveAndReplace(const QByteArray &bytes) override
    {
        ++writes;
        if (!file) {
            file = bytes;
            return std::optional<QString>();
        }
        preserved.append(*file);
        file = bytes;
        return std::optional<QString>(QStringLiteral("preserved"));
    }

    FocusRecoverySnapshot snapshot() const { return FocusRecoverySnapshot::decode(file.value()).value(); }
};

// A timer that fires only when the test says so.
class ManualTimer final : public FocusTaskTimer {
public:
    using FocusTaskTimer::FocusTaskTimer;
    bool startAfter(double seconds) override
    {
        waits.append(seconds);
        armed = true;
        return true;
    }
    void stop() override { armed = false; }
    // Fires even when stopped, as a timer event already queued would: the loop must ignore it.
    void fire()
    {
        armed = false;
        Q_EMIT timeout();
    }
    QList<double> waits;
    bool armed = false;
};

struct Timers {
    std::map<FocusSessionLoop, QPointer<ManualTimer>> latest;
    FocusTaskTimerFactory factory()
    {
        return [this](FocusSessionLoop loop) {
            auto timer = std::make_unique<ManualTimer>();
            latest[loop] = timer.get();
            return timer;
        };
    }
    ManualTimer *operator[](FocusSessionLoop loop) { return latest[loop].data(); }
    // Whether the loop's newest timer waits to fire: a cancelled or ended loop never does.
    bool running(FocusSessionLoop loop)
    {
        const ManualTimer *timer = latest[loop].data();
        return timer && timer->armed;
    }
};

struct Recorder {
    QList<FocusNotificationIntent> intents;
    QList<FocusCue> cues;
    FocusSession::IntentSink intentSink()
    {
        return [this](const FocusNotificationIntent &intent) { intents.append(intent); };
    }
    FocusSession::CueSink cueSink()
    {
        return [this](FocusCue cue) { cues.append(cue); };
    }
    void clear()
    {
        intents.clear();
        cues.clear();
    }
};

// A cancellation step that waits until the test releases it.
struct Gate {
    std::coroutine_handle<> waiter;
    bool result = false;
    bool released = false;

    auto operator co_await()
    {
        struct Awaiter {
            Gate &gate;
            bool await_ready() const noexcept { return gate.released; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { gate.waiter = handle; }
            bool await_resume() const noexcept { return gate.result; }
        };
        return Awaiter {*this};
    }
    void release(bool value)
    {
        result = value;
        released = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
    FocusSession::CancellationStep step()
    {
        return [this]() -> QCoro::Task<bool> { co_return co_await *this; };
    }
};

inline FocusSession::CancellationStep answer(bool value)
{
    return [value]() -> QCoro::Task<bool> { co_return value; };
}

} // namespace focus_fakes
