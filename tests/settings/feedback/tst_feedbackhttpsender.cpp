/*
 * Sends feedback over real sockets to a small server inside the test process and compares the
 * outcome with what that server saw. A test chooses the server's reply or behaviour first, then
 * awaits one submission. Server and sender share one thread, so the server can answer only while
 * the event loop runs, which the run() helper takes care of. Afterwards the result is checked
 * together with the recorded requests and connections, the latter proving that a refused
 * submission did not reach the network. The same server serves the direct sender, the one loaded
 * from a module, and HTTPS with a throwaway certificate.
 */
#include "settings/feedback/FeedbackHTTPSender.h"
#include "settings/feedback/ModuleFeedbackSender.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace plenk;

namespace {

// A one-shot HTTP server of the test's own: answers each complete request with `reply`, or stays
// silent, or drops the connection; keeps the requests it saw.
class LocalRelay final : public QObject {
public:
    // Applied once a request has arrived in full; silent leaves the connection open, so the sender
    // has to end the wait itself.
    enum class Behaviour { answer, silent, drop };
    // Written to the socket as it stands, so it must hold the status line and headers as well as
    // the body.
    QByteArray reply;
    Behaviour behaviour = Behaviour::answer;
    // Head and body as received, with their original case.
    QList<QByteArray> requests;
    // Counts connections even if no request follows, so zero means that the sender did not connect
    // at all.
    int connections = 0;

    // With a TLS configuration the relay speaks HTTPS; a connection counts once its handshake ended.
    explicit LocalRelay(std::optional<QSslConfiguration> tls = std::nullopt)
        : m_server(tls ? std::make_unique<QSslServer>() : std::make_unique<QTcpServer>())
    {
        // The cast holds because the initializer above makes a QSslServer exactly when a
        // configuration is given. It is set before listening, so the first connection already uses
        // it.
        if (tls)
            static_cast<QSslServer *>(m_server.get())->setSslConfiguration(*tls);
        // No port is named, so the system picks a free one and parallel runs do not collide; url()
        // reads it back.
        if (!m_server->listen(QHostAddress::LocalHost))
            qFatal("cannot listen");
        const auto accept = [this] {
            // Both signals below may announce the same connection. Draining the queue until it
            // returns null counts each one once, whichever signal comes first.
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                ++connections;
                // Sockets stay alive as long as the relay, so an address used as a key in
                // m_buffers is not reused by a later connection.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        };
        // A TLS connection is queued only once its handshake ended, after newConnection.
        connect(m_server.get(), &QTcpServer::newConnection, this, accept);
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, accept);
    }
    [[nodiscard]] QUrl url() const
    {
        const bool tls = qobject_cast<QSslServer *>(m_server.get()) != nullptr;
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/ajax/me@example.org")
                        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_server->serverPort()));
    }

