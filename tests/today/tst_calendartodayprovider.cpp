/*
 * Drives a CalendarTodayProvider over the fake store and checks what its callers see: one worker
 * made on demand, access checked again after a fetch, and reads that end as cancelled through a
 * token, a reset or destruction. Fixture wires the provider to the store and counts the workers it
 * makes, while collect turns each coroutine into a result the test can poll. Tests that need a
 * read in flight call hold first and wait for its token in the store, because the fetch starts on
 * the worker's thread.
 */
#include "FakeTodayBackend.h"

#include "today/CalendarTodayProvider.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;
using namespace plenk::test;

namespace {

const QTimeZone newYork("America/New_York");
// Differs from the zone of the shown day, so a test can tell which of the two reached the backend.
const QTimeZone berlin("Europe/Berlin");

TodayInterval shownDay()
{
    // Clocks in New York go forward on this date, so the day lasts 23 hours. Noon lies well clear
    // of the change.
    return dayInterval(QDateTime(QDate(2024, 3, 10), QTime(12, 0), newYork), newYork);
}

// The outcome of a provider read, once it has ended.
template<typename T> auto collect(QCoro::Task<std::expected<T, TodayFailure>> task)
{
    // The outer optional says whether the read has ended, the inner expected whether it succeeded.
    // The callback shares the result, so a read may end after the test has let go of it.
    auto outcome = std::make_shared<std::optional<std::expected<T, TodayFailure>>>();
    task.then([outcome](std::expected<T, TodayFailure> value) { *outcome = std::move(value); });
    return outcome;
}

const TodayFailure cancelled = TodayFailure::cancelled();
const TodayFailure noReadAccess {TodayProviderError::noReadAccess};

struct Fixture {
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    int workersMade = 0;
    // Declared last so that it is destroyed first, while the store and counter its callbacks use
    // still exist. One callback holds this, so a Fixture must stay where it was made.
    std::unique_ptr<CalendarTodayProvider> provider
        = std::make_unique<CalendarTodayProvider>([store = store](TodaySourceKind kind) { return store->access(kind); },
            [this] {
                ++workersMade;
                return makeFakeWorker(store);
            },
            [] { return berlin; });

    void hold()
    {
        // The worker's thread reads answerAtOnce under this mutex.
        QMutexLocker lock(&store->mutex);
        store->answerAtOnce = false;
    }
};

} // namespace

