/*
 * Drives TodayController with a fake provider, a fake sleep and a clock the test sets by hand, so
 * every read, pause and moment is under the test's control. A test writes settings into in-memory
 * defaults, calls make() to build the controller on them, then refreshes directly or shows a
 * surface while the app is active. Without hold the fake's answers are in place by the time the
 * call returns; with hold each read waits for releaseNext(), which lets a test change the clock,
 * the access or the surfaces in the middle of a refresh. The last two tests leave the fixture
 * aside and check the ordering of sources alone.
 */
#include "FakeTodayProvider.h"

#include "platform/UserDefaults.h"
#include "today/TodayController.h"

#include <QCborArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;
using namespace plenk;
using namespace plenk::test;

namespace {

const QTimeZone utc = QTimeZone::utc();
// The day the tests take as today unless they pass another date; all clock readings built by at()
// are in UTC.
const QDate day(2024, 3, 10);

QDateTime at(int hour, int minute, int second = 0, QDate date = day)
{
    return QDateTime(date, QTime(hour, minute, second), utc);
}

// An empty title falls back to the id and an empty account to "Local", so sources made from ids
// alone share one account and sort by their ids.
TodaySource source(const QString &id, TodaySourceKind kind, const QString &title = {}, const QString &account = {})
{
    return {id, kind, title.isEmpty() ? id : title, account.isEmpty() ? u"Local"_s : account};
}

// Starts are one minute apart from 08:00 and each event lasts 30 minutes: of 150 events the last
// starts at 10:29, still on the same day. The index is padded to three digits, as in "cal|e000|0",
// so sorting by id and sorting by start give the same order up to 1000 events.
QList<TodayEvent> eventsOn(const QString &calendar, int count, QDate date = day)
{
    QList<TodayEvent> events;
    for (int i = 0; i < count; ++i) {
        const QDateTime start = QDateTime(date, QTime(8, 0), utc).addSecs(i * 60);
        events.append({u"%1|e%2|0"_s.arg(calendar).arg(i, 3, 10, QChar(u'0')), calendar, u"Event %1"_s.arg(i), start,
            start.addSecs(1800), false});
    }
    return events;
}

// The two reminders that make() asks for get the ids "list|r0" and "list|r1" and are due at 07:00
// and 07:01.
QList<TodayReminder> remindersIn(const QString &list, int count)
{
    QList<TodayReminder> reminders;
    for (int i = 0; i < count; ++i)
        reminders.append({u"%1|r%2"_s.arg(list).arg(i), list, u"Reminder %1"_s.arg(i), at(7, i), true, false});
    return reminders;
}

// Members are destroyed in reverse order, so the controller goes first, while the defaults, the
// sleep and the clock it refers to still exist. Its clock and calendar callbacks capture this
// fixture by address, so a fixture must stay where it is once make() has run.
struct Fixture {
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    // Null until make(), then a plain pointer to the fake that was handed over to the controller.
    // It must not be used once the controller has been reset.
    FakeTodayProvider *provider = nullptr;
    FakeSleep sleep;
    QDateTime now = at(12, 0);
    QTimeZone zone = utc;
    QString calendarID = u"gregorian"_s;
    QList<QDateTime> upcoming; // clock readings to give before `now`
    std::unique_ptr<TodayController> controller;

