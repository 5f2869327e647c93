#pragma once

#include "today/TodayModel.h"

#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <expected>

namespace plenk {

// A read's cancellation, flipped on the main thread by whoever started the read. A read that
// is waiting ends cancelled at once.
class TodayCancelToken final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayCancelToken)
public:
    using QObject::QObject;
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// The main-thread front through which the Today controller reads calendars and to-dos. Reads
// end with their list, a TodayProviderError, or cancelled, which callers never show.
class TodayProviding : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayProviding)
public:
    using QObject::QObject;
    ~TodayProviding() override = default;

    // The kind's access as last known; never waits.
    [[nodiscard]] virtual TodayAccess readAuthorization(TodaySourceKind kind) const = 0;

    [[nodiscard]] virtual QCoro::Task<std::expected<QList<TodaySource>, TodayFailure>> sources(
        TodaySourceKind kind, TodayCancelToken *cancel = nullptr)
        = 0;
    [[nodiscard]] virtual QCoro::Task<std::expected<QList<TodayEvent>, TodayFailure>> events(
        QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel = nullptr)
        = 0;
    [[nodiscard]] virtual QCoro::Task<std::expected<QList<TodayReminder>, TodayFailure>> reminders(
        QSet<QString> selected, TodayInterval interval, TodayCancelToken *cancel = nullptr)
        = 0;
    // Asks for access to the kind (nothing is shown on this system) and returns it as it then reads.
    [[nodiscard]] virtual QCoro::Task<std::expected<TodayAccess, TodayFailure>> requestAccess(TodaySourceKind kind) = 0;
    // Ends every read in flight cancelled; the next read starts afresh.
    virtual void reset() = 0;

Q_SIGNALS:
    // The access of one kind or both may have changed.
    void accessChanged();
};

} // namespace plenk
