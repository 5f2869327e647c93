/*
 * Stands in for the calendar store and the clock behind a CalendarTodayWorker, so that a test
 * decides when a fetch answers and when a wait runs out. makeFakeWorker hands the worker three
 * callbacks over one shared FakeStore: one makes the backend, one reads access, one starts a
 * sleep. A held fetch leaves its token and completion in the store, where the test's thread finds
 * and answers it. The store's mutex guards these records, and completions run after it is
 * released. WorkerRun ends the worker and joins its thread when the test's scope closes.
 */
#pragma once

#include "today/CalendarTodayWorker.h"
#include "today/TodayCalendarBackend.h"

#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <variant>

// A calendar store and a sleep for the worker's thread that the test drives from its own
// thread: fetches wait until answered (or answer at once when told to), sleeps until released.
namespace plenk::test {

struct FakeStore {
    QMutex mutex;
    // Atomic because access() reads both without the mutex, so a test can change access while a
    // read is under way.
    std::atomic<TodayAccess> calendarAccess = TodayAccess::fullAccess;
    std::atomic<TodayAccess> remindersAccess = TodayAccess::fullAccess;
    std::atomic<int> backendsMade = 0;
    // Answer fetches at once with these lists; otherwise hold them.
    bool answerAtOnce = true;
    QList<TodaySource> sources;
    QList<TodayEvent> events;
    QList<TodayReminder> reminders;
    std::optional<std::expected<bool, TodayProviderError>> accessAnswer; // none: hold
    bool startNothing = false; // fetches return no token

    using Completion = std::variant<TodayCalendarBackend::Completion<TodaySource>,
        TodayCalendarBackend::Completion<TodayEvent>, TodayCalendarBackend::Completion<TodayReminder>>;
    // Entries stay after an answer or a cancel, so a test can answer the same token again to play
    // a late answer. Tokens count up, so the map's order is the order in which fetches started.
    std::map<TodayCalendarBackend::Token, Completion> held;
    std::vector<TodayCalendarBackend::Token> cancelled;
    std::vector<TodayCalendarBackend::AccessCompletion> heldAccess;
    int accessAsked = 0;
    QTimeZone lastFallbackZone;
    // Starts at 1 because start() returns 0 for a fetch that did not begin.
    TodayCalendarBackend::Token nextToken = 1;

    // One record is shared by this list and its FakeSleepHandle. It stays listed once the handle
    // is gone, with alive false, so the indexes tests use do not shift.
    struct Sleep {
        double seconds = 0;
        std::function<void()> elapsed;
        bool alive = true;
    };
    std::vector<std::shared_ptr<Sleep>> sleeps;

    TodayAccess access(TodaySourceKind kind) const
    {
        return kind == TodaySourceKind::calendar ? calendarAccess.load() : remindersAccess.load();
    }
    void setAccess(TodayAccess access)
    {
        calendarAccess = access;
        remindersAccess = access;
    }

    std::vector<TodayCalendarBackend::Token> heldTokens()
    {
        QMutexLocker lock(&mutex);
        std::vector<TodayCalendarBackend::Token> tokens;
        for (const auto &entry : held)
            tokens.push_back(entry.first);
        return tokens;
    }
    std::vector<TodayCalendarBackend::Token> cancelledTokens()
    {
        QMutexLocker lock(&mutex);
        return cancelled;
    }
    // Answers a held fetch with its kind's list, or with a failure.
    void answer(TodayCalendarBackend::Token token, bool fail = false)
    {
        Completion completion;
        {
            QMutexLocker lock(&mutex);
            // Copied out so the call below runs unlocked: a completion that leads back to the
            // backend would take this same non-recursive mutex. A token that was not held makes
            // at() throw.
            completion = held.at(token);
        }
        // The variant's alternative tells which kind of fetch is waiting, so the overload chosen
        // also chooses the list. An empty optional stands for a failed fetch.
        struct Answer {
            FakeStore *store;
            bool fail;
            void operator()(const TodayCalendarBackend::Completion<TodaySource> &done) const
            {
                fail ? done(std::nullopt) : done(store->sources);
            }
            void operator()(const TodayCalendarBackend::Completion<TodayEvent> &done) const
            {
                fail ? done(std::nullopt) : done(store->events);
            }
            void operator()(const TodayCalendarBackend::Completion<TodayReminder> &done) const
            {
                fail ? done(std::nullopt) : done(store->reminders);
            }
        };
        std::visit(Answer {this, fail}, completion);
    }
    int sleepCount()
    {
        QMutexLocker lock(&mutex);
        return int(sleeps.size());
    }
    std::shared_ptr<Sleep> sleepAt(int index)
    {
        QMutexLocker lock(&mutex);
        return sleeps.at(size_t(index));
    }
    bool sleepAlive(int index)
    {
        QMutexLocker lock(&mutex);
        return sleeps.at(size_t(index))->alive;
    }
    // Lets a sleep end, as its clock would.
    void release(int index)
    {
        std::function<void()> elapsed;
        {
            QMutexLocker lock(&mutex);
            if (!sleeps.at(size_t(index))->alive)
                return;
            // Copied so it can run unlocked: if it destroys the sleep's handle, ~FakeSleepHandle
            // takes this mutex too.
            elapsed = sleeps.at(size_t(index))->elapsed;
        }
        elapsed();
    }
};

class FakeBackend final : public TodayCalendarBackend {
public:
    explicit FakeBackend(std::shared_ptr<FakeStore> store)
        : m_store(std::move(store))
    {
        ++m_store->backendsMade;
    }

