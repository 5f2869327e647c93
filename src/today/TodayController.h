#pragma once

#include "today/TodayModel.h"
#include "today/TodayProviding.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

// The calendar that defines "today": its identifier and its time zone.
struct TodayCalendar {
    QString identifier = QStringLiteral("gregorian");
    QTimeZone timeZone;
};

// The front object of Today on the main thread: each kind's connection, the shown day's events
// and reminders, and their freshness. It reads only while the application is marked active and a
// Today surface is shown; then it refreshes every connected kind at least once a minute and at
// once when the day, the calendar or the time zone changes. Late results are fenced by a
// generation per kind; every coroutine re-checks the controller after each wait.
class TodayController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayController)
    Q_PROPERTY(QList<plenk::TodayEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QList<plenk::TodayReminder> reminders READ reminders NOTIFY remindersChanged)
    Q_PROPERTY(QDateTime displayDate READ displayDate NOTIFY displayDateChanged)
    Q_PROPERTY(QDateTime lastRefreshed READ lastRefreshed NOTIFY lastRefreshedChanged)
    Q_PROPERTY(bool eventsTruncated READ eventsTruncated NOTIFY eventsTruncatedChanged)
    Q_PROPERTY(bool remindersTruncated READ remindersTruncated NOTIFY remindersTruncatedChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY connectionsChanged)
public:
    using Clock = std::function<QDateTime()>;
    using CalendarSupplier = std::function<TodayCalendar()>;
    // Pauses for `seconds`; ends false, at once, when `context` is destroyed.
    using RefreshSleep = std::function<QCoro::Task<bool>(QObject *context, double seconds)>;

    static constexpr int maximumItems = 100;

    // Reads the four connection keys once; writes nothing and reads nothing else. No provider
    // gives the default calendar store; no sleep a boot-time sleep; no clock the wall clock; no
    // calendar supplier the Gregorian calendar in the system time zone as it is at each call.
    TodayController(platform::UserDefaults &defaults, std::unique_ptr<TodayProviding> provider,
        RefreshSleep refreshSleep = {}, Clock now = {}, CalendarSupplier calendarSupplier = {},
        QObject *parent = nullptr);
    // Cancels the cadence, the automatic refresh and every read.
    ~TodayController() override;

    [[nodiscard]] const QList<TodayEvent> &events() const { return m_events; }
    [[nodiscard]] const QList<TodayReminder> &reminders() const { return m_reminders; }
    [[nodiscard]] QDateTime displayDate() const { return m_displayDate; }
    // Invalid when no kind has loaded.
    [[nodiscard]] QDateTime lastRefreshed() const { return m_lastRefreshed; }
    [[nodiscard]] bool eventsTruncated() const { return m_eventsTruncated; }
    [[nodiscard]] bool remindersTruncated() const { return m_remindersTruncated; }
    [[nodiscard]] TodayConnection connection(TodaySourceKind kind) const;
    [[nodiscard]] bool isRefreshing() const;
    [[nodiscard]] TodayProviding &provider() const { return *m_provider; }

    // Account titles, then titles (numeric, case-insensitive, by the collator), then ids.
    [[nodiscard]] static bool sourceOrder(const TodaySource &a, const TodaySource &b);

    // A Today surface came on screen or left it.
    void setSurface(const QUuid &id, bool visible);
    // Whether the application is active; reading needs it. Nothing in the application calls
    // this yet.
    void setAppActive(bool active);
    [[nodiscard]] bool isAppActive() const { return m_appIsActive; }
    [[nodiscard]] int visibleSurfaceCount() const { return int(m_visibleSurfaces.size()); }
    [[nodiscard]] bool isCadenceRunning() const { return m_cadence != nullptr; }

    // Recomputes the shown day and each connected kind's access; true when something was reset.
    bool refreshDisplayContext();
    // Reads every connected, readable kind that is not busy, one after another.
    QCoro::Task<> refreshAll();
    // One refresh at a time, only while refreshing; `force` replaces a running one.
    void startAutomaticRefresh(bool force);

Q_SIGNALS:
    void eventsChanged();
    void remindersChanged();
    void displayDateChanged();
    void lastRefreshedChanged();
    void eventsTruncatedChanged();
    void remindersTruncatedChanged();
    void connectionsChanged();

private:
    struct DisplayContext {
        TodayInterval interval;
        QString calendarID;
        QString timeZoneID;
        friend bool operator==(const DisplayContext &, const DisplayContext &) = default;
    };
    struct SnapshotContext {
        DisplayContext display;
        QSet<QString> selectedIDs;
        QSet<QString> queriedIDs;
    };
    struct Request {
        TodaySourceKind kind;
        quint64 generation = 0;
        DisplayContext display;
        QSet<QString> selectedIDs;
    };
    struct TaskState;
    struct OwnedRead {
        quint64 generation = 0;
        std::shared_ptr<TaskState> task;
    };

    [[nodiscard]] DisplayContext makeDisplayContext(const QDateTime &at) const;
    void updateConnection(TodaySourceKind kind, const std::function<void(TodayConnection &)> &change);
    void cancelRead(TodaySourceKind kind);
    void resetKind(TodaySourceKind kind);
    Request makeRequest(TodaySourceKind kind);
    [[nodiscard]] bool isLive(const Request &request) const;
    bool isStale(const Request &request, const TaskState &task);
    QCoro::Task<> performRead(Request request, std::shared_ptr<TaskState> task);
    void applyFailure(const Request &request, const TodayFailure &failure, const TaskState &task);
    void finishRead(const Request &request);
    void recomputeLastRefreshed();
    QCoro::Task<> runAutomaticRefresh(QUuid id, std::shared_ptr<TaskState> task);
    QCoro::Task<> refreshAllFor(std::shared_ptr<TaskState> task);
    [[nodiscard]] bool gateIsOpen() const;
    void updateRefreshing(bool wasRefreshing);
    QCoro::Task<> runCadence(QObject *context);
    void stopAutomaticRefresh();
    void onAccessChanged();
    void setEvents(QList<TodayEvent> events, bool truncated);
    void setReminders(QList<TodayReminder> reminders, bool truncated);
    void setDisplayDate(const QDateTime &date);

    QList<TodayEvent> m_events;
    QList<TodayReminder> m_reminders;
    QDateTime m_displayDate;
    QDateTime m_lastRefreshed;
    bool m_eventsTruncated = false;
    bool m_remindersTruncated = false;
    QHash<TodaySourceKind, TodayConnection> m_connections;

    std::unique_ptr<TodayProviding> m_provider;
    Clock m_now;
    CalendarSupplier m_calendarSupplier;
    RefreshSleep m_refreshSleep;
    DisplayContext m_displayContext;
    QHash<TodaySourceKind, SnapshotContext> m_snapshots;
    QHash<TodaySourceKind, quint64> m_generations;
    QHash<TodaySourceKind, OwnedRead> m_reads;
    QSet<QUuid> m_visibleSurfaces;
    bool m_appIsActive = false;
    // The cadence loop's wait context: destroying it ends the loop's pause and the loop.
    std::unique_ptr<QObject> m_cadence;
    std::shared_ptr<TaskState> m_automaticRefresh;
    std::optional<QUuid> m_automaticRefreshID;
    bool m_destroying = false;
};

} // namespace plenk
