#include "today/TodayCalendarModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include <mutex>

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

// The module files present: next to the executable as built, in the installed library folder,
// else where the build put it.
QStringList moduleFiles()
{
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString folder = QCoreApplication::applicationDirPath();
        candidates << folder + QStringLiteral("/libplenk_today_calendar.so")
                   << folder + QStringLiteral("/" PLENK_TODAY_CALENDAR_INSTALLED "/libplenk_today_calendar.so");
    }
    candidates << QStringLiteral(PLENK_TODAY_CALENDAR_MODULE);
    QStringList present;
    for (const QString &path : candidates)
        if (QFileInfo::exists(path))
            present << path;
    return present;
}

Entry loadModule()
{
    static Entry entry = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QString &path : moduleFiles()) {
            QLibrary library(path);
            if (const auto found = reinterpret_cast<Entry>(library.resolve("plenk_today_calendar_backend"))) {
                entry = found; // the library stays loaded for the life of the process
                return;
            }
            qCWarning(lcTodayModule, "%s", qUtf8Printable(library.errorString()));
        }
        if (!entry)
            qCWarning(lcTodayModule, "the calendar module is missing: Today reads no calendar");
    });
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
