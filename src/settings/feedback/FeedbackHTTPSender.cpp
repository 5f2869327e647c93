/*
 * Posts one feedback message and turns whatever happens into a single result. submit() refuses a
 * bad message, an unusable endpoint or a known lack of connection before it posts anything, then
 * sends the JSON and hands the reply to a FeedbackExchange. The exchange collects the body, races
 * it against a timer and passes status and bytes to judgeFeedbackReply(). The result travels
 * through a shared PendingFeedbackResult, which resumes the waiting coroutine directly from end().
 * Exchanges are children of the sender, so its destructor can find those still open and end them
 * as cancelled.
 */
#include "settings/feedback/FeedbackHTTPSender.h"

#include "settings/feedback/PendingFeedbackResult.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace plenk {

namespace {

// Keeps nothing and offers nothing: every exchange starts without cookies.
class ForgetfulCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Called only when the reply has no HTTP status, so it sorts transport failures alone; a refused
// connection or a failed TLS handshake, for example, falls to the default and becomes network.
FeedbackSubmissionError mapNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return FeedbackSubmissionError::timedOut;
    case QNetworkReply::OperationCanceledError:
        return FeedbackSubmissionError::cancelled;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return FeedbackSubmissionError::offline;
    default:
        return FeedbackSubmissionError::network;
    }
}

} // namespace

// One request in flight: gathers at most one byte past the reply limit, enforces the deadline
// and completes its pending result exactly once.
class FeedbackExchange final : public QObject {
    Q_OBJECT
public:
    FeedbackExchange(QNetworkReply *reply, std::chrono::milliseconds deadline, QObject *parent)
        : QObject(parent)
        , m_reply(reply)
        , m_pending(std::make_shared<PendingFeedbackResult>())
    {
        // Qt parents a reply to its manager; taking it over ties its life to the exchange, so
        // m_reply does not go away with the manager first.
        reply->setParent(this);
        connect(reply, &QNetworkReply::readyRead, this, &FeedbackExchange::gather);
        connect(reply, &QNetworkReply::finished, this, &FeedbackExchange::judge);
        m_deadline.setSingleShot(true);
        connect(
            &m_deadline, &QTimer::timeout, this, [this] { end(std::unexpected(FeedbackSubmissionError::timedOut)); });
        m_deadline.start(deadline);
    }

    [[nodiscard]] std::shared_ptr<PendingFeedbackResult> pending() const { return m_pending; }

    // Ends the exchange now with `result`; the reply is aborted and later signals are ignored.
    void end(FeedbackSubmissionResult result)
    {
        if (m_pending->isComplete())
            return;
        m_deadline.stop();
        // Must come before abort(), which can emit finished at once and would then run judge() in
        // the middle of this call.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        // Deferred because end() can be running inside a signal of the reply or the timer, both of
        // which this object owns.
        deleteLater();
        m_pending->complete(result); // may resume the caller: nothing of ours is touched after this
    }

private:
    void gather()
    {
        // Asks only for what still fits: with 65000 bytes held, at most 65537 - 65000 = 537 more.
        // The one byte past the limit is what tells an oversized body from one of exactly 65536
        // bytes.
        m_body += m_reply->read(feedbackReplyLimit + 1 - m_body.size());
        if (m_body.size() > feedbackReplyLimit) // judged now, without reading or decoding the rest
            end(judgeFeedbackReply(httpStatus(), m_body));
    }

    void judge()
    {
        // Bytes can still be unread when finished arrives. Taking them may push the body over the
        // limit and end the exchange, hence the check that follows.
        gather();
        if (m_pending->isComplete())
            return;
        // The status comes first: Qt reports 404 or 503 as errors of its own too.
        const int status = httpStatus();
        // A connection lost after the headers still counts by its status: a 200 whose JSON object
        // was cut short fails to decode and ends as invalidResponse.
        if (status > 0)
            end(judgeFeedbackReply(status, m_body));
        else if (m_reply->error() != QNetworkReply::NoError)
            end(std::unexpected(mapNetworkError(m_reply->error())));
        else
            end(std::unexpected(FeedbackSubmissionError::invalidResponse));
    }

    [[nodiscard]] int httpStatus() const
    {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QNetworkReply *m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    std::shared_ptr<PendingFeedbackResult> m_pending;
};

FeedbackHTTPSender::FeedbackHTTPSender(QUrl endpoint, FeedbackSenderOptions options, QObject *parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
    , m_options(std::move(options))
{
}

// Made on the first send: the network stack costs start-up time and memory that most runs never
// use.
QNetworkAccessManager &FeedbackHTTPSender::manager()
{
    if (m_manager)
        return *m_manager;
    m_manager = new QNetworkAccessManager(this);
    m_manager->setCookieJar(new ForgetfulCookieJar(m_manager));
    m_manager->setCache(nullptr);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setTransferTimeout(static_cast<int>(m_options.deadline.count()));
    // Leaving the authenticator empty refuses the challenge: the sender never offers credentials.
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, [](QNetworkReply *, QAuthenticator *) {});
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
        [](const QNetworkProxy &, QAuthenticator *) {});
    return *m_manager;
}

// The QObject base destructor deletes the children after this body has run, so end() still works
// on whole objects here.
FeedbackHTTPSender::~FeedbackHTTPSender()
{
    // End every exchange while its caller can still be told.
    const auto exchanges = findChildren<FeedbackExchange *>(Qt::FindDirectChildrenOnly);
    for (FeedbackExchange *exchange : exchanges)
        exchange->end(std::unexpected(FeedbackSubmissionError::cancelled));
}

bool FeedbackHTTPSender::endpointUsable() const
{
    if (!m_endpoint.isValid() || m_endpoint.host().isEmpty())
        return false;
    const QString scheme = m_endpoint.scheme();
    return scheme == QStringLiteral("https")
        || (m_options.allowPlainHttpForTesting && scheme == QStringLiteral("http"));
}

bool FeedbackHTTPSender::offline() const
{
    if (m_options.isOffline)
        return m_options.isOffline();
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    // Only a definite Disconnected counts as offline. With no backend or an unknown state the
    // request is tried and its own error decides.
    const QNetworkInformation *information = QNetworkInformation::instance();
    return information && information->reachability() == QNetworkInformation::Reachability::Disconnected;
}

QCoro::Task<FeedbackSubmissionResult> FeedbackHTTPSender::submit(FeedbackSubmission submission)
{
    // Trimming serves the blank check only: the count and the JSON use the text as given, so 500
    // letters and a trailing space make 501 characters and are refused.
    if (feedbackTrimmed(submission.message).isEmpty()
        || feedbackCharacterCount(submission.message) > feedbackMessageLimit)
        co_return std::unexpected(FeedbackSubmissionError::invalidMessage);
    if (!endpointUsable())
        co_return std::unexpected(FeedbackSubmissionError::notConfigured);
    if (offline())
        co_return std::unexpected(FeedbackSubmissionError::offline);

    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Referer", submission.website.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(static_cast<int>(m_options.deadline.count()));
    if (!m_options.extraTrustedCertificatesForTesting.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_options.extraTrustedCertificatesForTesting);
        request.setSslConfiguration(tls);
    }

    auto *exchange
        = new FeedbackExchange(manager().post(request, feedbackSubmissionJson(submission)), m_options.deadline, this);
    // Taken before the wait, since the exchange, and the sender too, may be gone when the
    // coroutine resumes.
    const std::shared_ptr<PendingFeedbackResult> pending = exchange->pending();
    co_return co_await pending->wait();
}

} // namespace plenk

#include "FeedbackHTTPSender.moc"