    // Both kinds connected, "cal" and "list" selected and listed, one event and one reminder.
    void connectBoth()
    {
        defaults->setValue(u"plenk.today.calendar.connected.v1"_s, true);
        defaults->setValue(u"plenk.today.reminders.connected.v1"_s, true);
        defaults->setValue(u"plenk.today.calendar.sources.v1"_s, QCborArray {u"cal"_s});
        defaults->setValue(u"plenk.today.reminders.sources.v1"_s, QCborArray {u"list"_s});
    }
    // Call it after the defaults are written, because the controller must report the stored
    // connections as soon as it exists. The fake starts with one event and two reminders; a test
    // that needs other answers replaces its lists afterwards and before the refresh.
    TodayController &make()
    {
        auto fake = std::make_unique<FakeTodayProvider>();
        provider = fake.get();
        provider->sourceList
            = {source(u"cal"_s, TodaySourceKind::calendar), source(u"list"_s, TodaySourceKind::reminders)};
        provider->eventList = eventsOn(u"cal"_s, 1);
        provider->reminderList = remindersIn(u"list"_s, 2);
        // The clock callback uses up one entry of `upcoming` per reading and then falls back to
        // `now`. The calendar callback reads the fixture's fields at each call, so a test changes
        // day, zone or calendar just by assigning them.
        controller = std::make_unique<TodayController>(
            *defaults, std::move(fake), sleep.function(),
            [this] { return upcoming.isEmpty() ? now : upcoming.takeFirst(); },
            [this] {
                return TodayCalendar {calendarID, zone};
            });
        return *controller;
    }
    // The task is not awaited and its handle goes out of scope here, yet the refresh carries on:
    // tests with hold set release its reads after this has returned.
    void refresh()
    {
        auto task = controller->refreshAll();
        Q_UNUSED(task);
    }
    // Both conditions are needed before the controller reads on its own: an active app and at
    // least one shown surface. The default id is fixed, so repeated calls name the same surface
    // instead of adding another.
    void show(const QUuid &surface = QUuid::fromString(u"{00000000-0000-0000-0000-000000000001}"_s))
    {
        controller->setAppActive(true);
        controller->setSurface(surface, true);
    }
    [[nodiscard]] TodayConnection calendar() const { return controller->connection(TodaySourceKind::calendar); }
    [[nodiscard]] TodayConnection reminders() const { return controller->connection(TodaySourceKind::reminders); }
};

// Taken from message(), so the tests check that the controller passes this text on without
// depending on its wording.
const QString readFailedText = message(TodayProviderError::readFailed);

} // namespace

