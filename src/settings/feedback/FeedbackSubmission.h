#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace plenk {

// Why a feedback message was not confirmed as delivered. The first cases certainly did not
// deliver; time-out, cancellation, an unexpected reply and a connection problem may have.
enum class FeedbackSubmissionError {
    invalidMessage,
    activationRequired,
    rateLimited,
    rejected,
    unavailable,
    invalidResponse,
    redirectRejected,
    offline,
    timedOut,
    cancelled,
    network,
    notConfigured, // this build has no relay address, so nothing is ever sent
};

[[nodiscard]] QString message(FeedbackSubmissionError error);

using FeedbackSubmissionResult = std::expected<void, FeedbackSubmissionError>;

// The one message posted to the relay.
struct FeedbackSubmission {
    QString kind;
    QString message;
    QString subject;
    std::optional<QString> version;
    std::optional<QString> macOS; // the system's name and version; the wire key stays "macos"
    QString source;
    QString website;

    bool operator==(const FeedbackSubmission &) const = default;
};

// The JSON object the relay reads; absent optional fields are left out.
[[nodiscard]] QByteArray feedbackSubmissionJson(const FeedbackSubmission &submission);

// The largest reply body that is read; a longer one is not decoded.
inline constexpr qsizetype feedbackReplyLimit = 65536;

// Judges a finished exchange. `httpStatus` is 0 when the reply was not an HTTP response; `body`
// holds at most feedbackReplyLimit + 1 bytes, so an oversized body is recognised by its length.
[[nodiscard]] FeedbackSubmissionResult judgeFeedbackReply(int httpStatus, const QByteArray &body);

// A message is sendable when it is not blank and at most 500 characters long.
inline constexpr qsizetype feedbackMessageLimit = 500;
[[nodiscard]] qsizetype feedbackCharacterCount(const QString &text);
[[nodiscard]] QString feedbackTrimmed(const QString &text);

// Posts one submission. The task ends with success only when the service accepted the message.
class FeedbackSubmitting {
public:
    virtual ~FeedbackSubmitting() = default;
    [[nodiscard]] virtual QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission submission) = 0;
};

} // namespace plenk
