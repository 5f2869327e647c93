#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace plenk {

// What the Home Today texts need of one Today connection (calendar or reminders), as plain values.
struct HomeTodayConnection {
    enum class Freshness { neverLoaded, current, stale };

    bool connected = false;
    bool fullAccess = false; // only full access makes a kind readable
    QStringList sourceIDs;
    QStringList selectedIDs;
    bool isBusy = false;
    std::optional<QString> errorMessage;
    Freshness freshness = Freshness::neverLoaded;
    QDateTime updated; // when current or stale: the last load

    [[nodiscard]] bool hasLoaded() const { return freshness != Freshness::neverLoaded; }
};

// The day's items as counted by the Today controller.
struct HomeTodayCounts {
    int events = 0;
    bool eventsTruncated = false;
    int reminders = 0;
    bool remindersTruncated = false;
};

// One line on the day's events and reminders. anyBusy: some connection the controller holds is busy.
QString todaySummary(const HomeTodayConnection &calendar, const HomeTodayConnection &reminders,
    const HomeTodayCounts &counts, bool anyBusy);
// How fresh that line is; nothing when there is no line to show.
std::optional<QString> todayFreshness(const HomeTodayConnection &calendar, const HomeTodayConnection &reminders,
    bool anyBusy, const QLocale &locale = QLocale());

} // namespace plenk