class tst_TodayController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is one stored state. A kind counts as connected only for a stored boolean true, and
    // the stored sources matter only then.
    void creation_data()
    {
        QTest::addColumn<QCborValue>("connected");
        QTest::addColumn<QCborValue>("sources");
        QTest::addColumn<bool>("isConnected");
        QTest::addColumn<QStringList>("selected");
        // Undefined marks a key that creation() must leave unwritten, which differs from writing
        // false or an empty array.
        const QCborValue missing(QCborSimpleType::Undefined);
        QTest::newRow("nothing stored") << missing << missing << false << QStringList();
        QTest::newRow("sources without connected key")
            << missing << QCborValue(QCborArray {u"a"_s}) << false << QStringList();
        QTest::newRow("sources while not connected")
            << QCborValue(false) << QCborValue(QCborArray {u"a"_s}) << false << QStringList();
        QTest::newRow("connected as a number")
            << QCborValue(1) << QCborValue(QCborArray {u"a"_s}) << false << QStringList();
        QTest::newRow("connected, no sources") << QCborValue(true) << missing << true << QStringList();
        QTest::newRow("sources a string") << QCborValue(true) << QCborValue(u"a"_s) << true << QStringList();
        QTest::newRow("sources a number") << QCborValue(true) << QCborValue(3) << true << QStringList();
        // One element that is not a string voids the whole list; "a" is not kept on its own.
        QTest::newRow("non-string element")
            << QCborValue(true) << QCborValue(QCborArray {u"a"_s, 2}) << true << QStringList();
        // b, a, b becomes the set of a and b. The check compares sets, so the stored order plays
        // no part.
        QTest::newRow("duplicates collapse") << QCborValue(true) << QCborValue(QCborArray {u"b"_s, u"a"_s, u"b"_s})
                                             << true << QStringList {u"a"_s, u"b"_s};
    }
    // Writes the same values for both kinds, so each row holds for calendar and reminders alike.
    void creation()
    {
        QFETCH(QCborValue, connected);
        QFETCH(QCborValue, sources);
        QFETCH(bool, isConnected);
        QFETCH(QStringList, selected);
        Fixture f;
        for (const TodaySourceKind kind : allTodaySourceKinds) {
            if (!connected.isUndefined())
                f.defaults->setValue(u"plenk.today.%1.connected.v1"_s.arg(storedText(kind)), connected);
            if (!sources.isUndefined())
                f.defaults->setValue(u"plenk.today.%1.sources.v1"_s.arg(storedText(kind)), sources);
        }
        TodayController &c = f.make();
        for (const TodaySourceKind kind : allTodaySourceKinds) {
            const TodayConnection connection = c.connection(kind);
            QCOMPARE(connection.kind, kind);
            QCOMPARE(connection.connected, isConnected);
            QCOMPARE(connection.selectedIDs, QSet<QString>(selected.begin(), selected.end()));
            // Access is not asked for at construction. It stays undetermined until the display
            // context is refreshed, even though the fake grants full access by default, as
            // gating() shows.
            QCOMPARE(connection.access, TodayAccess::notDetermined);
            QCOMPARE(connection.freshness, TodayFreshness::neverLoaded());
        }
        QVERIFY(!c.isRefreshing());
        QVERIFY(!c.lastRefreshed().isValid());
        QCOMPARE(c.displayDate(), f.now);
        // Building the controller must start no read and no pause; both wait for a refresh or a
        // shown surface.
        QVERIFY(f.provider->calls.isEmpty());
        QVERIFY(f.sleep.pauses.isEmpty());
    }

    // The limit is 100 items per kind, and the flag is raised only when something was cut: 100
    // found gives 100 kept and no flag, 150 gives 100 kept with it.
    void truncation_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("150") << 150 << 100 << true;
        QTest::newRow("exactly 100") << 100 << 100 << false;
        QTest::newRow("none") << 0 << 0 << false;
    }
    void truncation()
    {
        QFETCH(int, found);
        QFETCH(int, kept);
        QFETCH(bool, truncated);
        Fixture f;
        f.connectBoth();
        f.make();
        f.provider->eventList = eventsOn(u"cal"_s, found);
        f.provider->reminderList = remindersIn(u"list"_s, found);
        f.refresh();
        QCOMPARE(f.controller->events().size(), kept);
        QCOMPARE(f.controller->eventsTruncated(), truncated);
        QCOMPARE(f.controller->reminders().size(), kept);
        QCOMPARE(f.controller->remindersTruncated(), truncated);
        // The cut is made at the end: the first event kept is still the one at 08:00. The guard is
        // for the row with no events, where first() on an empty list is not allowed.
        if (kept > 0)
            QCOMPARE(f.controller->events().first(), eventsOn(u"cal"_s, 1).first());
        QCOMPARE(f.calendar().freshness, TodayFreshness::current(f.now));
        QVERIFY(!f.controller->isRefreshing());
        // The kinds are read one after the other.
        QCOMPARE(f.provider->callNames(),
            QStringList(
                {u"calendar:sources"_s, u"calendar:events"_s, u"reminders:sources"_s, u"reminders:reminders"_s}));
    }

    // Follows the times through success, failure, cancellation and loss of access. Each kind
    // carries the time of its own last good read, and lastRefreshed() is the later of those still
    // held.
    void lastRefreshedAndFailures()
    {
        Fixture f;
        f.connectBoth();
        f.make();
        f.provider->hold = true;
        f.now = at(9, 0);
        f.refresh();
        QVERIFY(f.controller->isRefreshing());
        // Both kinds are busy from the start, although the reminders are not asked for until the
        // calendar is done.
        QVERIFY(f.calendar().isBusy && f.reminders().isBusy);
        QVERIFY(f.provider->releaseNext()); // calendar sources
        QVERIFY(f.provider->releaseNext()); // events, at 09:00
        // The clock moves between the two kinds. Calendar keeps 09:00 and reminders get 09:05
        // within one refresh, so the stamp is taken when a kind's items arrive and not when the
        // refresh begins.
        f.now = at(9, 5);
        QVERIFY(f.provider->releaseNext());
        QVERIFY(f.provider->releaseNext());
        QVERIFY(!f.controller->isRefreshing());
        QCOMPARE(f.calendar().freshness, TodayFreshness::current(at(9, 0)));
        QCOMPARE(f.controller->lastRefreshed(), at(9, 5));

        // Both fail: stale with the old times, the sentence, the items kept.
        f.provider->hold = false;
        // The calendar fails while reading items and the reminders while reading sources, so both
        // stages are covered. The attempt at 09:10 must leave no trace in the times.
        f.provider->itemsFailure.insert(TodaySourceKind::calendar, TodayFailure {TodayProviderError::readFailed});
        f.provider->sourcesFailure.insert(TodaySourceKind::reminders, TodayFailure {TodayProviderError::readFailed});
        f.now = at(9, 10);
        f.refresh();
        QCOMPARE(f.calendar().freshness, TodayFreshness::stale(at(9, 0)));
        QCOMPARE(f.reminders().freshness, TodayFreshness::stale(at(9, 5)));
        QCOMPARE(f.calendar().errorMessage, readFailedText);
        QCOMPARE(f.reminders().errorMessage, readFailedText);
        QCOMPARE(f.controller->events().size(), 1);
        QCOMPARE(f.controller->reminders().size(), 2);
        QCOMPARE(f.controller->lastRefreshed(), at(9, 5));

        // A cancellation changes neither message nor freshness.
        f.provider->itemsFailure.insert(TodaySourceKind::calendar, TodayFailure::cancelled());
        f.provider->sourcesFailure.insert(TodaySourceKind::reminders, TodayFailure::cancelled());
        f.refresh();
        // The text of the earlier failure is gone after the new refresh and the cancellation puts
        // none in its place, while the stale times stay at 09:00 and 09:05.
        QCOMPARE(f.calendar().errorMessage, std::nullopt);
        QCOMPARE(f.calendar().freshness, TodayFreshness::stale(at(9, 0)));
        QCOMPARE(f.reminders().freshness, TodayFreshness::stale(at(9, 5)));
        QVERIFY(!f.controller->isRefreshing());

        // Reminders lose access: reset, and the latest left is the calendar's.
        f.provider->access.insert(TodaySourceKind::reminders, TodayAccess::unavailable);
        // No refresh is needed for this: rereading the display context is enough to notice the
        // lost access and to clear that kind's items, sources and time. With 09:05 gone, the
        // latest time falls back to 09:00.
        f.controller->refreshDisplayContext();
        QCOMPARE(f.reminders().freshness, TodayFreshness::neverLoaded());
        QVERIFY(f.controller->reminders().isEmpty());
        QCOMPARE(f.reminders().sources, QList<TodaySource>());
        QCOMPARE(f.controller->lastRefreshed(), at(9, 0));
    }

    void vanishedSources()
    {
        Fixture f;
        f.defaults->setValue(u"plenk.today.calendar.connected.v1"_s, true);
        f.defaults->setValue(u"plenk.today.calendar.sources.v1"_s, QCborArray {u"a"_s, u"b"_s});
        f.make();
        // Given out of order, with a second "a" and a source of the other kind, so that sorting,
        // removal of duplicates and filtering by kind all show in the result.
        f.provider->sourceList = {source(u"b"_s, TodaySourceKind::calendar), source(u"a"_s, TodaySourceKind::calendar),
            source(u"a"_s, TodaySourceKind::calendar, u"again"_s), source(u"x"_s, TodaySourceKind::reminders)};
        // Four events, one of them in a calendar that is not selected, so three must remain.
        f.provider->eventList = eventsOn(u"a"_s, 2) + eventsOn(u"b"_s, 1) + eventsOn(u"other"_s, 1);
        f.refresh();
        QCOMPARE(f.controller->events().size(), 3);
        QCOMPARE(f.calendar().sources.size(), 2); // one per id, this kind only
        // "a" comes first although the provider listed "b" first: the controller sorts what it
        // receives.
        QCOMPARE(f.calendar().sources.first().id, u"a"_s);

        // "a" goes: the kind is reset, then "b" is read.
        f.provider->sourceList = {source(u"b"_s, TodaySourceKind::calendar)};
        // Created after the first refresh, so it counts only the signals of the second one.
        QSignalSpy lists(f.controller.get(), &TodayController::eventsChanged);
        f.refresh();
        QCOMPARE(lists.count(), 2); // emptied, then refilled
        QCOMPARE(f.controller->events(), eventsOn(u"b"_s, 1));
        // The items are asked for with the remaining id alone; the missing "a" is not passed on to
        // the provider.
        QCOMPARE(f.provider->calls.last().selected, QSet<QString> {u"b"_s});
        QCOMPARE(f.calendar().freshness.state, TodayFreshness::State::current);

        // Nothing selected is listed: reset, no error, no items read.
        f.provider->sourceList = {source(u"c"_s, TodaySourceKind::calendar)};
        const qsizetype calls = f.provider->calls.size();
        f.refresh();
        QVERIFY(f.controller->events().isEmpty());
        QCOMPARE(f.calendar().freshness, TodayFreshness::neverLoaded());
        QCOMPARE(f.calendar().errorMessage, std::nullopt);
        // The one extra call is the request for sources. Reminders are not connected here and add
        // none.
        QCOMPARE(f.provider->calls.size(), calls + 1);
    }

    // Each row changes one thing that makes a read under way worthless, though its answer may
    // still arrive.
    void heldResultsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("day change") << u"day"_s;
        QTest::newRow("time zone") << u"zone"_s;
        QTest::newRow("calendar") << u"calendar"_s;
        QTest::newRow("loss of access") << u"access"_s;
    }
    void heldResultsDropped()
    {
        QFETCH(QString, change);
        Fixture f;
        f.connectBoth();
        f.make();
        f.provider->hold = true;
        f.provider->ignoreCancel = true; // the old answers still arrive: the controller must drop them
        f.provider->eventList = eventsOn(u"cal"_s, 5);
        f.refresh();
        QVERIFY(f.provider->releaseNext()); // sources; the events stay held
        QVERIFY(f.calendar().isBusy);
        QDate shown = day;
        if (change == u"day"_s) {
            // Half past midnight on the next day, so the held read was for a day that is over.
            f.now = at(0, 30, 0, day.addDays(1));
            shown = day.addDays(1);
        } else if (change == u"zone"_s) {
            // Noon UTC is 08:00 in New York on the same date, so the reset must come from the
            // change of zone itself and not from a change of day.
            f.zone = QTimeZone("America/New_York");
        } else if (change == u"calendar"_s) {
            f.calendarID = u"buddhist"_s;
        } else if (change == u"access"_s) {
            f.provider->access.insert(TodaySourceKind::calendar, TodayAccess::unavailable);
        }
        // The list goes from five events to two, so the final count tells whether the controller
        // ended up with the new answer. The events move along with the day to stay within it.
        f.provider->eventList = eventsOn(u"cal"_s, 2, shown);
        f.refresh(); // resets, then reads afresh
        QCOMPARE(f.calendar().freshness, TodayFreshness::neverLoaded());
        // Call 0 was the request for sources and call 1 the one for events, which was still held
        // when the context changed.
        QVERIFY(f.provider->calls.at(1).cancelled);
        // Releasing one read can start the next, so this runs until nothing is held. Cancelled
        // reads answer here too, because of ignoreCancel.
        while (f.provider->releaseNext()) { }
        // Without access the calendar is not read again, so its list stays empty.
        QCOMPARE(f.controller->events().size(), change == u"access"_s ? 0 : 2);
        QVERIFY(!f.controller->isRefreshing());
    }

    // A pause lasts 60 seconds or until the end of the day, whichever is shorter: at 23:59:30 only
    // 30 seconds are left. An invalid clock reading gives the full 60.
    void cadenceDelays_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<double>("delay");
        QTest::newRow("23:59:30") << at(23, 59, 30) << 30.0;
        QTest::newRow("midday") << at(12, 0) << 60.0;
        QTest::newRow("no clock") << QDateTime() << 60.0;
    }
    // Nothing is connected, so showing the surface starts the cadence without any reads around it.
    void cadenceDelays()
    {
        QFETCH(QDateTime, now);
        QFETCH(double, delay);
        Fixture f;
        f.now = now;
        f.make();
        f.show();
        QCOMPARE(f.sleep.waiting(), 1);
        QCOMPARE(f.sleep.lastSeconds(), delay);
    }

    void rollover()
    {
        Fixture f;
        f.connectBoth();
        f.now = at(23, 59, 30);
        f.make();
        f.show();
        QCOMPARE(f.controller->events().size(), 1);
        QCOMPARE(f.sleep.lastSeconds(), 30.0);
        // The pause ended late, past the day's end, with a read held: the new day resets both
        // kinds and a forced refresh replaces the held one.
        f.provider->hold = true;
        // Starts a read that stays held, so the tick below meets a refresh still in progress. The
        // count is 1 because the kinds are read in turn.
        f.controller->startAutomaticRefresh(true);
        QCOMPARE(f.provider->heldCount(), 1);
        f.now = at(0, 0, 5, day.addDays(1));
        f.provider->eventList = eventsOn(u"cal"_s, 3, day.addDays(1));
        // Ends the pause and runs the tick at once. The lists are already empty in the next check,
        // while the new reads are still held: yesterday's items go before today's arrive.
        QVERIFY(f.sleep.release());
        QVERIFY(f.controller->events().isEmpty());
        QCOMPARE(f.calendar().freshness, TodayFreshness::neverLoaded());
        QCOMPARE(f.reminders().freshness, TodayFreshness::neverLoaded());
        QVERIFY(f.provider->cancelledCount() >= 1);
        QCOMPARE(f.controller->displayDate(), f.now);
        while (f.provider->releaseNext()) { }
        QCOMPARE(f.controller->events().size(), 3);
        // One pause and not two: the restart and the tick leave no second cadence running beside
        // the first.
        QCOMPARE(f.sleep.waiting(), 1);
        QCOMPARE(f.sleep.lastSeconds(), 60.0);
    }

    void pastDayEnd()
    {
        Fixture f;
        f.now = at(23, 59, 59);
        f.make();
        f.show();
        QCOMPARE(f.sleep.lastSeconds(), 1.0);
        // The tick and its refresh still read the old day; by the next pause the day is over.
        f.upcoming = {at(23, 59, 59), at(23, 59, 59)};
        f.now = at(0, 0, 1, day.addDays(1));
        QVERIFY(f.sleep.release());
        // The old day ended one second ago, so the time left would be -1. The pause is held at a
        // minimum of 0.05 seconds, and the next tick then moves to the new day.
        QCOMPARE(f.sleep.lastSeconds(), 0.05);
        QVERIFY(f.sleep.release());
        QCOMPARE(f.controller->displayDate(), f.now);
        QCOMPARE(f.sleep.lastSeconds(), 60.0);
    }

    // Reads and cadence run only while the app is active and at least one surface is shown. Hiding
    // a surface matters only when it is the last one.
    void gating()
    {
        Fixture f;
        f.connectBoth();
        f.make();
        const QUuid one = QUuid::createUuid();
        const QUuid two = QUuid::createUuid();
        f.controller->setSurface(one, true); // inactive: nothing is read
        QVERIFY(f.provider->calls.isEmpty());
        QVERIFY(f.sleep.pauses.isEmpty());
        QCOMPARE(f.calendar().access, TodayAccess::fullAccess); // the display context was refreshed
        f.provider->hold = true;
        f.controller->setAppActive(true);
        QCOMPARE(f.provider->heldCount(), 1);
        // The cadence does not wait for the held read; both are under way at once.
        QCOMPARE(f.sleep.waiting(), 1);
        f.controller->setSurface(two, true);
        f.controller->setSurface(one, false); // one of two: nothing cancelled
        QCOMPARE(f.provider->cancelledCount(), 0);
        QCOMPARE(f.sleep.waiting(), 1);
        // These two releases finish the calendar, its sources and then its events, which leaves
        // the reminders' sources as the one read still held.
        QVERIFY(f.provider->releaseNext());
        QVERIFY(f.provider->releaseNext());
        QCOMPARE(f.controller->events().size(), 1);
        f.controller->setSurface(two, false); // the last: reads cancelled, lists kept, sleep ended
        QCOMPARE(f.provider->cancelledCount(), 1);
        QCOMPARE(f.provider->heldCount(), 0);
        QCOMPARE(f.sleep.waiting(), 0);
        QVERIFY(!f.controller->isCadenceRunning());
        QVERIFY(!f.controller->isRefreshing());
        QCOMPARE(f.controller->events().size(), 1);
        const qsizetype calls = f.provider->calls.size();
        while (f.provider->releaseNext()) { }
        QCOMPARE(f.provider->calls.size(), calls); // the cancelled refresh starts nothing more
    }

    void lateAvailability()
    {
        Fixture f;
        f.connectBoth();
        f.make();
        // Access is withdrawn before the surface is shown, so the controller becomes active with
        // two connected kinds it may not read yet.
        f.provider->access = {{TodaySourceKind::calendar, TodayAccess::notDetermined},
            {TodaySourceKind::reminders, TodayAccess::notDetermined}};
        f.show();
        QVERIFY(f.provider->calls.isEmpty());
        f.provider->access = {{TodaySourceKind::calendar, TodayAccess::fullAccess},
            {TodaySourceKind::reminders, TodayAccess::fullAccess}};
        // The announcement alone makes the controller check access again and read both kinds; the
        // test asks for no refresh. The cadence that was already running stays the only one.
        f.provider->announceAccess();
        QCOMPARE(f.controller->events().size(), 1);
        QCOMPARE(f.controller->reminders().size(), 2);
        QCOMPARE(f.sleep.waiting(), 1);
    }

    void destroyedWhileReading()
    {
        Fixture f;
        f.connectBoth();
        f.make();
        f.provider->hold = true;
        f.show();
        QCOMPARE(f.provider->heldCount(), 1);
        // The fake goes away with the controller, so from here on only the sleep, which the
        // fixture owns, can be checked.
        f.controller.reset(); // cancels the read and the sleep; nothing is touched afterwards
        QCOMPARE(f.sleep.waiting(), 0);
    }

    void sourceOrderNumeric()
    {
        // Numbers inside titles compare by value, so 2 comes before 10. Plain text order would put
        // "List 10" first, because "1" sorts before "2".
        const auto a = source(u"x"_s, TodaySourceKind::calendar, u"List 2"_s, u"Work"_s);
        const auto b = source(u"y"_s, TodaySourceKind::calendar, u"List 10"_s, u"Work"_s);
        QVERIFY(TodayController::sourceOrder(a, b));
        QVERIFY(!TodayController::sourceOrder(b, a));
        // The account decides before the title: "Home" precedes "Work" although its "List 10"
        // would come after "List 2".
        const auto c = source(u"a"_s, TodaySourceKind::calendar, u"List 10"_s, u"Home"_s);
        QVERIFY(TodayController::sourceOrder(c, a));
    }

    // Accounts that differ only in case and numbers that differ only in a leading zero are near
    // ties, where a comparison can easily contradict itself. Sorting with an order that is not
    // strict weak is undefined behaviour in C++.
    void sourceOrderIsStrictWeak()
    {
        QList<TodaySource> all;
        const QStringList accounts {u"Work"_s, u"work"_s, u"WORK"_s};
        const QStringList titles {u"List 2"_s, u"List 02"_s, u"List 10"_s};
        int n = 0;
        // Each pass adds 9 sources, so 34 passes give 306, cut to 300 below. Ids repeat every 37
        // and the pairs of account and title every 9, so a full combination would repeat only
        // after 333: all 300 are distinct.
        while (all.size() < 300) {
            for (const QString &account : accounts)
                for (const QString &title : titles)
                    all.append(source(u"id%1"_s.arg(n++ % 37), TodaySourceKind::calendar, title, account));
        }
        all.resize(300);
        // Every triple of distinct kinds of value: irreflexive and transitive.
        QList<TodaySource> kinds;
        for (const QString &account : accounts)
            for (const QString &title : titles)
                for (const QString &id : {u"a"_s, u"b"_s})
                    kinds.append(source(id, TodaySourceKind::calendar, title, account));
        // 3 accounts, 3 titles and 2 ids make 18 values and 5832 triples. QVERIFY returns on
        // failure, so the sorts below are reached only if the order has held up.
        for (const auto &x : kinds) {
            QVERIFY(!TodayController::sourceOrder(x, x));
            for (const auto &y : kinds)
                for (const auto &z : kinds)
                    if (TodayController::sourceOrder(x, y) && TodayController::sourceOrder(y, z))
                        QVERIFY(TodayController::sourceOrder(x, z));
        }
        QList<TodaySource> reference = all;
        std::ranges::sort(reference, &TodayController::sourceOrder);
        // The fixed seed makes a failure repeatable on the same standard library.
        std::mt19937 random(33);
        for (int round = 0; round < 20; ++round) {
            QList<TodaySource> shuffled = all;
            std::ranges::shuffle(shuffled, random);
            std::ranges::sort(shuffled, &TodayController::sourceOrder);
            // The result is compared place by place and by equivalence: whatever the order before
            // sorting, each place must hold a source that ranks the same as in the reference.
            for (qsizetype i = 0; i < shuffled.size(); ++i) {
                // Equivalent neighbours may swap only when they compare equal both ways.
                QVERIFY(!TodayController::sourceOrder(shuffled[i], reference[i])
                    && !TodayController::sourceOrder(reference[i], shuffled[i]));
            }
        }
    }
};

// Runs on a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(tst_TodayController)
#include "tst_todaycontroller.moc"
