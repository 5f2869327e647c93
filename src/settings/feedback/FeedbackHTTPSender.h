#pragma once

#include "settings/feedback/FeedbackSubmission.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace plenk {

class FeedbackExchange;

struct FeedbackSenderOptions {
    // Qt's transfer time-out only measures silence; this bounds the whole exchange.
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    // Tests talk plain HTTP to a local server; the app never does.
    bool allowPlainHttpForTesting = false;
    // Tests trust the certificate of their own local relay as well; the app trusts only the
    // system's authorities.
    QList<QSslCertificate> extraTrustedCertificatesForTesting {};
    // True when the system knows there is no connection; none: ask QNetworkInformation.
    std::function<bool()> isOffline;
};

// Posts a submission to the relay over HTTPS: no redirect followed (a 3xx is the result), no
// cookies kept, no cache, no credentials, one request with no retry, and a deadline for the
// whole exchange. Destroying the sender ends a transfer in progress as cancelled.
class FeedbackHTTPSender final : public QObject, public FeedbackSubmitting {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackHTTPSender)
public:
    // An empty `endpoint` makes a sender that never connects (a build without a relay).
    explicit FeedbackHTTPSender(QUrl endpoint, FeedbackSenderOptions options = {}, QObject *parent = nullptr);
    ~FeedbackHTTPSender() override;

    [[nodiscard]] QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission submission) override;

private:
    [[nodiscard]] bool endpointUsable() const;
    [[nodiscard]] bool offline() const;
    QNetworkAccessManager &manager();

    QUrl m_endpoint;
    FeedbackSenderOptions m_options;
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace plenk
