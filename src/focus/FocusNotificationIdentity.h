#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <variant>

namespace plenk {

// Which focus run a local notification belongs to. Its identifier is the only link between a
// notification in the desktop's notification centre and a run, and the test by which Plenk
// recognises its own notifications.
struct FocusNotificationIdentity {
    QUuid sessionID;
    QUuid generationID;

    // "plenk.focus.v1." + lower-case session UUID + "." + lower-case generation UUID (88 characters).
    [[nodiscard]] QString identifier() const;
    // The exact inverse of identifier(): any text that identifier() would not have produced
    // (upper-case digits, extra parts, another version) gives nullopt.
    [[nodiscard]] static std::optional<FocusNotificationIdentity> parse(QStringView identifier);

    friend bool operator==(const FocusNotificationIdentity &, const FocusNotificationIdentity &) = default;
};

inline size_t qHash(const FocusNotificationIdentity &identity, size_t seed = 0) noexcept
{
    return qHashMulti(seed, identity.sessionID, identity.generationID);
}

// What the focus timer wants of the notification centre. Compared by value: deadlines compare as
// doubles, so a NaN deadline never equals itself.
class FocusNotificationIntent {
public:
    enum class Kind { running, liveCompleted, cancel };

    // A run is counting down; its alert must be pending and due at `continuousDeadline`
    // (seconds on the sleep-inclusive clock).
    [[nodiscard]] static FocusNotificationIntent running(
        const FocusNotificationIdentity &identity, double continuousDeadline);
    // The run reached zero while Plenk was running; its alert may stay, nothing new is scheduled.
    [[nodiscard]] static FocusNotificationIntent liveCompleted(const FocusNotificationIdentity &identity);
    // No alert of Plenk may remain, pending or delivered.
    [[nodiscard]] static FocusNotificationIntent cancel();

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The run's identity for running and liveCompleted; nullopt for cancel.
    [[nodiscard]] std::optional<FocusNotificationIdentity> identity() const;
    // The deadline of a running intent; nullopt otherwise.
    [[nodiscard]] std::optional<double> continuousDeadline() const;

    friend bool operator==(const FocusNotificationIntent &a, const FocusNotificationIntent &b);

private:
    FocusNotificationIntent(Kind kind, FocusNotificationIdentity identity, double deadline)
        : m_kind(kind)
        , m_identity(identity)
        , m_deadline(deadline)
    {
    }

    Kind m_kind = Kind::cancel;
    FocusNotificationIdentity m_identity;
    double m_deadline = 0.0;
};

// What is handed to the notification centre adapter's add operation.
struct FocusNotificationRequest {
    FocusNotificationIdentity identity;
    double interval = 0.0; // seconds from the moment of adding until the alert is due

    friend bool operator==(const FocusNotificationRequest &, const FocusNotificationRequest &) = default;
};

// What the launch reconciliation found.
struct FocusNotificationLaunchEvidence {
    bool matchingPending = false; // a pending request carried the expected identifier at the first check
    bool matchingDelivered = false; // a delivered notification carried it at that check
    bool pendingCancellationConfirmed = false; // no own pending request remained after the latest removal

    friend bool operator==(const FocusNotificationLaunchEvidence &, const FocusNotificationLaunchEvidence &) = default;
};

// The notification permission state. Only authorized and provisional allow an alert to stay scheduled.
enum class FocusNotificationAuthorization { notDetermined, denied, authorized, provisional };

// Maps a raw authorisation status (0 not determined, 1 denied, 2 authorized, 3 provisional);
// every other value is taken as denied.
[[nodiscard]] FocusNotificationAuthorization focusNotificationAuthorizationFromStatus(qint64 status);
[[nodiscard]] bool allowsScheduling(FocusNotificationAuthorization authorization);

} // namespace plenk
