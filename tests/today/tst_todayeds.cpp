/*
 * Checks the calendar provider against a real Evolution Data Server, and then the controller on
 * top of it. initTestCase waits until the store is available and builds one provider that the
 * reading tests share; each of them turns an asynchronous read into a plain result with await()
 * and compares it with the fixture's 10 March 2024 in New York. The last two tests freeze a server
 * process with a signal to bring about time-outs, and let it run again so that later reads can
 * succeed.
 */
#include "FakeTodayProvider.h"

#include "platform/UserDefaults.h"
#include "today/CalendarTodayProvider.h"
#include "today/TodayController.h"
#include "today/TodayStoreAvailability.h"

#include <QCborArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTest>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace plenk;

// Runs under tests/today/with-eds: a private bus whose Evolution Data Server reads the fixture
// in tests/today/eds-fixture.
namespace {

const QTimeZone newYork("America/New_York");

// Clocks in New York go forward at 02:00 on this date, so the day has only 23 hours. Noon names it
// well clear of the missing hour.
TodayInterval march10()
{
    return dayInterval(QDateTime(QDate(2024, 3, 10), QTime(12, 0), newYork), newYork);
}

// Runs the event loop until the task has answered, for at most 20 seconds. That is longer than the
// shared provider's 15, so its own time-out can be reported first. If nothing arrives the result
// is readFailed and not timedOut, so a hang cannot pass for the time-out a test expects.
template<typename T> std::expected<T, TodayFailure> await(QCoro::Task<std::expected<T, TodayFailure>> task)
{
    // Shared with the callback, because the task may still finish after this function has given up
    // and its locals are gone.
    auto outcome = std::make_shared<std::optional<std::expected<T, TodayFailure>>>();
    task.then([outcome](std::expected<T, TodayFailure> value) { *outcome = std::move(value); });
    QDeadlineTimer deadline(20000);
    while (!outcome->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return outcome->value_or(std::unexpected(TodayFailure {TodayProviderError::readFailed}));
}

// Keeps the order of the items, so comparing two id lists also checks the sorting.
QStringList ids(const auto &items)
{
    QStringList result;
    for (const auto &item : items)
        result.append(item.id);
    return result;
}

// A provider on the real store whose time-outs last `seconds`.
std::unique_ptr<CalendarTodayProvider> providerWithTimeout(TodayStoreAvailability &availability, double seconds)
{
    // Holds the availability by reference, and both the provider and its workers call it. The
    // availability must therefore outlive the provider.
    auto read = [&availability](TodaySourceKind) { return availability.access(); };
    auto sleep = CalendarTodayWorker::bootTimeSleep();
    // Each worker gets the real backend and the real sleep, but the wrapper ignores the duration
    // asked for and waits `seconds` instead. This lets a test meet a time-out after one second.
    return std::make_unique<CalendarTodayProvider>(read, [read, sleep, seconds] {
        return std::make_unique<CalendarTodayWorker>(makeNativeTodayCalendarBackend, read,
            [sleep, seconds](double, std::function<void()> elapsed) { return sleep(seconds, std::move(elapsed)); });
    });
}

} // namespace

// The slots run in the order they are declared and share one availability and one provider.
class tst_TodayEds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Fails early if the native backend was not built in, since every later read depends on
        // it.
        QVERIFY(nativeTodayCalendarBuilt());
        // The bus starts a service from its .service file, so a missing one is reported by name
        // here and not as a time-out later.
        for (const QString &name : TodayStoreAvailability::serviceNames())
            QVERIFY2(QFile::exists(u"/usr/share/dbus-1/services/"_s + name + u".service"_s), qPrintable(name));
        // Set before the first Today object is created, so that local times in this process are
        // those of New York on whatever machine the test runs.
        qputenv("TZ", "America/New_York");
        m_availability = std::make_unique<TodayStoreAvailability>();
        // Access is found out through the event loop, so it is polled for up to 10 seconds. The
        // provider is built only once it is granted.
        QTRY_COMPARE_WITH_TIMEOUT(m_availability->access(), TodayAccess::fullAccess, 10000);
        m_provider = providerWithTimeout(*m_availability, 15);
    }

    void sourcesWithTheirAccounts()
    {
        const auto calendars = await(m_provider->sources(TodaySourceKind::calendar));
        QVERIFY(calendars.has_value());
        // Looked up by id, so the test does not depend on the order of the sources. A missing id
        // yields a default value and fails the comparison.
        QHash<QString, TodaySource> byID;
        for (const auto &source : *calendars)
            byID.insert(source.id, source);
        QCOMPARE(byID.value(u"work"_s),
            (TodaySource {u"work"_s, TodaySourceKind::calendar, u"Work"_s, u"Plenk Test Account"_s}));
        QCOMPARE(byID.value(u"loose"_s).accountTitle, u"On this computer"_s);
        QVERIFY(!byID.contains(u"off"_s));

        const auto lists = await(m_provider->sources(TodaySourceKind::reminders));
        QVERIFY(lists.has_value());
        // Only the presence of this list is checked; the store may offer others.
        QVERIFY(ids(*lists).contains(u"errands"_s));
    }

    void theDaysEvents()
    {
        // "off" is asked for although sources() does not list it, and no id in the result may come
        // from it.
        const auto events = await(m_provider->events({u"work"_s, u"loose"_s, u"off"_s}, march10()));
        QVERIFY(events.has_value());
        // The cancelled 08:00 occurrence is missing; the one moved in from 11 March is present
        // under its own place in the series.
        QCOMPARE(ids(*events),
            (QStringList {u"work|holiday|731739600.0"_s, u"work|lunch|731782800.0"_s, u"work|daily|731851200.0"_s}));
        QCOMPARE(events->at(0).title, u"Untitled event"_s);
        // The all-day event leads the list, ahead of those with a time.
        QVERIFY(events->at(0).isAllDay);
        QCOMPARE(events->at(2).title, u"Stand-up (moved)"_s);
        // The id keeps the occurrence's original place in the series, while the start is the time
        // it was moved to. The list is sorted by that start.
        QCOMPARE(events->at(2).start, QDateTime(QDate(2024, 3, 10), QTime(15, 0), newYork));
    }

    void theDaysReminders()
    {
        const auto reminders = await(m_provider->reminders({u"errands"_s}, march10()));
        QVERIFY(reminders.has_value());
        QCOMPARE(ids(*reminders),
            (QStringList {u"errands|overdue"_s, u"errands|date"_s, u"errands|berlin"_s, u"errands|floating"_s}));
        QVERIFY(!reminders->at(1).dueHasTime);
        // The same moment as 04:00 in New York. QDateTime compares moments, so the zone in which
        // the provider gives the date does not matter.
        QCOMPARE(reminders->at(2).dueDate, QDateTime(QDate(2024, 3, 10), QTime(8, 0), QTimeZone::utc()));
        QCOMPARE(reminders->at(3).title, u"Untitled reminder"_s);
    }

    void aStoppedStoreTimesOut()
    {
        const uint pid = QDBusConnection::sessionBus()
                             .interface()
                             ->servicePid(TodayStoreAvailability::serviceNames().at(1))
                             .value();
        // Must hold before any signal is sent: a failed lookup yields 0, and kill() with 0 would
        // stop the test's own process group.
        QVERIFY(pid > 0);
        // A fresh provider has no calendar client yet, so its read has to open one.
        auto provider = providerWithTimeout(*m_availability, 1);
        // A stopped process keeps its connection to the bus but answers nothing, so calls to it
        // hang and do not fail at once. This is the case the time-out exists for.
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        // The result is only stored here. The process is let go before the check below, because a
        // failing QCOMPARE returns at once and would leave the server frozen for the next test.
        const auto stopped = await(provider->events({u"work"_s}, march10()));
        ::kill(pid_t(pid), SIGCONT);
        QCOMPARE(stopped.error(), TodayFailure {TodayProviderError::timedOut});

        // The same provider is used again: one time-out must not leave it unable to read. All
        // three events of the day belong to "work", so leaving out "loose" still gives 3.
        const auto resumed = await(provider->events({u"work"_s}, march10()));
        QVERIFY(resumed.has_value());
        QCOMPARE(resumed->size(), 3);
    }

    // The controller on the real provider: one shown surface while active reads both kinds of
    // the fixture's day; a stopped store then leaves both stale with their items.
    void controllerReadsTheDay()
    {
        auto defaults = platform::UserDefaults::inMemory();
        defaults->setValue(u"plenk.today.calendar.connected.v1"_s, true);
        defaults->setValue(u"plenk.today.calendar.sources.v1"_s, QCborArray {u"work"_s, u"loose"_s});
        defaults->setValue(u"plenk.today.reminders.connected.v1"_s, true);
        defaults->setValue(u"plenk.today.reminders.sources.v1"_s, QCborArray {u"errands"_s});
        // Declared before the controller, so it is still there when the controller is destroyed
        // and ends its pause.
        test::FakeSleep sleep;
        const QDateTime noon(QDate(2024, 3, 10), QTime(12, 0), newYork);
        // The clock stands still at noon, so the day never changes and a new pass of the cadence
        // happens only when the test releases the sleep.
        TodayController today(
            *defaults, providerWithTimeout(*m_availability, 1), sleep.function(), [noon] { return noon; },
            [] {
                return TodayCalendar {u"gregorian"_s, newYork};
            });
        today.setAppActive(true);
        today.setSurface(QUuid::createUuid(), true);
        const QStringList events {
            u"work|holiday|731739600.0"_s, u"work|lunch|731782800.0"_s, u"work|daily|731851200.0"_s};
        const QStringList reminders {
            u"errands|overdue"_s, u"errands|date"_s, u"errands|berlin"_s, u"errands|floating"_s};
        // Reminders are read after events, so once they are in, the events can be compared without
        // waiting.
        QTRY_COMPARE_WITH_TIMEOUT(ids(today.reminders()), reminders, 5000);
        QCOMPARE(ids(today.events()), events);
        QCOMPARE(today.connection(TodaySourceKind::calendar).freshness, TodayFreshness::current(noon));
        QCOMPARE(today.connection(TodaySourceKind::reminders).freshness, TodayFreshness::current(noon));
        QTRY_VERIFY(!today.isRefreshing());

        const uint pid = QDBusConnection::sessionBus()
                             .interface()
                             ->servicePid(TodayStoreAvailability::serviceNames().at(1))
                             .value();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        // Starts the next refresh with the server already frozen. The order matters: released
        // first, the reads could succeed before the stop.
        QVERIFY(sleep.release()); // one step of the cadence
        // Current and stale carry the same time here because the clock is fixed, so only the state
        // can tell them apart.
        const auto stale
            = [&](TodaySourceKind kind) { return today.connection(kind).freshness == TodayFreshness::stale(noon); };
        // The kinds are read in turn and each has to run into its own one-second time-out, which
        // 10 seconds leaves ample room for.
        QTRY_VERIFY_WITH_TIMEOUT(stale(TodaySourceKind::calendar) && stale(TodaySourceKind::reminders), 10000);
        ::kill(pid_t(pid), SIGCONT);
        const QString tooLong = u"This connection took too long to respond. You can try again."_s;
        QCOMPARE(today.connection(TodaySourceKind::calendar).errorMessage, tooLong);
        QCOMPARE(today.connection(TodaySourceKind::reminders).errorMessage, tooLong);
        QCOMPARE(ids(today.events()), events);
        QCOMPARE(ids(today.reminders()), reminders);
    }

    void cleanupTestCase()
    {
        // The provider calls into the availability, so it has to go first.
        m_provider.reset();
        m_availability.reset();
    }

private:
    std::unique_ptr<TodayStoreAvailability> m_availability;
    std::unique_ptr<CalendarTodayProvider> m_provider;
};

QTEST_GUILESS_MAIN(tst_TodayEds)
#include "tst_todayeds.moc"