class tst_CalendarTodayProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptySelection_data()
    {
        QTest::addColumn<TodayAccess>("access");
        QTest::addColumn<bool>("refused");
        QTest::newRow("denied") << TodayAccess::denied << true;
        QTest::newRow("full access") << TodayAccess::fullAccess << false;
    }
    void emptySelection()
    {
        QFETCH(TodayAccess, access);
        QFETCH(bool, refused);
        Fixture f;
        f.store->setAccess(access);
        const auto events = collect(f.provider->events({}, shownDay()));
        const auto reminders = collect(f.provider->reminders({}, shownDay()));
        // Checked without waiting: an empty selection has to end inside the call, whether refused
        // or answered with an empty list. That is also why no worker exists afterwards.
        QVERIFY(events->has_value() && reminders->has_value());
        if (refused) {
            QCOMPARE(events->value().error(), noReadAccess);
            QCOMPARE(reminders->value().error(), noReadAccess);
        } else {
            QVERIFY(events->value()->isEmpty());
            QVERIFY(reminders->value()->isEmpty());
        }
        QVERIFY(!f.provider->hasWorker());
    }

    void oneWorkerServesEveryRead()
    {
        Fixture f;
        f.store->sources = {{u"a"_s, TodaySourceKind::reminders, u"A"_s, u"On this computer"_s}};
        f.store->reminders = {{u"a|1"_s, u"a"_s, u"One"_s, shownDay().start, false, false}};
        const auto first = collect(f.provider->sources(TodaySourceKind::reminders));
        const auto second = collect(f.provider->reminders({u"a"_s}, shownDay()));
        QTRY_VERIFY(first->has_value() && second->has_value());
        QCOMPARE(first->value().value(), f.store->sources);
        QCOMPARE(second->value().value(), f.store->reminders);
        // Both reads were started before either was waited for, and they still share one worker
        // and one backend.
        QCOMPARE(f.workersMade, 1);
        QCOMPARE(f.store->backendsMade.load(), 1);
        // The user's zone as it was when the read started.
        QMutexLocker lock(&f.store->mutex);
        QCOMPARE(f.store->lastFallbackZone, berlin);
    }

    void cancellingEndsTheReadAtOnce()
    {
        Fixture f;
        f.hold();
        f.store->events = {{u"C|1"_s, u"C"_s, u"One"_s, shownDay().start, shownDay().start, false}};
        TodayCancelToken token;
        const auto read = collect(f.provider->events({u"C"_s}, shownDay(), &token));
        QTRY_COMPARE(f.store->heldTokens().size(), size_t(1));
        QVERIFY(!read->has_value());
        token.cancel();
        // No event loop runs between the cancel and this check, so the read must end inside
        // cancel() and not wait for the worker.
        QVERIFY(read->has_value());
        QCOMPARE(read->value().error(), cancelled);
        // The store is told, and its answer is dropped.
        QTRY_COMPARE(f.store->cancelledTokens().size(), size_t(1));
        f.store->answer(f.store->heldTokens().front());

        TodayCancelToken already;
        already.cancel();
        // A token cancelled beforehand ends the read within the call, so this too is checked
        // without waiting.
        const auto late = collect(f.provider->sources(TodaySourceKind::calendar, &already));
        QVERIFY(late->has_value());
        QCOMPARE(late->value().error(), cancelled);
    }

    void accessWithdrawnDuringTheRead()
    {
        Fixture f;
        f.hold();
        const auto read = collect(f.provider->sources(TodaySourceKind::calendar));
        QTRY_COMPARE(f.store->heldTokens().size(), size_t(1));
        // Changed once the fetch is running, so the first access check has passed. The store then
        // answers successfully, and the read must still be refused.
        f.store->calendarAccess = TodayAccess::unavailable;
        f.store->answer(f.store->heldTokens().front());
        QTRY_VERIFY(read->has_value());
        QCOMPARE(read->value().error(), noReadAccess);
    }

    void resetOvertakesReadsInFlight()
    {
        Fixture f;
        f.hold();
        const auto overtaken = collect(f.provider->sources(TodaySourceKind::calendar));
        QTRY_COMPARE(f.store->heldTokens().size(), size_t(1));
        f.provider->reset();
        QCOMPARE(f.provider->epoch(), quint64(1));
        // The worker is let go at once, but the overtaken read ends a little later, so it is
        // polled for.
        QVERIFY(!f.provider->hasWorker());
        QTRY_VERIFY(overtaken->has_value());
        QCOMPARE(overtaken->value().error(), cancelled);

        {
            QMutexLocker lock(&f.store->mutex);
            f.store->answerAtOnce = true;
        }
        const auto next = collect(f.provider->sources(TodaySourceKind::calendar));
        QTRY_VERIFY(next->has_value());
        QVERIFY(next->value().has_value());
        // One worker for the overtaken read and one for the read after the reset.
        QCOMPARE(f.workersMade, 2);
    }

    void destructionEndsPendingReads()
    {
        Fixture f;
        f.hold();
        const auto read = collect(f.provider->reminders({u"L"_s}, shownDay()));
        QTRY_COMPARE(f.store->heldTokens().size(), size_t(1));
        // Resets the unique_ptr and so destroys the provider; it is not the provider's own
        // reset().
        f.provider.reset();
        QTRY_VERIFY(read->has_value());
        QCOMPARE(read->value().error(), cancelled);
    }

    void accessRequestGoesThroughTheWorker()
    {
        Fixture f;
        f.store->setAccess(TodayAccess::notDetermined);
        const auto asked = collect(f.provider->requestAccess(TodaySourceKind::calendar));
        // The sleep is taken as the sign that the request has reached the backend. The front()
        // below needs heldAccess to be filled by then.
        QTRY_COMPARE(f.store->sleepCount(), 1);
        // Set before the reply, because the outcome is compared with the access as it stands
        // afterwards.
        f.store->calendarAccess = TodayAccess::fullAccess;
        TodayCalendarBackend::AccessCompletion answer;
        {
            QMutexLocker lock(&f.store->mutex);
            answer = f.store->heldAccess.front();
        }
        answer(true);
        QTRY_VERIFY(asked->has_value());
        QCOMPARE(asked->value().value(), TodayAccess::fullAccess);
    }
};

QTEST_GUILESS_MAIN(tst_CalendarTodayProvider)
#include "tst_calendartodayprovider.moc"
