#pragma once

#include "today/TodayModel.h"

#include <QList>
#include <QSet>
#include <QTimeZone>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace plenk {

// The narrow seam between the calendar worker and the calendar store. Every operation is
// called on the worker's thread and returns once it has started; its completion is called
// once, later, on the same thread (never from inside the call). A completion with no list
// means the store failed. A fetch returns a token for cancelFetch, or 0 when it started
// nothing (its completion is then never called). After cancelFetch the completion may still
// come, or not; the worker ignores it either way.
class TodayCalendarBackend {
public:
    using Token = quint64;
    template<typename T> using Completion = std::function<void(std::optional<QList<T>>)>;
    using AccessCompletion = std::function<void(std::expected<bool, TodayProviderError>)>;

    virtual ~TodayCalendarBackend() = default;

    // The enabled calendars or task lists in the store's order.
    virtual Token listSources(TodaySourceKind kind, Completion<TodaySource> done) = 0;
    // Every occurrence touching the interval in the selected calendars, neither cut nor ordered.
    virtual Token fetchEvents(const QSet<QString> &selected, const TodayInterval &interval, Completion<TodayEvent> done)
        = 0;
    // The open to-dos with a due date in the selected lists, dated in `fallbackZone` when their
    // due date is floating or date-only.
    virtual Token fetchReminders(const QSet<QString> &selected, const TodayInterval &interval,
        const QTimeZone &fallbackZone, Completion<TodayReminder> done)
        = 0;
    virtual void cancelFetch(Token token) = 0;
    // Nothing on this system asks the user; the answer reports whether the store can be used.
    virtual void requestFullAccess(TodaySourceKind kind, AccessCompletion done) = 0;
};

// The store this build reads: Evolution Data Server when the build found it, else a backend
// whose every read fails. Made on the worker's thread.
[[nodiscard]] std::unique_ptr<TodayCalendarBackend> makeNativeTodayCalendarBackend();
// Whether this build can read a calendar store at all.
[[nodiscard]] bool nativeTodayCalendarBuilt();

} // namespace plenk
