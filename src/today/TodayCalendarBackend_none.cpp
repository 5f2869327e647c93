#include "today/TodayCalendarBackend.h"

#include <QTimer>

namespace plenk {

namespace {

// This build has no calendar store: access always reads unavailable, so nothing reaches here
// but an access request, which answers that nothing can be granted.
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

} // namespace

std::unique_ptr<TodayCalendarBackend> makeNativeTodayCalendarBackend()
{
    return std::make_unique<NoTodayCalendarBackend>();
}

bool nativeTodayCalendarBuilt()
{
    return false;
}

} // namespace plenk
