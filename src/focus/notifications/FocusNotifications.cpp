#include "focus/notifications/FocusNotifications.h"

#include "focus/notifications/NativeFocusNotificationProvider.h"
#include "platform/Clocks.h"

#include <QPointer>
#include <QStringList>

#include <cmath>
#include <coroutine>
#include <limits>
#include <utility>

namespace plenk {

namespace {

QString earlierAlertText()
{
    return QStringLiteral("An earlier focus alert could not be cleared yet. Please try again before quitting Plenk.");
}

QString scheduleFailedText()
{
    return QStringLiteral(
        "Your timer is running, but its completion alert could not be scheduled. Try enabling alerts again.");
}

QString enableFailedText()
{
    return QStringLiteral("Focus alerts could not be enabled. Your timer still works. Try again when you are ready.");
}

QStringList toList(const QSet<QString> &identifiers)
{
    return QStringList(identifiers.cbegin(), identifiers.cend());
}

// A suspended caller and the value it will be resumed with.
template<typename T> struct Resumable {
    std::optional<T> value;
    std::coroutine_handle<> handle;
};

template<typename T> struct ResumableAwaiter {
    std::shared_ptr<Resumable<T>> state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->handle = handle; }
    T await_resume() const { return *state->value; }
};

// Resumes a suspended waiter once, whichever comes first: the queued call, or the end of the
// queued call when it is dropped unrun because its context went.
template<typename T> struct ResumeOnce {
    explicit ResumeOnce(std::shared_ptr<Resumable<T>> resumable)
        : state(std::move(resumable))
    {
    }
    ResumeOnce(const ResumeOnce &) = delete;
    ResumeOnce &operator=(const ResumeOnce &) = delete;
    ~ResumeOnce() { resume(); }
    void resume()
    {
        if (const auto handle = std::exchange(state->handle, {}))
            handle.resume();
    }
    std::shared_ptr<Resumable<T>> state;
};

// Resumes the waiter on a later turn of the event loop, like any other main-thread task, so that
// the code settling it finishes first; waiters resumed one after the other keep that order. A
// waiter whose context is destroyed before then is resumed as the context goes, when pointers
// to it already read null, so that its caller sees the context is gone; its frame is never left
// suspended (and leaked).
template<typename T> void resumeLater(QObject *context, const std::shared_ptr<Resumable<T>> &state, T value)
{
    state->value = std::move(value);
    auto once = std::make_shared<ResumeOnce<T>>(state);
    QMetaObject::invokeMethod(
        context, [once] { once->resume(); }, Qt::QueuedConnection);
}

} // namespace

struct FocusNotifications::IdleWaiter : Resumable<bool> {
    quint64 revision = 0;
};

struct FocusNotifications::LaunchWaiter : Resumable<FocusNotificationLaunchEvidence> { };

FocusNotifications::FocusNotifications(
    std::unique_ptr<FocusNotificationProviding> provider, bool isEnabled, std::function<double()> now, QObject *parent)
    : QObject(parent)
    , m_provider(provider ? std::move(provider) : std::make_unique<NativeFocusNotificationProvider>())
    , m_now(now ? std::move(now)
                : [] { return platform::bootTimeSeconds().value_or(std::numeric_limits<double>::quiet_NaN()); })
    , m_isEnabled(isEnabled)
{
}

// Passes still suspended when this object goes are abandoned at their next step. Callers still
// waiting are resumed with a cancelled result: nothing was confirmed.
FocusNotifications::~FocusNotifications()
{
    for (const auto &waiter : std::exchange(m_idleWaiters, {}))
        resumeLater(this, std::shared_ptr<Resumable<bool>>(waiter), false);
    for (const auto &waiter : std::exchange(m_launchWaiters, {}))
        resumeLater(this, std::shared_ptr<Resumable<FocusNotificationLaunchEvidence>>(waiter),
            FocusNotificationLaunchEvidence {});
}

void FocusNotifications::scheduleSync()
{
    ++m_revision;
    if (m_workerRunning)
        return; // the running worker sees the new revision
    m_workerRunning = true;
    QMetaObject::invokeMethod(
        this, [this] { runWorker(); }, Qt::QueuedConnection);
}