private:
    // Gathers a request that may arrive in several pieces. It returns early until the head, and
    // then the announced body, is complete; only then is the request recorded and answered.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Header names are case-insensitive, so the search runs on a lowered copy.
        const QByteArray head = buffer.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // 15 is the length of "content-length:". For "content-length: 12" at position 0 the line
        // ends at 18, so 18 - 0 - 15 = 3 characters, " 12", are taken and trimmed to 12. Without
        // the header the body counts as empty.
        const qsizetype length
            = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        // The 4 covers the blank line between head and body.
        if (buffer.size() < end + 4 + length)
            return;
        // Recorded before the behaviour is applied, so unanswered and dropped requests are counted
        // too.
        requests.append(buffer);
        switch (behaviour) {
        case Behaviour::answer:
            socket->write(reply);
            // Closes only after the reply has been written out.
            socket->disconnectFromHost();
            break;
        case Behaviour::silent:
            break;
        case Behaviour::drop:
            // Closes at once without a reply, which the sender sees as a broken connection.
            socket->abort();
            break;
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Builds a complete reply whose length header matches the body. Anything in extra must be whole
// header lines ending in a line break, since the blank line follows it directly. "Connection:
// close" makes every submission open a connection of its own.
QByteArray response(int status, const QByteArray &body, const QByteArray &extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// The system version is left absent so that a test can check how an absent field is sent.
FeedbackSubmission submission(const QString &message = QStringLiteral("Hello"))
{
    return {.kind = QStringLiteral("bug"),
        .message = message,
        .subject = QStringLiteral("plenk. beta — Bug report"),
        .version = QStringLiteral("0.1.0 (7)"),
        .macOS = std::nullopt,
        .source = QStringLiteral("plenk. Linux app"),
        .website = QStringLiteral("https://plenk.example.org")};
}

// Plain HTTP is allowed because the relay normally has no certificate, and the offline check is
// fixed so that the machine's own network state cannot change a result.
FeedbackSenderOptions testOptions(std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    return {.deadline = deadline, .allowPlainHttpForTesting = true, .isOffline = [] { return false; }};
}

// Runs a submission to its end on the event loop.
FeedbackSubmissionResult run(FeedbackSubmitting &sender, FeedbackSubmission item)
{
    std::optional<FeedbackSubmissionResult> result;
    // The lambda captures nothing on purpose: its temporary object dies at the end of this
    // statement while the coroutine may still be suspended, and captures would die with it.
    // Parameters live in the coroutine's frame instead. The references stay valid because this
    // function does not return before the result is there.
    auto task = [](FeedbackSubmitting &s, FeedbackSubmission sub,
                    std::optional<FeedbackSubmissionResult> &out) -> QCoro::Task<> {
        out = co_await s.submit(std::move(sub));
    }(sender, std::move(item), result);
    // Longer than the 20 second deadline of the test options, so a stuck send is reported by the
    // sender first. Returning early would leave the coroutine writing to a dead local, hence the
    // abort.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        qFatal("submission never ended");
    return *result;
}

// A fresh self-signed certificate for 127.0.0.1, made with the openssl tool; none without it.
std::optional<QSslConfiguration> selfSignedServerConfiguration(const QTemporaryDir &dir)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return std::nullopt;
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    QProcess tool;
    // The address is also given as a subjectAltName because the client compares it with the host
    // it connects to. -nodes leaves the key unencrypted, so it can be read without a passphrase,
    // and its type must match the QSsl::Ec used below.
    tool.start(openssl,
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
            keyPath, QStringLiteral("-out"), certPath});
    // Covers a tool that failed to start, hung, crashed or returned an error.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certPath);
    QFile keyFile(keyPath);
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QSslKey key(keyFile.readAll(), QSsl::Ec);
    if (key.isNull())
        return std::nullopt;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificates.first());
    configuration.setPrivateKey(key);
    // This is the server's side: it asks clients for no certificate. Whether the sender verifies
    // the server is not affected.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace

class TestFeedbackHTTPSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty optional in the last column stands for success.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::optional<FeedbackSubmissionError>>("expected");
        using E = FeedbackSubmissionError;
        using R = std::optional<E>;
        QTest::newRow("accepted, success as text") << response(200, R"({"success":"true"})") << R();
        // The message outranks the success flag: a form still awaiting confirmation has not
        // accepted anything.
        QTest::newRow("activation") << response(200, R"({"success":true,"message":"Please confirm your email"})")
                                    << R(E::activationRequired);
        // The status outranks the body, as in the 404 row below: a body that claims success does
        // not help.
        QTest::newRow("429 whatever the body") << response(429, R"({"success":"true"})") << R(E::rateLimited);
        QTest::newRow("rate limit message")
            << response(200, R"({"success":false,"message":"Rate limit hit"})") << R(E::rateLimited);
        QTest::newRow("503") << response(503, "busy") << R(E::unavailable);
        QTest::newRow("404") << response(404, R"({"success":"true"})") << R(E::rejected);
        QTest::newRow("401 gets no credentials")
            << response(401, "", "WWW-Authenticate: Basic realm=\"x\"\r\n") << R(E::rejected);
        QTest::newRow("302 not followed")
            << response(302, "", "Location: http://127.0.0.1:9/elsewhere\r\n") << R(E::redirectRejected);
        // Well-formed JSON with success true, 23 + 65536 + 2 = 65561 bytes long, so its size is
        // what gets it refused.
        QTest::newRow("oversized body") << response(
            200, R"({"success":true,"pad":")" + QByteArray(65536, 'x') + R"("})")
                                        << R(E::invalidResponse);
        QTest::newRow("no success key") << response(200, R"({"message":"ok"})") << R(E::invalidResponse);
        QTest::newRow("success is another text") << response(200, R"({"success":"yes"})") << R(E::invalidResponse);
        // Without a message that names a reason, a plain false is a rejection; compare the rate
        // limit row.
        QTest::newRow("success false") << response(200, R"({"success":false})") << R(E::rejected);
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<FeedbackSubmissionError>, expected);
        LocalRelay relay;
        relay.reply = reply;
        FeedbackHTTPSender sender(relay.url(), testOptions());
        const FeedbackSubmissionResult result = run(sender, submission());
        QCOMPARE(result.has_value(), !expected.has_value());
        if (expected)
            QCOMPARE(result.error(), *expected);
        // The 401 row relies on this too: a challenge must not bring a second attempt.
        QCOMPARE(relay.requests.size(), 1); // a redirect is never followed
    }

    void requestCarriesThePostAndItsHeaders()
    {
        LocalRelay relay;
        relay.reply = response(200, R"({"success":true})");
        FeedbackHTTPSender sender(relay.url(), testOptions());
        // The longest message that passes; one character more is refused in the test of early
        // refusals.
        QVERIFY(run(sender, submission(QString(500, u'a'))).has_value()); // exactly 500 characters go
        QVERIFY(run(sender, submission()).has_value());
        // The second request is the one examined. value() gives an empty array if it did not
        // arrive, so the checks fail rather than crash.
        const QByteArray request = relay.requests.value(1);
        const qsizetype split = request.indexOf("\r\n\r\n");
        const QByteArray head = request.left(split).toLower();
        QVERIFY(head.startsWith("post /ajax/me@example.org http/1.1"));
        QVERIFY(head.contains("\r\ncontent-type: application/json"));
        QVERIFY(head.contains("\r\naccept: application/json"));
        QVERIFY(head.contains("\r\nreferer: https://plenk.example.org"));
        // The leading line break ties the match to the start of a header line.
        QVERIFY(!head.contains("\r\ncookie:"));
        QVERIFY(!head.contains("\r\nauthorization:"));
        const QJsonObject body = QJsonDocument::fromJson(request.mid(split + 4)).object();
        QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("bug"));
        QCOMPARE(body.value(QStringLiteral("message")).toString(), QStringLiteral("Hello"));
        QCOMPARE(body.value(QStringLiteral("version")).toString(), QStringLiteral("0.1.0 (7)"));
        QCOMPARE(body.value(QStringLiteral("_subject")).toString(), QStringLiteral("plenk. beta — Bug report"));
        QCOMPARE(body.value(QStringLiteral("_url")).toString(), QStringLiteral("https://plenk.example.org"));
        QCOMPARE(body.value(QStringLiteral("source")).toString(), QStringLiteral("plenk. Linux app"));
        // An absent value is left out of the JSON altogether, not sent as null or empty text.
        QVERIFY(!body.contains(QStringLiteral("macos")));
    }

    void cookiesAreNeitherKeptNorSent()
    {
        LocalRelay relay;
        relay.reply = response(200, R"({"success":true})", "Set-Cookie: id=42; Path=/\r\n");
        // Both submissions go through this one sender, otherwise a kept cookie could not show up
        // in the second request.
        FeedbackHTTPSender sender(relay.url(), testOptions());
        QVERIFY(run(sender, submission()).has_value());
        QVERIFY(run(sender, submission()).has_value());
        QVERIFY(!relay.requests.value(1).toLower().contains("\r\ncookie:"));
    }

    void refusedBeforeAnyConnection_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<FeedbackSubmissionError>("expected");
        using E = FeedbackSubmissionError;
        QTest::newRow("501 characters") << QString(501, u'a') << true << false << E::invalidMessage;
        QTest::newRow("empty") << QString() << true << false << E::invalidMessage;
        QTest::newRow("blank") << QStringLiteral("  \n ") << true << false << E::invalidMessage;
        QTest::newRow("no endpoint in this build") << QStringLiteral("Hi") << false << false << E::notConfigured;
        QTest::newRow("offline") << QStringLiteral("Hi") << true << true << E::offline;
    }
    void refusedBeforeAnyConnection()
    {
        QFETCH(QString, message);
        QFETCH(bool, configured);
        QFETCH(bool, offline);
        LocalRelay relay;
        // The relay would accept anything, so an error can only come from the sender's own checks.
        relay.reply = response(200, R"({"success":true})");
        FeedbackSenderOptions options = testOptions();
        options.isOffline = [offline] { return offline; };
        FeedbackHTTPSender sender(configured ? relay.url() : QUrl(), options);
        const FeedbackSubmissionResult result = run(sender, submission(message));
        QVERIFY(!result);
        QTEST(result.error(), "expected");
        // A connection is counted only when the event loop delivers it, so pending events run
        // before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(relay.connections, 0);
    }

    void plainHttpNeedsTheTestSwitch()
    {
        LocalRelay relay;
        // The switch for plain HTTP keeps its default here, and the relay's http address is
        // treated like having no endpoint.
        FeedbackHTTPSender sender(relay.url(), {.isOffline = [] { return false; }});
        const FeedbackSubmissionResult result = run(sender, submission());
        QCOMPARE(result.error(), FeedbackSubmissionError::notConfigured);
        QCOMPARE(relay.connections, 0);
    }

    void aSilentServerTimesOutAndADropIsANetworkFault()
    {
        LocalRelay relay;
        relay.behaviour = LocalRelay::Behaviour::silent;
        // A short deadline keeps the test quick; the relay holds the connection open, so nothing
        // else ends the send.
        FeedbackHTTPSender sender(relay.url(), testOptions(std::chrono::milliseconds(300)));
        QCOMPARE(run(sender, submission()).error(), FeedbackSubmissionError::timedOut);

        // The relay looks at this when a request is complete, so the change applies to the next
        // send.
        relay.behaviour = LocalRelay::Behaviour::drop;
        FeedbackHTTPSender dropped(relay.url(), testOptions());
        QCOMPARE(run(dropped, submission()).error(), FeedbackSubmissionError::network);
    }

    // The real path: HTTPS to a relay whose certificate the sender verifies. The same relay
    // with a certificate nobody vouches for is never talked to.
    void httpsWithAVerifiedCertificate()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("this Qt has no TLS backend");
        QTemporaryDir dir;
        const std::optional<QSslConfiguration> tls = selfSignedServerConfiguration(dir);
        if (!tls)
            QSKIP("the openssl tool is needed to make the test's certificate");
        LocalRelay relay(tls);
        relay.reply = response(200, R"({"success":true})");

        FeedbackSenderOptions trusting {.isOffline = [] { return false; }};
        // A self-signed certificate is its own issuer, so trusting it is enough for the check to
        // succeed.
        trusting.extraTrustedCertificatesForTesting = {tls->localCertificate()};
        FeedbackHTTPSender sender(relay.url(), trusting);
        QVERIFY(run(sender, submission()).has_value());
        QCOMPARE(relay.requests.size(), 1);
        QVERIFY(relay.requests.first().startsWith("POST /ajax/me@example.org HTTP/1.1"));

        // Same relay, but the certificate is unknown to this sender. The handshake fails, which
        // counts as a network fault, and the request count stays at 1 because the post was not
        // handed over.
        FeedbackHTTPSender untrusting(relay.url(), {.isOffline = [] { return false; }});
        QCOMPARE(run(untrusting, submission()).error(), FeedbackSubmissionError::network);
        QCOMPARE(relay.requests.size(), 1);
    }

    // Through the module as well: the wrapper's waiting send ends with the sender it wraps.
    void releasingTheSenderCancels_data()
    {
        QTest::addColumn<bool>("throughModule");
        QTest::newRow("the sender") << false;
        QTest::newRow("the application's sender") << true;
    }
    void releasingTheSenderCancels()
    {
        QFETCH(bool, throughModule);
        LocalRelay relay;
        relay.behaviour = LocalRelay::Behaviour::silent;
        std::unique_ptr<FeedbackSubmitting> sender;
        if (throughModule)
            sender = std::make_unique<ModuleFeedbackSender>(FeedbackSenderSetup {
                .endpoint = relay.url(), .allowPlainHttpForTesting = true, .isOffline = [] { return false; }});
        else
            sender = std::make_unique<FeedbackHTTPSender>(relay.url(), testOptions());
        std::optional<FeedbackSubmissionResult> result;
        // The sender is passed by reference and is destroyed while this coroutine waits; that
        // works because s is not used again after the call to submit().
        auto task = [](FeedbackSubmitting &s, std::optional<FeedbackSubmissionResult> &out) -> QCoro::Task<> {
            out = co_await s.submit(submission());
        }(*sender, result);
        // Waits until the relay holds the whole request, so the sender is released in the middle
        // of a send and not before it.
        QTRY_COMPARE(relay.requests.size(), 1);
        sender.reset();
        // No events run between the release and this check, so destroying the sender must itself
        // end the waiting send.
        QVERIFY(result.has_value());
        QCOMPARE(result->error(), FeedbackSubmissionError::cancelled);
    }

    // The application's sender, through the network module the build put next to the tests.
    void theApplicationsSenderGoesThroughTheModule()
    {
        LocalRelay relay;
        relay.reply = response(200, R"({"success":true})");
        ModuleFeedbackSender sender(
            {.endpoint = relay.url(), .allowPlainHttpForTesting = true, .isOffline = [] { return false; }});
        QVERIFY(run(sender, submission()).has_value());
        QVERIFY(run(sender, submission()).has_value()); // the module's sender is kept
        QCOMPARE(relay.requests.size(), 2);
        QVERIFY(relay.requests.first().startsWith("POST /ajax/me@example.org HTTP/1.1"));

        // With the application's own options plain HTTP is refused, as the sender itself does.
        ModuleFeedbackSender strict({.endpoint = relay.url(), .isOffline = [] { return false; }});
        QCOMPARE(run(strict, submission()).error(), FeedbackSubmissionError::notConfigured);
        // Two accepted sends made two connections; the strict sender added none.
        QCOMPARE(relay.connections, 2);
    }

    void withoutTheModuleNothingIsSent_data()
    {
        // Null and empty differ here: only a null text skips creating the file.
        QTest::addColumn<QString>("content"); // of the module file; null: no file at all
        QTest::newRow("missing") << QString();
        QTest::newRow("not a library") << QStringLiteral("not a library");
    }
    void withoutTheModuleNothingIsSent()
    {
        QFETCH(QString, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("libplenk_feedback_network.so"));
        if (!content.isNull()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content.toUtf8());
        }
        LocalRelay relay;
        ModuleFeedbackSender sender(
            {.endpoint = relay.url(), .allowPlainHttpForTesting = true, .isOffline = [] { return false; }}, file);
        // The second attempt shows that a failed load leaves the sender usable and gives the same
        // answer and warnings again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Expected messages must be announced before the call that logs them, and one that
            // does not appear fails the test. The path is escaped because its dots would otherwise
            // match any character.
            if (!content.isNull()) // the loader's reason, then the log's sentence
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(file + u':')));
            QTest::ignoreMessage(QtWarningMsg, "the network module is missing: feedback cannot be sent");
            QCOMPARE(run(sender, submission()).error(), FeedbackSubmissionError::notConfigured);
        }
        // The relay was reachable all along, so zero shows that there is no other way out when the
        // module cannot be loaded.
        QCOMPARE(relay.connections, 0);
    }
};

// Provides the event loop that sockets and timers need, without a display.
QTEST_GUILESS_MAIN(TestFeedbackHTTPSender)
#include "tst_feedbackhttpsender.moc"
