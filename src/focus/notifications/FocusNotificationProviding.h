#pragma once

#include "focus/FocusNotificationIdentity.h"
#include "focus/notifications/NotificationCentre.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <variant>

namespace plenk {

enum class FocusNotificationProviderError { invalidInterval };

// Why an adapter operation failed: the adapter's own error, or the centre's, passed on unchanged.
using FocusNotificationFailure = std::variant<FocusNotificationProviderError, NotificationCentreError>;

// The narrow seam between the Focus notification reconciler and the desktop's notification
// centre. It makes no decisions: it reads the permission, lists identifiers, adds the one kind
// of request Focus schedules and removes by identifier. The first five operations may suspend.
// An implementation must not touch its own state after it resumes from a suspension when it
// may have been destroyed meanwhile.
class FocusNotificationProviding {
public:
    virtual ~FocusNotificationProviding() = default;

    [[nodiscard]] virtual QCoro::Task<FocusNotificationAuthorization> authorization() = 0;
    // Asks for permission to show alerts (never sound or badge) and returns the state that
    // the system settled on, whatever the user answered.
    [[nodiscard]] virtual QCoro::Task<std::expected<FocusNotificationAuthorization, FocusNotificationFailure>>
    requestAlertAuthorization() = 0;
    [[nodiscard]] virtual QCoro::Task<QStringList> pendingIdentifiers() = 0;
    [[nodiscard]] virtual QCoro::Task<QStringList> deliveredIdentifiers() = 0;
    // Schedules the silent "Focus complete" alert of the request's run.
    [[nodiscard]] virtual QCoro::Task<std::expected<void, FocusNotificationFailure>> add(
        FocusNotificationRequest request)
        = 0;
    // Issued at once; an empty list does nothing.
    virtual void removePending(const QStringList &identifiers) = 0;
    virtual void removeDelivered(const QStringList &identifiers) = 0;
};

} // namespace plenk