QCoro::Task<> FocusNotifications::runWorker()
{
    const QPointer<FocusNotifications> self(this);
    for (;;) {
        const quint64 target = m_revision;
        if (m_startupNeedsAttempt) {
            co_await runStartupReconciliation();
            if (!self)
                co_return;
            continue;
        }
        if (m_startupReady || (m_forceCancellation && m_desired == FocusNotificationIntent::cancel())) {
            const bool result = co_await syncOnce(target);
            if (!self)
                co_return;
            if (m_revision == target) {
                settle(target, result);
                co_return;
            }
            continue;
        }
        // Before any launch pass was asked for, wishes are accepted as they come; after one that
        // could not clear the earlier requests, every pass fails until a new attempt succeeds.
        settle(target, !m_startupRequested);
        co_return;
    }
}

void FocusNotifications::settle(quint64 target, bool result)
{
    m_lastSucceeded = result;
    m_settledRevision = target;
    m_workerRunning = false;
    const auto waiters = std::exchange(m_idleWaiters, {});
    for (const auto &waiter : waiters) {
        if (waiter->revision <= m_settledRevision)
            resumeLater(this, std::shared_ptr<Resumable<bool>>(waiter), result);
        else
            m_idleWaiters.push_back(waiter);
    }
}

QCoro::Task<bool> FocusNotifications::awaitIdle()
{
    if (!m_workerRunning && m_settledRevision == m_revision)
        co_return m_lastSucceeded;
    auto waiter = std::make_shared<IdleWaiter>();
    waiter->revision = m_revision;
    m_idleWaiters.push_back(waiter);
    // A named awaiter: GCC 12 destroys a braced temporary in a co_await expression twice.
    ResumableAwaiter<bool> resumed {std::move(waiter)};
    const bool result = co_await resumed;
    co_return result;
}

QCoro::Task<FocusNotificationLaunchEvidence> FocusNotifications::reconcileLaunch(
    std::optional<FocusNotificationIdentity> expected)
{
    if (m_startupReady && m_launchEvidence)
        co_return *m_launchEvidence;
    if (!m_startupRequested) {
        m_startupRequested = true;
        m_startupIdentity = expected;
    }
    auto waiter = std::make_shared<LaunchWaiter>();
    m_launchWaiters.push_back(waiter);
    if (!m_startupInFlight && !m_startupNeedsAttempt) {
        m_startupNeedsAttempt = true;
        scheduleSync();
    }
    ResumableAwaiter<FocusNotificationLaunchEvidence> resumed {std::move(waiter)};
    const FocusNotificationLaunchEvidence evidence = co_await resumed;
    co_return evidence;
}

QCoro::Task<> FocusNotifications::runStartupReconciliation()
{
    const QPointer<FocusNotifications> self(this);
    m_startupNeedsAttempt = false;
    m_startupInFlight = true;

    const quint64 authorizationRevision = m_authorizationRevision;
    const quint64 permissionVersion = m_permissionVersion;
    const FocusNotificationAuthorization status = co_await m_provider->authorization();
    if (!self)
        co_return;
    if (authorizationRevision == m_authorizationRevision && permissionVersion == m_permissionVersion) {
        setAuthorization(status);
        ++m_permissionVersion;
    }

    const QSet<QString> ownPending = ownIdentifiers(co_await m_provider->pendingIdentifiers());
    if (!self)
        co_return;
    const QSet<QString> ownDelivered = ownIdentifiers(co_await m_provider->deliveredIdentifiers());
    if (!self)
        co_return;
    m_delivered.unite(ownDelivered);

    // Every run's pending request goes, the expected one's too: the sync pass that follows adds
    // the alert that is still wanted. Delivered notifications stay.
    m_provider->removePending(toList(ownPending));
    const QSet<QString> remaining = ownIdentifiers(co_await m_provider->pendingIdentifiers());
    if (!self)
        co_return;

    FocusNotificationLaunchEvidence evidence;
    if (m_launchEvidence) {
        evidence = *m_launchEvidence;
    } else if (m_startupIdentity) {
        const QString expectedId = m_startupIdentity->identifier();
        evidence.matchingPending = ownPending.contains(expectedId);
        evidence.matchingDelivered = ownDelivered.contains(expectedId);
    }
    evidence.pendingCancellationConfirmed = remaining.isEmpty();
    m_launchEvidence = evidence;

    m_startupReady = remaining.isEmpty();
    m_startupInFlight = false;
    if (!remaining.isEmpty())
        setErrorMessage(earlierAlertText());

    for (const auto &waiter : std::exchange(m_launchWaiters, {}))
        resumeLater(this, std::shared_ptr<Resumable<FocusNotificationLaunchEvidence>>(waiter), evidence);
}

