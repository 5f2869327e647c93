#pragma once

#include "focus/notifications/FocusNotificationProviding.h"

#include <QPointer>

#include <memory>

namespace plenk {

// The title and body of the Focus completion alert.
[[nodiscard]] NotificationContent focusCompletionContent();

// FocusNotificationProviding over the in-process NotificationCentre. A server that owns or can
// be started for the notification name counts as permission granted; without one the state
// stays undetermined, as there is no prompt to ask.
class NativeFocusNotificationProvider final : public FocusNotificationProviding {
    Q_DISABLE_COPY_MOVE(NativeFocusNotificationProvider)
public:
    // Over the application's centre (whose click and presentation hooks the application wires).
    explicit NativeFocusNotificationProvider(NotificationCentre &centre);
    // Over a centre of its own on the session bus.
    NativeFocusNotificationProvider();
    ~NativeFocusNotificationProvider() override;

    [[nodiscard]] static FocusNotificationAuthorization authorizationFor(NotificationServerState state);

    [[nodiscard]] QCoro::Task<FocusNotificationAuthorization> authorization() override;
    [[nodiscard]] QCoro::Task<std::expected<FocusNotificationAuthorization, FocusNotificationFailure>>
    requestAlertAuthorization() override;
    [[nodiscard]] QCoro::Task<QStringList> pendingIdentifiers() override;
    [[nodiscard]] QCoro::Task<QStringList> deliveredIdentifiers() override;
    [[nodiscard]] QCoro::Task<std::expected<void, FocusNotificationFailure>> add(
        FocusNotificationRequest request) override;
    void removePending(const QStringList &identifiers) override;
    void removeDelivered(const QStringList &identifiers) override;

private:
    std::unique_ptr<NotificationCentre> m_ownCentre;
    QPointer<NotificationCentre> m_centre;
};

} // namespace plenk
