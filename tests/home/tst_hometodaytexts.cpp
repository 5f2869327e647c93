/*
 * Runs a table of cases through todaySummary and todayFreshness, which turn the state of the
 * calendar and reminders connections into lines of text. Each row of texts_data gives the two
 * connections, the counts, the busy flag and the two expected lines, and texts() checks both
 * functions against them. Most connections start from readable(), a connection in good order, and
 * with() then alters a field or two, so a row shows what that one difference does to the wording.
 */
#include "home/HomeTodayTexts.h"

#include <QTest>

using namespace plenk;
using namespace Qt::StringLiterals;

namespace {

using Freshness = HomeTodayConnection::Freshness;

// The two times must differ, and this one must be the earlier: the row "both kinds, earliest time"
// tells them apart by it.
const QDateTime nineFifteen(QDate(2026, 3, 2), QTime(9, 15));
const QDateTime tenThirty(QDate(2026, 3, 2), QTime(10, 30));

// A connection with full access to one selected source, loaded at `updated` unless told otherwise.
HomeTodayConnection readable(Freshness freshness = Freshness::current, QDateTime updated = nineFifteen)
{
    HomeTodayConnection connection;
    connection.connected = true;
    connection.fullAccess = true;
    connection.sourceIDs = {u"home"_s, u"work"_s};
    connection.selectedIDs = {u"home"_s};
    connection.freshness = freshness;
    // A connection that was never loaded keeps its default `updated`, so the time passed in is
    // dropped for it.
    if (freshness != Freshness::neverLoaded)
        connection.updated = updated;
    return connection;
}

// Takes the connection by value, so `change` edits a copy and the result can be streamed straight
// into a row.
HomeTodayConnection with(HomeTodayConnection connection, const std::function<void(HomeTodayConnection &)> &change)
{
    change(connection);
    return connection;
}

const QString attention = u"A connection needs a little attention. Open Today to review it."_s;
const QString review = u"Open Today to review a connection."_s;
const QString choose = u"Choose what Today shows. Your sources are yours to pick."_s;
const QString checking = u"Checking your selected sources…"_s;
const QString updating = u"Updating your day…"_s;
const QString stale = u"An update is unavailable. Last checked items are still here."_s;
const QString neverChecked = u"Your selected sources have not been checked yet."_s;
// Stands for an empty optional in the "freshness" column, which holds plain strings. It must
// differ from every real line.
const QString noLine = u"<none>"_s;

} // namespace

Q_DECLARE_METATYPE(HomeTodayConnection)
Q_DECLARE_METATYPE(HomeTodayCounts)

class tst_HomeTodayTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts_data();
    void texts();
};

