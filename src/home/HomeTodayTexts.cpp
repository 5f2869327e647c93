/*
 * Turns two plain connection records and the day's counts into the two lines of text on the Today
 * card. Nothing is kept between calls. Both functions gather the connected records through
 * connectedOf() and then try their cases from the top, and the first match supplies the text. The
 * order of the cases is therefore the behaviour, and it differs between the two functions.
 */
#include "home/HomeTodayTexts.h"

#include <QList>

namespace plenk {

namespace {

// Calendar comes before reminders. The pointers refer to the caller's arguments, so the list must
// not outlive them.
QList<const HomeTodayConnection *> connectedOf(
    const HomeTodayConnection &calendar, const HomeTodayConnection &reminders)
{
    QList<const HomeTodayConnection *> connected;
    for (const HomeTodayConnection *connection : {&calendar, &reminders}) {
        if (connection->connected)
            connected.append(connection);
    }
    return connected;
}

bool isCounted(const HomeTodayConnection &connection)
{
    // Stale data still counts, since hasLoaded() rules out just neverLoaded. An empty selection
    // does not, so "0 events today" is not claimed before a source is picked.
    return connection.connected && connection.fullAccess && connection.hasLoaded() && !connection.selectedIDs.isEmpty();
}

// True once a selected ID is missing from the sources. An empty selection has lost nothing and
// gives false.
bool lostSelection(const HomeTodayConnection &connection)
{
    for (const QString &id : connection.selectedIDs) {
        if (!connection.sourceIDs.contains(id))
            return true;
    }
    return false;
}

// 3 with "event", "events" and " today" gives "3 events today", or "3+ events today" when
// truncated. The tail brings its own leading space.
QString countPart(int count, bool truncated, const char *one, const char *many, const char *tail)
{
    return QString::number(count) + (truncated ? QStringLiteral("+") : QString()) + QLatin1Char(' ')
        + QLatin1String(count == 1 ? one : many) + QLatin1String(tail);
}

} // namespace

QString todaySummary(const HomeTodayConnection &calendar, const HomeTodayConnection &reminders,
    const HomeTodayCounts &counts, bool anyBusy)
{
    const QList<const HomeTodayConnection *> connected = connectedOf(calendar, reminders);
    if (connected.isEmpty())
        return QStringLiteral("Connect calendars and reminders in Today.");

    QStringList parts;
    if (isCounted(calendar))
        parts.append(countPart(counts.events, counts.eventsTruncated, "event", "events", " today"));
    if (isCounted(reminders))
        parts.append(countPart(counts.reminders, counts.remindersTruncated, "reminder", "reminders", " due"));
    // One countable kind is enough: its count is shown even if the other connection needs
    // attention.
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" · "));

    // Reached when nothing can be counted. Trouble is reported ahead of a running check.
    for (const HomeTodayConnection *connection : connected) {
        if (!connection->fullAccess || connection->errorMessage || lostSelection(*connection))
            return QStringLiteral("A connection needs a little attention. Open Today to review it.");
    }
    if (anyBusy)
        return QStringLiteral("Checking your selected sources…");
    return QStringLiteral("Choose what Today shows. Your sources are yours to pick.");
}

std::optional<QString> todayFreshness(
    const HomeTodayConnection &calendar, const HomeTodayConnection &reminders, bool anyBusy, const QLocale &locale)
{
    const QList<const HomeTodayConnection *> connected = connectedOf(calendar, reminders);
    if (connected.isEmpty())
        return std::nullopt;
    // Here, unlike in todaySummary(), a running update takes precedence over a connection that
    // needs attention.
    if (anyBusy)
        return QStringLiteral("Updating your day…");
    for (const HomeTodayConnection *connection : connected) {
        if (!connection->fullAccess || lostSelection(*connection))
            return QStringLiteral("Open Today to review a connection.");
    }
    for (const HomeTodayConnection *connection : connected) {
        if (connection->freshness == HomeTodayConnection::Freshness::stale)
            return QStringLiteral("An update is unavailable. Last checked items are still here.");
    }
    // The older load speaks for both: loads at 9:40 and 9:55 give 9:40. While earliest is invalid,
    // no load has been taken yet.
    QDateTime earliest;
    for (const HomeTodayConnection *connection : connected) {
        if (connection->hasLoaded() && (!earliest.isValid() || connection->updated < earliest))
            earliest = connection->updated;
    }
    if (!earliest.isValid())
        return QStringLiteral("Your selected sources have not been checked yet.");
    return QStringLiteral("Last checked ") + locale.toString(earliest.toLocalTime().time(), QLocale::ShortFormat)
        + QLatin1Char('.');
}

} // namespace plenk