QCoro::Task<bool> FocusNotifications::syncOnce(quint64 target)
{
    // Giving up (true, nothing more changed) lets the worker loop with the newer revision.
    const QPointer<FocusNotifications> self(this);
    const QSet<QString> ownPending = ownIdentifiers(co_await m_provider->pendingIdentifiers());
    if (!self || m_revision != target)
        co_return true;
    const QSet<QString> ownDelivered = ownIdentifiers(co_await m_provider->deliveredIdentifiers());
    if (!self || m_revision != target)
        co_return true;
    m_delivered.unite(ownDelivered);

    const FocusNotificationIntent wish = m_desired;
    if (!m_isEnabled || !allowsScheduling(m_authorization) || wish.kind() == FocusNotificationIntent::Kind::cancel) {
        m_provider->removePending(toList(ownPending | m_submitted));
        m_provider->removeDelivered(toList(ownDelivered | m_submitted));
        const QSet<QString> remaining = ownIdentifiers(co_await m_provider->pendingIdentifiers());
        if (!self || m_revision != target)
            co_return true;
        m_submitted.clear();
        if (!remaining.isEmpty()) {
            setErrorMessage(earlierAlertText());
            co_return false;
        }
        setErrorMessage(m_authorizationError);
        m_forceCancellation = false;
        co_return true;
    }

    const FocusNotificationIdentity identity = *wish.identity();
    const QString id = identity.identifier();
    QSet<QString> stale = ownPending | m_submitted;
    stale.remove(id);
    QSet<QString> staleDelivered = ownDelivered;
    staleDelivered.remove(id);
    m_provider->removePending(toList(stale));
    m_provider->removeDelivered(toList(staleDelivered));
    m_submitted.subtract(stale);
    if (!stale.isEmpty()) {
        QSet<QString> remaining = ownIdentifiers(co_await m_provider->pendingIdentifiers());
        if (!self || m_revision != target)
            co_return true;
        remaining.remove(id);
        if (!remaining.isEmpty()) {
            setErrorMessage(earlierAlertText());
            co_return false;
        }
    }

    if (m_delivered.contains(id)) {
        // Already shown: the notification stays and nothing is scheduled again.
        if (ownPending.contains(id))
            m_provider->removePending({id});
        setErrorMessage(m_authorizationError);
        co_return true;
    }
    if (wish.kind() == FocusNotificationIntent::Kind::liveCompleted) {
        // A pending request of this run stays so that it is delivered; nothing is added.
        setErrorMessage(m_authorizationError);
        co_return true;
    }
    if (ownPending.contains(id) || m_submitted.contains(id)) {
        setErrorMessage(m_authorizationError);
        co_return true;
    }

    const double deadline = wish.continuousDeadline().value_or(std::numeric_limits<double>::quiet_NaN());
    const double interval = deadline - m_now();
    if (!std::isfinite(deadline) || !(interval > 0) || !std::isfinite(interval))
        co_return true; // the moment has passed: nothing to schedule

    m_submitted.insert(id);
    const auto added = co_await m_provider->add(FocusNotificationRequest {identity, interval});
    if (!self)
        co_return true;
    if (added) {
        if (!isStillDesired(identity)) {
            // The wish changed while the add was under way.
            m_provider->removePending({id});
            m_provider->removeDelivered({id});
            m_submitted.remove(id);
        }
        if (m_revision == target)
            setErrorMessage(m_authorizationError);
        co_return true;
    }
    m_submitted.remove(id);
    m_provider->removePending({id});
    if (m_revision == target) {
        setErrorMessage(scheduleFailedText());
        co_return false;
    }
    if (!isStillDesired(identity)) {
        m_provider->removePending({id});
        m_provider->removeDelivered({id});
        m_submitted.remove(id);
    }
    co_return true;
}