void tst_HomeTodayTexts::texts_data()
{
    QTest::addColumn<HomeTodayConnection>("calendar");
    QTest::addColumn<HomeTodayConnection>("reminders");
    QTest::addColumn<HomeTodayCounts>("counts");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("freshness");

    const HomeTodayConnection off;
    const QString lastChecked = u"Last checked 9:15 AM."_s;

    // The counts 3 and 2 are given on purpose: with neither kind connected they must not reach the
    // summary.
    QTest::newRow("nothing connected") << off << off << HomeTodayCounts {3, false, 2, false} << false
                                       << u"Connect calendars and reminders in Today."_s << noLine;
    QTest::newRow("nothing connected, busy")
        << off << off << HomeTodayCounts {} << true << u"Connect calendars and reminders in Today."_s << noLine;
    QTest::newRow("one event") << readable() << off << HomeTodayCounts {1, false, 0, false} << false
                               << u"1 event today"_s << lastChecked;
    QTest::newRow("zero events still counted")
        << readable() << off << HomeTodayCounts {} << false << u"0 events today"_s << lastChecked;
    QTest::newRow("truncated events") << readable() << off << HomeTodayCounts {100, true, 0, false} << false
                                      << u"100+ events today"_s << lastChecked;
    // The calendar was read at 10:30 and the reminders at 9:15, and the line gives the older time.
    // The second flag marks the reminder count as cut short, which makes "1+" while the noun stays
    // singular.
    QTest::newRow("both kinds, earliest time")
        << readable(Freshness::current, tenThirty) << readable() << HomeTodayCounts {2, false, 1, true} << false
        << u"2 events today · 1+ reminder due"_s << lastChecked;
    QTest::newRow("reminders only") << off << readable() << HomeTodayCounts {5, false, 3, false} << false
                                    << u"3 reminders due"_s << lastChecked;
    // Four events are counted, yet an empty selection asks for a choice instead. The time line is
    // unaffected.
    QTest::newRow("no source selected") << with(readable(), [](auto &c) { c.selectedIDs.clear(); }) << off
                                        << HomeTodayCounts {4, false, 0, false} << false << choose << lastChecked;
    // "gone" is not among the source IDs "home" and "work". The connection has been loaded, so the
    // summary still counts and only the second line asks for a review.
    QTest::newRow("selected source gone") << with(readable(), [](auto &c) { c.selectedIDs = {u"gone"_s}; }) << off
                                          << HomeTodayCounts {} << false << u"0 events today"_s << review;
    // The same lost source on a connection that was never loaded: there is no count to show, so
    // the summary asks for attention too.
    QTest::newRow("selected source gone, no selection counted")
        << with(readable(Freshness::neverLoaded), [](auto &c) { c.selectedIDs = {u"gone"_s}; }) << off
        << HomeTodayCounts {} << false << attention << review;
    QTest::newRow("access denied") << with(readable(), [](auto &c) { c.fullAccess = false; }) << off
                                   << HomeTodayCounts {2, false, 0, false} << false << attention << review;
    // The error outranks the empty selection in the summary, which would otherwise ask for a
    // choice, but it does not turn the time line into a request for review.
    QTest::newRow("error alone: attention, but the time line") << with(readable(Freshness::current), [](auto &c) {
        c.errorMessage = u"Could not read."_s;
        c.selectedIDs.clear();
    }) << off << HomeTodayCounts {} << false << attention << lastChecked;
    // This row and the next differ only in the busy flag, which changes both lines.
    QTest::newRow("read in progress") << readable(Freshness::neverLoaded) << off << HomeTodayCounts {} << true
                                      << checking << updating;
    QTest::newRow("never read, idle") << readable(Freshness::neverLoaded) << off << HomeTodayCounts {} << false
                                      << choose << neverChecked;
    QTest::newRow("stale keeps counts") << readable(Freshness::stale) << off << HomeTodayCounts {2, false, 0, false}
                                        << false << u"2 events today"_s << stale;
    QTest::newRow("busy beats a stale line")
        << readable(Freshness::stale) << off << HomeTodayCounts {2, false, 0, false} << true << u"2 events today"_s
        << updating;
    // The reminders were never read, so their count of 9 is left out and the time comes from the
    // calendar alone.
    QTest::newRow("one loaded, one never")
        << readable() << readable(Freshness::neverLoaded) << HomeTodayCounts {1, false, 9, false} << false
        << u"1 event today"_s << lastChecked;
}

void tst_HomeTodayTexts::texts()
{
    QFETCH(HomeTodayConnection, calendar);
    QFETCH(HomeTodayConnection, reminders);
    QFETCH(HomeTodayCounts, counts);
    QFETCH(bool, busy);
    QTEST(todaySummary(calendar, reminders, counts, busy), "summary");
    // The locale is fixed so that "9:15 AM" does not depend on the settings of the machine running
    // the test.
    const std::optional<QString> line
        = todayFreshness(calendar, reminders, busy, QLocale(QLocale::English, QLocale::UnitedStates));
    QTEST(line.value_or(noLine), "freshness");
}

QTEST_GUILESS_MAIN(tst_HomeTodayTexts)
#include "tst_hometodaytexts.moc"