    Token listSources(TodaySourceKind, Completion<TodaySource> done) override { return start(std::move(done)); }
    Token fetchEvents(const QSet<QString> &, const TodayInterval &, Completion<TodayEvent> done) override
    {
        return start(std::move(done));
    }
    Token fetchReminders(
        const QSet<QString> &, const TodayInterval &, const QTimeZone &zone, Completion<TodayReminder> done) override
    {
        {
            QMutexLocker lock(&m_store->mutex);
            m_store->lastFallbackZone = zone;
        }
        return start(std::move(done));
    }
    void cancelFetch(Token token) override
    {
        QMutexLocker lock(&m_store->mutex);
        // The cancel is noted but the held completion is kept, as a real store might still answer.
        m_store->cancelled.push_back(token);
    }
    void requestFullAccess(TodaySourceKind, AccessCompletion done) override
    {
        QMutexLocker lock(&m_store->mutex);
        ++m_store->accessAsked;
        // Tests whether an answer is set, not whether it grants: a stored false or error is
        // delivered as well. The zero timer delivers it from the thread's event loop, after this
        // call has returned.
        if (const auto answer = m_store->accessAnswer)
            QTimer::singleShot(0, [done, answer] { done(*answer); });
        else
            m_store->heldAccess.push_back(std::move(done));
    }

private:
    template<typename T> Token start(Completion<T> done)
    {
        QMutexLocker lock(&m_store->mutex);
        // Nothing is stored and no number is used up: if the last token was 2, the next fetch that
        // does start gets 3.
        if (m_store->startNothing)
            return 0;
        const Token token = m_store->nextToken++;
        if (m_store->answerAtOnce) {
            const auto store = m_store;
            // Runs from the calling thread's event loop, so the caller has its token before the
            // answer comes. The captured store outlives the backend if need be, and the lists are
            // read when the timer fires.
            QTimer::singleShot(0, [store, done] {
                if constexpr (std::is_same_v<T, TodaySource>)
                    done(store->sources);
                else if constexpr (std::is_same_v<T, TodayEvent>)
                    done(store->events);
                else
                    done(store->reminders);
            });
        } else {
            m_store->held.emplace(token, std::move(done));
        }
        return token;
    }

    std::shared_ptr<FakeStore> m_store;
};

// A sleep handle: its destruction is the cancelled wait.
class FakeSleepHandle final : public QObject {
public:
    FakeSleepHandle(std::shared_ptr<FakeStore> store, std::shared_ptr<FakeStore::Sleep> sleep)
        : m_store(std::move(store))
        , m_sleep(std::move(sleep))
    {
    }
    ~FakeSleepHandle() override
    {
        // Tests read alive from their own thread. The locker is a local, so it unlocks before
        // m_store lets go of the store.
        QMutexLocker lock(&m_store->mutex);
        m_sleep->alive = false;
    }

private:
    std::shared_ptr<FakeStore> m_store;
    std::shared_ptr<FakeStore::Sleep> m_sleep;
};

// A worker on the fake store, stopped and joined when this goes.
class WorkerRun final {
public:
    explicit WorkerRun(const std::shared_ptr<FakeStore> &store);
    ~WorkerRun()
    {
        std::unique_ptr<QThread> thread(m_worker->stop());
        // The thread must have finished before the unique_ptr deletes it, since destroying a
        // running QThread is fatal.
        thread->wait();
    }
    CalendarTodayWorker *operator->() const { return m_worker; }
    CalendarTodayWorker &operator*() const { return *m_worker; }

private:
    CalendarTodayWorker *m_worker;
};

inline std::unique_ptr<CalendarTodayWorker> makeFakeWorker(const std::shared_ptr<FakeStore> &store)
{
    return std::make_unique<CalendarTodayWorker>([store] { return std::make_unique<FakeBackend>(store); },
        [store](TodaySourceKind kind) { return store->access(kind); },
        [store](double seconds, std::function<void()> elapsed) -> std::unique_ptr<QObject> {
            auto sleep = std::make_shared<FakeStore::Sleep>(FakeStore::Sleep {seconds, std::move(elapsed), true});
            // Constructing the handle below takes no lock, so it can happen while this one is
            // held.
            QMutexLocker lock(&store->mutex);
            store->sleeps.push_back(sleep);
            return std::make_unique<FakeSleepHandle>(store, sleep);
        });
}

} // namespace plenk::test

namespace plenk::test {
// Defined down here because it needs makeFakeWorker. The pointer is released from its unique_ptr,
// and the destructor ends the worker through stop() instead.
inline WorkerRun::WorkerRun(const std::shared_ptr<FakeStore> &store)
    : m_worker(makeFakeWorker(store).release())
{
}
} // namespace plenk::test
