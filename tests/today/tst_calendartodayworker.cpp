/*
 * Calls CalendarTodayWorker straight from the test's thread, with the fake store as its backend
 * and clock. Each request carries an id and a callback; Answers gathers what the callbacks deliver
 * on the worker's thread, so a test polls the count and then reads the entry. Together the tests
 * cover how a request can end: with a result, a failure, a timeout, a cancel or a retirement. In
 * each test the Answers are declared before the WorkerRun, so the worker's thread is joined before
 * the objects its callbacks write to are gone.
 */
#include "FakeTodayBackend.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace plenk;
using namespace plenk::test;

namespace {

const QTimeZone zone("America/New_York");

TodayInterval shownDay()
{
    return dayInterval(QDateTime(QDate(2024, 3, 10), QTime(12, 0), zone), zone);
}

QDateTime at(int hour)
{
    // Hour 0 is the midnight at which the shown day begins.
    return QDateTime(QDate(2024, 3, 10), QTime(hour, 0), zone);
}

// Answers delivered on the worker's thread, read by the test.
template<typename T> class Answers {
public:
    // The callback points at this object, which must outlive any request that holds it.
    CalendarTodayWorker::Done<T> done()
    {
        return [this](std::expected<T, TodayFailure> answer) {
            QMutexLocker lock(&m_mutex);
            m_got.push_back(std::move(answer));
        };
    }
    int count()
    {
        QMutexLocker lock(&m_mutex);
        return int(m_got.size());
    }
    // Returns a copy, since a later answer can move the vector's storage once the lock is
    // released. An index not yet delivered makes at() throw, so tests check count() first.
    std::expected<T, TodayFailure> at(int index)
    {
        QMutexLocker lock(&m_mutex);
        return m_got.at(size_t(index));
    }

private:
    QMutex m_mutex;
    std::vector<std::expected<T, TodayFailure>> m_got;
};

const TodayFailure cancelled = TodayFailure::cancelled();
TodayFailure failed(TodayProviderError error)
{
    return {error};
}

// Every request posted before this one has been handled once its answer is in: the worker
// takes requests one at a time, in order.
void settle(CalendarTodayWorker &worker)
{
    Answers<TodayAccess> marker;
    // Works as a marker in both states it is used in: with full access the answer comes without
    // asking the user, and a retired worker answers cancelled. Either way exactly one answer
    // arrives.
    worker.requestAccess(QUuid::createUuid(), TodaySourceKind::calendar, marker.done());
    QTRY_COMPARE(marker.count(), 1);
}

} // namespace