bool FocusNotifications::isStillDesired(const FocusNotificationIdentity &identity) const
{
    return m_isEnabled && allowsScheduling(m_authorization) && m_desired.identity() == identity;
}

QSet<QString> FocusNotifications::ownIdentifiers(const QStringList &identifiers)
{
    QSet<QString> own;
    for (const QString &identifier : identifiers) {
        if (FocusNotificationIdentity::parse(identifier))
            own.insert(identifier);
    }
    return own;
}

bool FocusNotifications::shouldPresent(const QString &identifier) const
{
    if (!m_startupReady || !m_isEnabled || !allowsScheduling(m_authorization))
        return false;
    if (!FocusNotificationIdentity::parse(identifier))
        return false;
    const auto identity = m_desired.identity();
    return identity && identity->identifier() == identifier;
}

QCoro::Task<> FocusNotifications::refreshAuthorization()
{
    const QPointer<FocusNotifications> self(this);
    const quint64 authorizationRevision = m_authorizationRevision;
    const quint64 permissionVersion = m_permissionVersion;
    const FocusNotificationAuthorization status = co_await m_provider->authorization();
    if (!self)
        co_return;
    // A newer reading or a change of the switch overtook this one.
    if (authorizationRevision != m_authorizationRevision || permissionVersion != m_permissionVersion)
        co_return;
    setAuthorization(status);
    ++m_permissionVersion;
    if (status != FocusNotificationAuthorization::notDetermined)
        m_authorizationError.reset();
    scheduleSync();
}

void FocusNotifications::startAuthorizationTask()
{
    if (m_authorizationTaskRunning || !m_isEnabled)
        return;
    const quint64 captured = m_authorizationRevision;
    setRequestingAuthorization(true);
    m_authorizationTaskRunning = true;
    QMetaObject::invokeMethod(
        this, [this, captured] { runAuthorizationTask(captured); }, Qt::QueuedConnection);
}

QCoro::Task<> FocusNotifications::runAuthorizationTask(quint64 captured)
{
    const QPointer<FocusNotifications> self(this);
    FocusNotificationAuthorization status = co_await m_provider->authorization();
    if (!self)
        co_return;
    std::optional<QString> errorText;
    // Ask only while undecided and while the switch is still as it was when the task began.
    if (status == FocusNotificationAuthorization::notDetermined && m_authorizationRevision == captured && m_isEnabled) {
        const auto requested = co_await m_provider->requestAlertAuthorization();
        if (!self)
            co_return;
        if (requested) {
            status = *requested;
        } else {
            status = co_await m_provider->authorization();
            if (!self)
                co_return;
            if (status == FocusNotificationAuthorization::notDetermined)
                errorText = enableFailedText();
        }
    }

    if (m_authorizationRevision == captured && m_isEnabled) {
        setAuthorization(status);
        ++m_permissionVersion;
        m_authorizationError = errorText;
        if (errorText)
            setErrorMessage(errorText);
        scheduleSync();
    }
    m_authorizationTaskRunning = false;
    setRequestingAuthorization(false);
    // Switched off and on again meanwhile: that newer switch asks afresh.
    if (m_isEnabled && m_authorizationRevision != captured)
        startAuthorizationTask();
}

void FocusNotifications::setAuthorization(FocusNotificationAuthorization authorization)
{
    if (authorization == m_authorization)
        return;
    m_authorization = authorization;
    Q_EMIT authorizationChanged(authorization);
}

void FocusNotifications::setErrorMessage(const std::optional<QString> &message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void FocusNotifications::setRequestingAuthorization(bool requesting)
{
    if (requesting == m_isRequestingAuthorization)
        return;
    m_isRequestingAuthorization = requesting;
    Q_EMIT isRequestingAuthorizationChanged(requesting);
}

} // namespace plenk
