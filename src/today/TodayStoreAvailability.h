#pragma once

#include "today/TodayModel.h"

#include <QObject>
#include <QStringList>

#include <atomic>

class QDBusServiceWatcher;

namespace plenk {

// Whether the calendar store's D-Bus services can be reached: both owned or activatable on the
// session bus gives fullAccess, no bus or a missing name gives unavailable, and until the bus
// first answers it is notDetermined. The bus is only ever asked asynchronously; access() reads
// a cache that any thread may read.
class TodayStoreAvailability final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayStoreAvailability)
public:
    explicit TodayStoreAvailability(QObject *parent = nullptr);
    ~TodayStoreAvailability() override;

    // The store's bus names, for the daemons this build's client library talks to.
    [[nodiscard]] static QStringList serviceNames();

    [[nodiscard]] TodayAccess access() const { return m_access.load(); }

Q_SIGNALS:
    void accessChanged();

private:
    void ask();
    void setAccess(TodayAccess access);

    std::atomic<TodayAccess> m_access = TodayAccess::notDetermined;
    QDBusServiceWatcher *m_watcher = nullptr;
    quint64 m_question = 0;
};

} // namespace plenk