class tst_CalendarTodayWorker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourcesPassUnchangedAndTheBackendIsMadeOnce()
    {
        auto store = std::make_shared<FakeStore>();
        // Listed out of order and with one name missing, so the comparison below would show any
        // sorting or filling in.
        store->sources = {{u"b"_s, TodaySourceKind::calendar, u"B"_s, u"On this computer"_s},
            {u"a"_s, TodaySourceKind::calendar, QString(), u"Work"_s}};
        Answers<QList<TodaySource>> answers;
        WorkerRun worker(store);
        // Creating the worker does not create the backend; the first read does, and the second
        // read uses the same one.
        QCOMPARE(store->backendsMade.load(), 0);
        worker->sources(QUuid::createUuid(), TodaySourceKind::calendar, answers.done());
        worker->sources(QUuid::createUuid(), TodaySourceKind::calendar, answers.done());
        QTRY_COMPARE(answers.count(), 2);
        QCOMPARE(answers.at(0).value(), store->sources);
        QCOMPARE(store->backendsMade.load(), 1);
    }

    void eventsAreCutToSelectedCalendarsAndTheDay()
    {
        auto store = std::make_shared<FakeStore>();
        // Four events of which two should remain. The one in calendar X is not selected, and the
        // one from yesterday ends at the very midnight where the day starts, so it touches the day
        // without overlapping it. The 15:00 event comes before the 9:00 one to show that the
        // result is sorted by start.
        store->events = {
            {u"C|late"_s, u"C"_s, u"Late"_s, at(15), at(16), false},
            {u"X|other"_s, u"X"_s, u"Other calendar"_s, at(9), at(10), false},
            {u"C|yesterday"_s, u"C"_s, u"Yesterday"_s, at(0).addDays(-1), at(0), false},
            {u"C|early"_s, u"C"_s, u"Early"_s, at(9), at(10), false},
        };
        Answers<QList<TodayEvent>> answers;
        WorkerRun worker(store);
        worker->events(QUuid::createUuid(), {u"C"_s}, shownDay(), answers.done());
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.at(0).value().size(), 2);
        QCOMPARE(answers.at(0).value().at(0).id, u"C|early"_s);
        QCOMPARE(answers.at(0).value().at(1).id, u"C|late"_s);
    }

    void emptySelectionReadsNothing_data()
    {
        QTest::addColumn<TodayAccess>("access");
        QTest::addColumn<bool>("refused");
        QTest::newRow("full access") << TodayAccess::fullAccess << false;
        QTest::newRow("unavailable") << TodayAccess::unavailable << true;
    }
    void emptySelectionReadsNothing()
    {
        QFETCH(TodayAccess, access);
        QFETCH(bool, refused);
        auto store = std::make_shared<FakeStore>();
        store->setAccess(access);
        Answers<QList<TodayEvent>> events;
        Answers<QList<TodayReminder>> reminders;
        WorkerRun worker(store);
        worker->events(QUuid::createUuid(), {}, shownDay(), events.done());
        worker->reminders(QUuid::createUuid(), {}, shownDay(), zone, reminders.done());
        // Waiting for the reminders is enough: the events request was posted first and requests
        // are taken in order, so its answer is already in.
        QTRY_COMPARE(reminders.count(), 1);
        QCOMPARE(events.count(), 1);
        if (refused) {
            QCOMPARE(events.at(0).error(), failed(TodayProviderError::noReadAccess));
            QCOMPARE(reminders.at(0).error(), failed(TodayProviderError::noReadAccess));
        } else {
            QVERIFY(events.at(0).value().isEmpty());
            QVERIFY(reminders.at(0).value().isEmpty());
        }
        // Access alone decides the outcome here, so neither row needs a backend.
        QCOMPARE(store->backendsMade.load(), 0);
    }

    void accessLostDuringTheRead()
    {
        auto store = std::make_shared<FakeStore>();
        // Set before the worker exists, so no lock is needed yet.
        store->answerAtOnce = false;
        store->reminders = {{u"L|r"_s, u"L"_s, u"R"_s, at(9), true, false}};
        Answers<QList<TodayReminder>> answers;
        WorkerRun worker(store);
        worker->reminders(QUuid::createUuid(), {u"L"_s}, shownDay(), zone, answers.done());
        QTRY_COMPARE(store->heldTokens().size(), size_t(1));
        // By now the fetch is held, so the check before it has passed. The answer carries a valid
        // reminder, which must be withheld because access is read again at the end.
        store->remindersAccess = TodayAccess::unavailable;
        store->answer(store->heldTokens().front());
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.at(0).error(), failed(TodayProviderError::noReadAccess));
    }

    void storeFailureAndNothingStarted()
    {
        auto store = std::make_shared<FakeStore>();
        store->answerAtOnce = false;
        Answers<QList<TodaySource>> failedRead;
        Answers<QList<TodayReminder>> noList;
        WorkerRun worker(store);
        worker->sources(QUuid::createUuid(), TodaySourceKind::reminders, failedRead.done());
        QTRY_COMPARE(store->heldTokens().size(), size_t(1));
        // The flag makes the fake deliver an empty optional, which the worker reports as
        // readFailed.
        store->answer(store->heldTokens().front(), true);
        QTRY_COMPARE(failedRead.count(), 1);
        QCOMPARE(failedRead.at(0).error(), failed(TodayProviderError::readFailed));

        {
            // The worker's thread is running by now and reads this flag under the mutex.
            QMutexLocker lock(&store->mutex);
            store->startNothing = true;
        }
        worker->reminders(QUuid::createUuid(), {u"gone"_s}, shownDay(), zone, noList.done());
        QTRY_COMPARE(noList.count(), 1);
        // The backend returned token 0, so there was no fetch to wait for. That counts as an empty
        // list, not as a failure.
        QVERIFY(noList.at(0).value().isEmpty());
    }

    void timeOutCancelsTheFetchOnceAndDropsTheLateAnswer()
    {
        auto store = std::make_shared<FakeStore>();
        store->answerAtOnce = false;
        Answers<QList<TodayEvent>> answers;
        WorkerRun worker(store);
        worker->events(QUuid::createUuid(), {u"C"_s}, shownDay(), answers.done());
        QTRY_COMPARE(store->sleepCount(), 1);
        // A read is given 15 seconds, an access request 60, as accessRequest checks.
        QCOMPARE(store->sleepAt(0)->seconds, 15.0);
        const auto token = store->heldTokens().front();

        // Ends the wait without any real time passing.
        store->release(0);
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.at(0).error(), failed(TodayProviderError::timedOut));
        // Compared without polling, so the fetch has to be cancelled before the timeout is
        // delivered.
        QCOMPARE(store->cancelledTokens(), std::vector {token});

        // The fake keeps a cancelled completion, so the same token can still be answered. This and
        // the second release are the late arrivals that must change nothing.
        store->answer(token);
        store->release(0);
        // Gives whatever the two late calls posted to the worker time to be handled, so the
        // unchanged counts below mean something.
        settle(*worker);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(store->cancelledTokens().size(), size_t(1));
    }

    void cancelEndsOnlyItsOwnRequest()
    {
        auto store = std::make_shared<FakeStore>();
        store->answerAtOnce = false;
        store->reminders = {{u"L|r"_s, u"L"_s, u"R"_s, at(9), true, false}};
        Answers<QList<TodayReminder>> first;
        Answers<QList<TodayReminder>> second;
        WorkerRun worker(store);
        const QUuid firstID = QUuid::createUuid();
        worker->reminders(firstID, {u"L"_s}, shownDay(), zone, first.done());
        worker->reminders(QUuid::createUuid(), {u"L"_s}, shownDay(), zone, second.done());
        // Two sleeps show that both requests are under way, each with its own time limit.
        QTRY_COMPARE(store->sleepCount(), 2);
        // Tokens come back in ascending order, so index 0 belongs to the first request and index 1
        // to the second.
        const auto tokens = store->heldTokens();
        QCOMPARE(tokens.size(), size_t(2));

        worker->cancel(firstID);
        QTRY_COMPARE(first.count(), 1);
        QCOMPARE(first.at(0).error(), cancelled);
        QCOMPARE(store->cancelledTokens(), std::vector {tokens.at(0)});
        // The handle is already destroyed when the answer arrives, so a finished request leaves no
        // wait behind. The second request's sleep must still be running.
        QVERIFY(!store->sleepAlive(0));
        QVERIFY(store->sleepAlive(1));
        QCOMPARE(second.count(), 0);

        store->answer(tokens.at(1));
        QTRY_COMPARE(second.count(), 1);
        QCOMPARE(second.at(0).value().size(), 1);
        // A normal answer ends the wait just as a cancel does.
        QVERIFY(!store->sleepAlive(1));
    }

    void retireEndsEverythingOnce()
    {
        auto store = std::make_shared<FakeStore>();
        store->answerAtOnce = false;
        // Calendars become readable on the next line while reminders stay undecided. That leaves
        // one fetch and one access request pending at the same time.
        store->setAccess(TodayAccess::notDetermined);
        store->calendarAccess = TodayAccess::fullAccess;
        Answers<QList<TodayEvent>> pending;
        Answers<TodayAccess> asking;
        Answers<QList<TodaySource>> after;
        Answers<TodayAccess> accessAfter;
        WorkerRun worker(store);
        worker->events(QUuid::createUuid(), {u"C"_s}, shownDay(), pending.done());
        worker->requestAccess(QUuid::createUuid(), TodaySourceKind::reminders, asking.done());
        QTRY_COMPARE(store->sleepCount(), 2);

        worker->retire();
        // A second call must add no further answers or cancels.
        worker->retire();
        // Read right after retire() returns, without waiting for the worker's thread.
        QVERIFY(worker->isRetired());
        QTRY_COMPARE(asking.count(), 1);
        QTRY_COMPARE(pending.count(), 1);
        QCOMPARE(pending.at(0).error(), cancelled);
        QCOMPARE(asking.at(0).error(), cancelled);
        // The event fetch is the one with a token; the access request has none to cancel.
        QCOMPARE(store->cancelledTokens().size(), size_t(1));

        worker->sources(QUuid::createUuid(), TodaySourceKind::calendar, after.done());
        worker->requestAccess(QUuid::createUuid(), TodaySourceKind::calendar, accessAfter.done());
        // Posted after the sources request, so once this answer is in, the entry read from after
        // on the next line exists.
        QTRY_COMPARE(accessAfter.count(), 1);
        QCOMPARE(after.at(0).error(), cancelled);
        QCOMPARE(accessAfter.at(0).error(), cancelled);

        // Answers that come after retirement change nothing.
        store->answer(store->heldTokens().front());
        // Does nothing if the retired request's handle is gone, since release() skips a sleep that
        // is no longer alive.
        store->release(0);
        // A retired worker still answers the marker, with cancelled, so this works here too.
        settle(*worker);
        QCOMPARE(pending.count(), 1);
    }

    void accessRequest_data()
    {
        QTest::addColumn<TodayAccess>("before");
        QTest::addColumn<bool>("asks");
        // Full access, unavailable and denied are final and come back unasked. Not determined and
        // write only lead to a question, since either can still become full access.
        QTest::newRow("full access is returned as it is") << TodayAccess::fullAccess << false;
        QTest::newRow("unavailable is returned as it is") << TodayAccess::unavailable << false;
        QTest::newRow("denied is returned as it is") << TodayAccess::denied << false;
        QTest::newRow("not determined asks") << TodayAccess::notDetermined << true;
        QTest::newRow("write only asks") << TodayAccess::writeOnly << true;
    }
    void accessRequest()
    {
        QFETCH(TodayAccess, before);
        QFETCH(bool, asks);
        auto store = std::make_shared<FakeStore>();
        store->setAccess(before);
        Answers<TodayAccess> answers;
        WorkerRun worker(store);
        worker->requestAccess(QUuid::createUuid(), TodaySourceKind::calendar, answers.done());
        if (asks) {
            // The sleep shows that the question is out, and heldAccess must hold its completion by
            // then for the front() below.
            QTRY_COMPARE(store->sleepCount(), 1);
            QCOMPARE(store->sleepAt(0)->seconds, 60.0);
            // Granted or not, the answer is the access as it reads afterwards.
            store->calendarAccess = TodayAccess::fullAccess;
            TodayCalendarBackend::AccessCompletion done;
            {
                QMutexLocker lock(&store->mutex);
                // Copied under the lock and called after it, because the completion runs the
                // worker's code on this thread.
                done = store->heldAccess.front();
            }
            // The reply says not granted, yet full access is expected: the result is read from the
            // store, not taken from this flag.
            done(false);
        }
        QTRY_COMPARE(answers.count(), 1);
        // A row that starts at write only ends at full access, while one that starts at denied
        // stays denied.
        QCOMPARE(answers.at(0).value(), asks ? TodayAccess::fullAccess : before);
        // accessAsked is a plain int that the worker's thread writes under this mutex.
        QMutexLocker lock(&store->mutex);
        QCOMPARE(store->accessAsked, asks ? 1 : 0);
    }

    void accessRequestFailures()
    {
        auto store = std::make_shared<FakeStore>();
        store->setAccess(TodayAccess::notDetermined);
        Answers<TodayAccess> refused;
        Answers<TodayAccess> unanswered;
        WorkerRun worker(store);
        store->accessAnswer = std::unexpected(TodayProviderError::requestFailed);
        worker->requestAccess(QUuid::createUuid(), TodaySourceKind::calendar, refused.done());
        QTRY_COMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).error(), failed(TodayProviderError::requestFailed));

        {
            QMutexLocker lock(&store->mutex);
            // With no stored answer the next request is held, which leaves its time limit to end
            // it.
            store->accessAnswer.reset();
        }
        worker->requestAccess(QUuid::createUuid(), TodaySourceKind::reminders, unanswered.done());
        // The refused request started a sleep as well, so the unanswered one has index 1.
        QTRY_COMPARE(store->sleepCount(), 2);
        store->release(1);
        QTRY_COMPARE(unanswered.count(), 1);
        QCOMPARE(unanswered.at(0).error(), failed(TodayProviderError::timedOut));
    }
};

// Runs with a core application: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(tst_CalendarTodayWorker)
#include "tst_calendartodayworker.moc"
