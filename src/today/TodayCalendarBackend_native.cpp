#include "today/TodayCalendarModule.h"

#include "platform/LoadableModule.h"

#include <QLoggingCategory>
#include <QTimer>

namespace plenk {

namespace {

Q_LOGGING_CATEGORY(lcTodayModule, "plenk.today.module", QtWarningMsg)

// No calendar store can be read: access always reads unavailable, so nothing reaches here but
// an access request, which answers that nothing can be granted.
class NoTodayCalendarBackend final : public TodayCalendarBackend {
public:
    Token listSources(TodaySourceKind, Completion<TodaySource>) override { return 0; }
    Token fetchEvents(const QSet<QString> &, const TodayInterval &, Completion<TodayEvent>) override { return 0; }
    Token fetchReminders(
        const QSet<QString> &, const TodayInterval &, const QTimeZone &, Completion<TodayReminder>) override
    {
        return 0;
    }
    void cancelFetch(Token) override { }
    void requestFullAccess(TodaySourceKind, AccessCompletion done) override
    {
        QTimer::singleShot(0, [done] { done(false); });
    }
};

#ifdef PLENK_TODAY_CALENDAR_MODULE
using Entry = decltype(&plenk_today_calendar_backend);

Entry loadModule()
{
    static const Entry entry = [] {
        const auto found = reinterpret_cast<Entry>(platform::loadModuleEntry(
            platform::moduleFiles(QStringLiteral("libplenk_today_calendar.so")), "plenk_today_calendar_backend"));
        if (!found)
            qCWarning(lcTodayModule, "the calendar module is missing: Today reads no calendar");
        return found;
    }();
    return entry;
}
#endif

} // namespace

std::unique_ptr<TodayCalendarBackend> makeUnavailableTodayCalendarBackend()
{
    return std::make_unique<NoTodayCalendarBackend>();
}

// Without its module (a broken install) the store reads as empty, and the log says why.
std::unique_ptr<TodayCalendarBackend> makeNativeTodayCalendarBackend()
{
#ifdef PLENK_TODAY_CALENDAR_MODULE
    if (const Entry entry = loadModule())
        if (TodayCalendarBackend *backend = entry())
            return std::unique_ptr<TodayCalendarBackend>(backend);
#endif
    return makeUnavailableTodayCalendarBackend();
}

bool nativeTodayCalendarBuilt()
{
#ifdef PLENK_TODAY_CALENDAR_MODULE
    return true;
#else
    return false;
#endif
}

} // namespace plenk
