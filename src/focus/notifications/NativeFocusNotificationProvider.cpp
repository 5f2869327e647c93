/*
 * Adapts the notification centre to the interface the reconciler uses. Permission is derived from
 * the state of the notification server, while listing, adding and removing go straight to the
 * centre under the run's identifier. The centre is either borrowed or owned and is reached through
 * a pointer tested before use; without one, lists are empty, removals do nothing and adding fails.
 */
#include "focus/notifications/NativeFocusNotificationProvider.h"

#include <QCoreApplication>

#include <cmath>

namespace plenk {

namespace {

NotificationCentreOptions defaultOptions()
{
    NotificationCentreOptions options;
    options.appName = QCoreApplication::applicationName();
    if (options.appName.isEmpty())
        options.appName = QStringLiteral("Plenk");
    return options;
}

} // namespace

NotificationContent focusCompletionContent()
{
    return {QStringLiteral("Focus complete"), QStringLiteral("A little time, well spent.")};
}

NativeFocusNotificationProvider::NativeFocusNotificationProvider(NotificationCentre &centre)
    : m_centre(&centre)
{
}

// m_centre is taken from m_ownCentre, so m_ownCentre has to be declared first: members are
// initialised in declaration order.
NativeFocusNotificationProvider::NativeFocusNotificationProvider()
    : m_ownCentre(std::make_unique<NotificationCentre>(QDBusConnection::sessionBus(), defaultOptions()))
    , m_centre(m_ownCentre.get())
{
}

NativeFocusNotificationProvider::~NativeFocusNotificationProvider() = default;

FocusNotificationAuthorization NativeFocusNotificationProvider::authorizationFor(NotificationServerState state)
{
    switch (state) {
    // An activatable server counts as authorized although it is not running yet.
    case NotificationServerState::running:
    case NotificationServerState::activatable:
        return FocusNotificationAuthorization::authorized;
    case NotificationServerState::noSessionBus:
    case NotificationServerState::absent:
        break;
    }
    // Undecided rather than refused: the reconciler's permission task goes on to request only from
    // this state, and that request reports the missing server as an error.
    return FocusNotificationAuthorization::notDetermined;
}

QCoro::Task<FocusNotificationAuthorization> NativeFocusNotificationProvider::authorization()
{
    const QPointer<NotificationCentre> centre = m_centre;
    if (!centre)
        co_return FocusNotificationAuthorization::notDetermined;
    co_return authorizationFor(co_await centre->serverState());
}

QCoro::Task<std::expected<FocusNotificationAuthorization, FocusNotificationFailure>>
NativeFocusNotificationProvider::requestAlertAuthorization()
{
    // There is no prompt: the answer is whether anything can show our alerts.
    const QPointer<NotificationCentre> centre = m_centre;
    if (!centre)
        co_return std::unexpected(FocusNotificationFailure {NotificationCentreError::noSessionBus});
    const NotificationServerState state = co_await centre->serverState();
    if (state == NotificationServerState::noSessionBus)
        co_return std::unexpected(FocusNotificationFailure {NotificationCentreError::noSessionBus});
    if (state == NotificationServerState::absent)
        co_return std::unexpected(FocusNotificationFailure {NotificationCentreError::noServer});
    co_return authorizationFor(state);
}

QCoro::Task<QStringList> NativeFocusNotificationProvider::pendingIdentifiers()
{
    // Without a centre the list is empty, which the reconciler's launch pass takes as confirmation
    // that no earlier request remains.
    co_return m_centre ? m_centre->pendingIdentifiers() : QStringList {};
}

QCoro::Task<QStringList> NativeFocusNotificationProvider::deliveredIdentifiers()
{
    co_return m_centre ? m_centre->deliveredIdentifiers() : QStringList {};
}

QCoro::Task<std::expected<void, FocusNotificationFailure>> NativeFocusNotificationProvider::add(
    FocusNotificationRequest request)
{
    // The negated comparison also catches NaN, for which every ordering test is false; infinity
    // passes it and is stopped by isfinite(). So 0, -5, NaN and infinity all give invalidInterval,
    // and 0.5 goes on.
    if (!(request.interval > 0) || !std::isfinite(request.interval))
        co_return std::unexpected(FocusNotificationFailure {FocusNotificationProviderError::invalidInterval});
    if (!m_centre)
        co_return std::unexpected(FocusNotificationFailure {NotificationCentreError::noSessionBus});
    // The identifier given here is the one later listings return and removals name.
    const auto added = m_centre->add(request.identity.identifier(), focusCompletionContent(), request.interval);
    if (!added)
        co_return std::unexpected(FocusNotificationFailure {added.error()});
    co_return {};
}

void NativeFocusNotificationProvider::removePending(const QStringList &identifiers)
{
    if (!identifiers.isEmpty() && m_centre)
        m_centre->removePending(identifiers);
}

void NativeFocusNotificationProvider::removeDelivered(const QStringList &identifiers)
{
    if (!identifiers.isEmpty() && m_centre)
        m_centre->removeDelivered(identifiers);
}

} // namespace plenk
