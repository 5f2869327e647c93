#pragma once

#include "focus/FocusNotificationIdentity.h"
#include "focus/notifications/FocusNotificationProviding.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plenk {

// Keeps the notification centre in step with the Focus timer: at most one alert of ours, that of
// the run counting down, due at its deadline; none once the run is reset, acknowledged or quit.
// Callers state what they want in `desired` and ask for a pass; a single worker compares what the
// centre holds with that wish and removes or adds through the provider. Every request raises a
// revision; a pass that suspends drops its outcome when the revision moved meanwhile, so the
// latest wish decides. At launch the worker first clears every pending request an earlier
// process left behind and makes no other change until that is confirmed (a quit's forced
// cancellation aside). Main thread only.
class FocusNotifications final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusNotifications)
    Q_PROPERTY(plenk::FocusNotificationAuthorization authorization READ authorization NOTIFY authorizationChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isRequestingAuthorization READ isRequestingAuthorization NOTIFY isRequestingAuthorizationChanged)
public:
    // With no provider, the desktop's own (NativeFocusNotificationProvider on a centre of its
    // own); with no clock, the boot-time clock. `now` must read the same time line as the
    // deadlines of running intents.
    explicit FocusNotifications(std::unique_ptr<FocusNotificationProviding> provider = {}, bool isEnabled = false,
        std::function<double()> now = {}, QObject *parent = nullptr);
    ~FocusNotifications() override;

    // Observable state.
    [[nodiscard]] FocusNotificationAuthorization authorization() const { return m_authorization; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool isRequestingAuthorization() const { return m_isRequestingAuthorization; }

    // Plain fields written by the store, the composition root and the quit path.
    [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }
    [[nodiscard]] const FocusNotificationIntent &desired() const { return m_desired; }
    void setDesired(const FocusNotificationIntent &intent) { m_desired = intent; }
    [[nodiscard]] bool lastSucceeded() const { return m_lastSucceeded; }
    [[nodiscard]] bool forceCancellation() const { return m_forceCancellation; }
    void setForceCancellation(bool force) { m_forceCancellation = force; }
    [[nodiscard]] const std::optional<QString> &authorizationError() const { return m_authorizationError; }
    void setAuthorizationError(std::optional<QString> error) { m_authorizationError = std::move(error); }
    [[nodiscard]] quint64 authorizationRevision() const { return m_authorizationRevision; }
    void setAuthorizationRevision(quint64 revision) { m_authorizationRevision = revision; }

    // Read-only views of the bookkeeping, for diagnostics and tests.
    [[nodiscard]] quint64 revision() const { return m_revision; }
    [[nodiscard]] quint64 settledRevision() const { return m_settledRevision; }
    [[nodiscard]] quint64 permissionVersion() const { return m_permissionVersion; }
    [[nodiscard]] bool isStartupReady() const { return m_startupReady; }
    [[nodiscard]] const QSet<QString> &submitted() const { return m_submitted; }
    [[nodiscard]] const QSet<QString> &delivered() const { return m_delivered; }

    // Asks for a pass: raises the revision and starts the worker when none runs.
    void scheduleSync();
    // The launch pass: removes every pending request of ours left by an earlier process. Calls
    // made while a pass is due or running are answered by that pass; after success the stored
    // evidence is returned at once.
    QCoro::Task<FocusNotificationLaunchEvidence> reconcileLaunch(std::optional<FocusNotificationIdentity> expected);
    // Waits until the worker settled at or after the current revision; that pass's result.
    QCoro::Task<bool> awaitIdle();
    // Whether a notification with this identifier may be shown while Plenk is in front.
    [[nodiscard]] bool shouldPresent(const QString &identifier) const;

    // Reads the permission again and, unless a newer reading or switch change overtook it,
    // stores it and asks for a pass.
    QCoro::Task<> refreshAuthorization();
    // Starts the permission request unless one runs or alerts are off.
    void startAuthorizationTask();

Q_SIGNALS:
    void authorizationChanged(plenk::FocusNotificationAuthorization authorization);
    void errorMessageChanged();
    void isRequestingAuthorizationChanged(bool requesting);

private:
    struct IdleWaiter;
    struct LaunchWaiter;

    QCoro::Task<> runWorker();
    QCoro::Task<> runStartupReconciliation();
    QCoro::Task<bool> syncOnce(quint64 target);
    QCoro::Task<> runAuthorizationTask(quint64 captured);
    void settle(quint64 target, bool result);
    [[nodiscard]] bool isStillDesired(const FocusNotificationIdentity &identity) const;
    [[nodiscard]] static QSet<QString> ownIdentifiers(const QStringList &identifiers);

    void setAuthorization(FocusNotificationAuthorization authorization);
    void setErrorMessage(const std::optional<QString> &message);
    void setRequestingAuthorization(bool requesting);

    FocusNotificationAuthorization m_authorization = FocusNotificationAuthorization::notDetermined;
    std::optional<QString> m_errorMessage;
    bool m_isRequestingAuthorization = false;
    std::unique_ptr<FocusNotificationProviding> m_provider;
    std::function<double()> m_now;
    bool m_isEnabled = false;
    FocusNotificationIntent m_desired = FocusNotificationIntent::cancel();
    quint64 m_revision = 0;
    quint64 m_settledRevision = 0;
    bool m_lastSucceeded = true;
    bool m_workerRunning = false;
    std::vector<std::shared_ptr<IdleWaiter>> m_idleWaiters;
    bool m_authorizationTaskRunning = false;
    quint64 m_authorizationRevision = 0;
    quint64 m_permissionVersion = 0;
    std::optional<QString> m_authorizationError;
    bool m_startupReady = false;
    bool m_startupRequested = false;
    bool m_startupNeedsAttempt = false;
    bool m_startupInFlight = false;
    std::optional<FocusNotificationIdentity> m_startupIdentity;
    std::optional<FocusNotificationLaunchEvidence> m_launchEvidence;
    std::vector<std::shared_ptr<LaunchWaiter>> m_launchWaiters;
    bool m_forceCancellation = false;
    QSet<QString> m_submitted;
    QSet<QString> m_delivered;
};

} // namespace plenk
