/*
 * Turns the macros defined by the build into settings values; the endpoint is parsed strictly, so
 * a malformed address becomes an invalid URL instead of being repaired.
 */
#include "settings/feedback/FeedbackSettings.h"

namespace plenk {

FeedbackSettings FeedbackSettings::ofBuild()
{
    const QString endpoint = QStringLiteral(PLENK_FEEDBACK_ENDPOINT);
    return {
        .endpoint = endpoint.isEmpty() ? QUrl() : QUrl(endpoint, QUrl::StrictMode),
        .recipient = QStringLiteral(PLENK_FEEDBACK_RECIPIENT),
        .website = QStringLiteral(PLENK_FEEDBACK_WEBSITE),
        .relayName = QStringLiteral(PLENK_FEEDBACK_RELAY_NAME),
    };
}

} // namespace plenk
