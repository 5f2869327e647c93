/*
 * Converts a focus run's two UUIDs to notification identifier text and back, and implements the
 * intents and permission checks used around it. An intent is made by one of three factories, and
 * its accessors and comparison expose just the fields that its kind uses.
 */
#include "focus/FocusNotificationIdentity.h"

#include "platform/StrictJson.h"

namespace plenk {

namespace {

const QString identifierPrefix = QStringLiteral("plenk.focus.v1.");

} // namespace

QString FocusNotificationIdentity::identifier() const
{
    return identifierPrefix + platform::uuidText(sessionID).toLower() + u'.'
        + platform::uuidText(generationID).toLower();
}

std::optional<FocusNotificationIdentity> FocusNotificationIdentity::parse(QStringView identifier)
{
    // Empty parts are kept, so doubled or trailing dots change the count and are refused.
    const QList<QStringView> parts = identifier.split(u'.', Qt::KeepEmptyParts, Qt::CaseSensitive);
    // Three fixed words and two UUIDs, which hold no dots themselves, make five parts; one
    // trailing dot makes six.
    if (parts.size() != 5)
        return std::nullopt;
    // These words repeat identifierPrefix and must change together with it, or parse refuses every
    // identifier that identifier() makes.
    if (parts[0] != u"plenk" || parts[1] != u"focus" || parts[2] != u"v1")
        return std::nullopt;
    const auto session = platform::parseUuid(parts[3]);
    if (!session)
        return std::nullopt;
    const auto generation = platform::parseUuid(parts[4]);
    if (!generation)
        return std::nullopt;
    // Only the form Plenk itself renders counts as its own; this refuses upper-case digits.
    const FocusNotificationIdentity identity {*session, *generation};
    if (identity.identifier() != identifier)
        return std::nullopt;
    return identity;
}

FocusNotificationIntent FocusNotificationIntent::running(
    const FocusNotificationIdentity &identity, double continuousDeadline)
{
    return {Kind::running, identity, continuousDeadline};
}

FocusNotificationIntent FocusNotificationIntent::liveCompleted(const FocusNotificationIdentity &identity)
{
    // The 0.0 only fills the field: continuousDeadline() gives nullopt for this kind and the
    // comparison skips it.
    return {Kind::liveCompleted, identity, 0.0};
}

FocusNotificationIntent FocusNotificationIntent::cancel()
{
    return {Kind::cancel, {}, 0.0};
}

std::optional<FocusNotificationIdentity> FocusNotificationIntent::identity() const
{
    if (m_kind == Kind::cancel)
        return std::nullopt;
    return m_identity;
}

std::optional<double> FocusNotificationIntent::continuousDeadline() const
{
    if (m_kind != Kind::running)
        return std::nullopt;
    return m_deadline;
}

// Intents of different kinds are unequal even for the same run; two cancels are always equal.
bool operator==(const FocusNotificationIntent &a, const FocusNotificationIntent &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case FocusNotificationIntent::Kind::running:
        return a.m_identity == b.m_identity && a.m_deadline == b.m_deadline;
    case FocusNotificationIntent::Kind::liveCompleted:
        return a.m_identity == b.m_identity;
    case FocusNotificationIntent::Kind::cancel:
        return true;
    }
    // Reached only by a kind outside the enumeration, since each case above returns.
    return false;
}

FocusNotificationAuthorization focusNotificationAuthorizationFromStatus(qint64 status)
{
    switch (status) {
    case 0:
        return FocusNotificationAuthorization::notDetermined;
    case 2:
        return FocusNotificationAuthorization::authorized;
    case 3:
        return FocusNotificationAuthorization::provisional;
    // Status 1 lands here together with unknown values such as 4 or -1, so an unknown status
    // permits no scheduling.
    default:
        return FocusNotificationAuthorization::denied;
    }
}

bool allowsScheduling(FocusNotificationAuthorization authorization)
{
    return authorization == FocusNotificationAuthorization::authorized
        || authorization == FocusNotificationAuthorization::provisional;
}

} // namespace plenk
