/*
 * Holds the rules on both sides of a submission: it measures a message, builds the JSON that is
 * posted, judges the answer and words each failure for the user. judgeFeedbackReply() settles what
 * it can from the HTTP status and decodes the body only for a 2xx within the size limit. There the
 * service's own success flag and message text decide. The functions keep no state between calls.
 */
#include "settings/feedback/FeedbackSubmission.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTextBoundaryFinder>

namespace plenk {

// Except for invalidMessage, each text says the draft is saved. Nothing here saves it, so a caller
// that shows one must have kept the draft.
QString message(FeedbackSubmissionError error)
{
    switch (error) {
    case FeedbackSubmissionError::invalidMessage:
        return QStringLiteral("Please write a message of up to 500 characters. Nothing was sent.");
    case FeedbackSubmissionError::activationRequired:
        return QStringLiteral("The feedback address needs activation by its owner before direct delivery can work. "
                              "Your draft is saved; you can use Copy report.");
    case FeedbackSubmissionError::rateLimited:
        return QStringLiteral("The feedback service is receiving too many requests. Your draft is saved. "
                              "Please wait before trying again.");
    case FeedbackSubmissionError::rejected:
        return QStringLiteral("The feedback service did not accept this message. Your draft is saved; "
                              "you can try again or use Copy report.");
    case FeedbackSubmissionError::unavailable:
        return QStringLiteral("The feedback service is unavailable, so delivery could not be confirmed. "
                              "Your draft is saved. Please wait before trying again.");
    case FeedbackSubmissionError::invalidResponse:
        return QStringLiteral("The feedback service returned an unexpected response. Delivery could not be "
                              "confirmed. Your draft is saved; retrying could send a duplicate.");
    case FeedbackSubmissionError::redirectRejected:
        return QStringLiteral("The feedback service requested a different destination. plenk. did not follow "
                              "it. Your draft is saved; you can use Copy report.");
    case FeedbackSubmissionError::offline:
        return QStringLiteral("There is no internet connection. Your draft is saved. Reconnect before trying again.");
    case FeedbackSubmissionError::timedOut:
        return QStringLiteral("The feedback request timed out. It may still have reached the service, so "
                              "retrying could send a duplicate. Your draft is saved.");
    case FeedbackSubmissionError::cancelled:
        return QStringLiteral("The feedback request stopped before delivery could be confirmed. It may still "
                              "have reached the service. Your draft is saved.");
    case FeedbackSubmissionError::network:
        return QStringLiteral("Delivery could not be confirmed because of a connection problem. Your draft is "
                              "saved; retrying could send a duplicate.");
    case FeedbackSubmissionError::notConfigured:
        return QStringLiteral(
            "Sending isn’t set up in this build of plenk. Your draft is saved; you can use Copy report.");
    }
    return {};
}

QByteArray feedbackSubmissionJson(const FeedbackSubmission &submission)
{
    // QJsonObject sorts its keys, so the order of the inserts does not affect the bytes sent.
    QJsonObject object;
    object.insert(QStringLiteral("kind"), submission.kind);
    object.insert(QStringLiteral("message"), submission.message);
    if (submission.version)
        object.insert(QStringLiteral("version"), *submission.version);
    object.insert(QStringLiteral("source"), submission.source);
    object.insert(QStringLiteral("_subject"), submission.subject);
    if (submission.macOS)
        object.insert(QStringLiteral("macos"), *submission.macOS);
    object.insert(QStringLiteral("_url"), submission.website);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace {

struct ServiceReply {
    bool success = false;
    QString message;
};

// "success" must be a boolean or exactly "true" / "false"; "message" is text when present.
std::optional<ServiceReply> decodeReply(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty or cut-off body is a parse error, and an array at the top is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ServiceReply reply;
    // A missing key gives an Undefined value, which matches none of the accepted forms; nor do the
    // number 1 and the text "True", and the reply then counts as unreadable.
    const QJsonValue success = object.value(QStringLiteral("success"));
    if (success.isBool())
        reply.success = success.toBool();
    else if (success.isString() && success.toString() == QStringLiteral("true"))
        reply.success = true;
    else if (success.isString() && success.toString() == QStringLiteral("false"))
        reply.success = false;
    else
        return std::nullopt;
    // A missing or null message leaves the text empty; a number or object makes the whole reply
    // unreadable.
    const QJsonValue text = object.value(QStringLiteral("message"));
    if (text.isString())
        reply.message = text.toString();
    else if (!text.isUndefined() && !text.isNull())
        return std::nullopt;
    return reply;
}

} // namespace

FeedbackSubmissionResult judgeFeedbackReply(int httpStatus, const QByteArray &body)
{
    using E = FeedbackSubmissionError;
    if (httpStatus <= 0)
        return std::unexpected(E::invalidResponse);
    // Has to precede the check for codes outside 2xx, where 429 would end as rejected like a 404.
    if (httpStatus == 429)
        return std::unexpected(E::rateLimited);
    if (httpStatus >= 300 && httpStatus <= 399)
        return std::unexpected(E::redirectRejected);
    if (httpStatus >= 500 && httpStatus <= 599)
        return std::unexpected(E::unavailable);
    if (httpStatus < 200 || httpStatus > 299)
        return std::unexpected(E::rejected);
    // Tested after the status, so an oversized 503 page is still unavailable and only a 2xx with
    // 65537 bytes ends as invalidResponse.
    if (body.size() > feedbackReplyLimit)
        return std::unexpected(E::invalidResponse);
    const auto reply = decodeReply(body);
    if (!reply)
        return std::unexpected(E::invalidResponse);
    // Lower case makes the searches below ignore case. With success true and the text "Please
    // confirm your email", the second test matches and the result is activationRequired, not
    // success.
    const QString text = reply->message.toLower();
    // A reply that claims success but asks for activation did not deliver anything.
    if (text.contains(QStringLiteral("activat"))
        || (text.contains(QStringLiteral("confirm")) && text.contains(QStringLiteral("email"))))
        return std::unexpected(E::activationRequired);
    if (reply->success)
        return {};
    // Covers a refusal carried by a 2xx status: success false with "Too many requests" ends as
    // rateLimited, other texts as rejected.
    if (text.contains(QStringLiteral("rate limit")) || text.contains(QStringLiteral("too many requests")))
        return std::unexpected(E::rateLimited);
    return std::unexpected(E::rejected);
}

// Counts what a reader sees as characters, not UTF-16 units: an e followed by a combining accent
// is two QChars but counts once.
qsizetype feedbackCharacterCount(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() returns -1 past the end: "ab" gives 1, 2, -1 and so a count of 2, and empty
    // text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString feedbackTrimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace plenk
