/*
 * Checks how a feedback draft loads, stores, counts and sends what the user writes, without a
 * network or an event loop. A test builds a draft on an in-memory store, and the draft hands its
 * submissions to a sender that logs them and then waits. The test looks at the draft while the
 * send is open, completes the logged entry by hand and looks again at once, so completing must
 * resume the waiting send directly. The store and the log are shared by the helper and the tests,
 * and both are renewed before each test.
 */
#include "settings/feedback/FeedbackDraft.h"
#include "settings/feedback/PendingFeedbackResult.h"

#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace plenk;

namespace {

// Records each submission and leaves it waiting until the test completes it.
class HandSender final : public FeedbackSubmitting {
public:
    // The pending result is shared between the test and the suspended submit(), so either side may
    // let go of it first.
    struct Call {
        FeedbackSubmission submission;
        std::shared_ptr<PendingFeedbackResult> pending;
    };
    // Not owned: it points at the test object's log, which must outlive this sender.
    std::vector<Call> *calls;

    explicit HandSender(std::vector<Call> *log)
        : calls(log)
    {
    }
    QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission submission) override
    {
        auto pending = std::make_shared<PendingFeedbackResult>();
        // Logged before the first suspension, so the entry is already there when the draft's
        // send() returns. The pointer is copied, not moved, because the next line still waits on
        // it.
        calls->push_back({std::move(submission), pending});
        co_return co_await pending->wait();
    }
};

const FeedbackVersions versions {.appVersion = QStringLiteral("1.2"),
    .build = QStringLiteral("45"),
    .macOS = QStringLiteral("Debian GNU/Linux 12 (bookworm)")};

// The .invalid domain is reserved and does not resolve; the sender used here ignores the endpoint
// anyway. The recipient reappears in the status sentences and in the report's "To:" line.
const FeedbackSettings settings {.endpoint = QUrl(QStringLiteral("https://relay.invalid/ajax/me@example.org")),
    .recipient = QStringLiteral("me@example.org"),
    .website = QStringLiteral("https://plenk.example.org"),
    .relayName = QStringLiteral("Relay")};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

class TestFeedbackDraft : public QObject {
    Q_OBJECT

    std::unique_ptr<platform::UserDefaults> m_defaults;
    // Senders keep this vector's address. A further send may reallocate its elements, so tests
    // index it afresh rather than hold a reference to an entry.
    std::vector<HandSender::Call> m_calls;

    // The draft reads the store while it is built, so a test that wants stored values must write
    // them before calling this.
    std::unique_ptr<FeedbackDraft> makeDraft()
    {
        return std::make_unique<FeedbackDraft>(*m_defaults, std::make_unique<HandSender>(&m_calls), settings);
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again before each data row, so no row sees
    // what an earlier one stored.
    void init()
    {
        m_defaults = platform::UserDefaults::inMemory();
        m_calls.clear();
    }

    void readsStoredValues_data()
    {
        QTest::addColumn<QCborValue>("kind");
        QTest::addColumn<QCborValue>("include");
        QTest::addColumn<FeedbackKind>("expectedKind");
        QTest::addColumn<bool>("expectedInclude");
        // A default QCborValue is undefined, which stands for a key that was not stored; the draft
        // then falls back to feedback with versions included.
        QTest::newRow("nothing stored") << QCborValue() << QCborValue() << FeedbackKind::feedback << true;
        QTest::newRow("bug, false") << QCborValue(QStringLiteral("bug")) << QCborValue(false) << FeedbackKind::bug
                                    << false;
        // The stored kind is matched with its case, so "Bug" is not "bug", and the text "false" is
        // not taken for a boolean. Both fall back to the defaults.
        QTest::newRow("other text, not a bool")
            << QCborValue(QStringLiteral("Bug")) << QCborValue(QStringLiteral("false")) << FeedbackKind::feedback
            << true;
    }
    void readsStoredValues()
    {
        QFETCH(QCborValue, kind);
        QFETCH(QCborValue, include);
        if (!kind.isUndefined())
            m_defaults->setValue(key(FeedbackDraft::kindKey), kind);
        if (!include.isUndefined())
            m_defaults->setValue(key(FeedbackDraft::includeVersionsKey), include);
        // The limit holds for loaded text too: of 700 stored characters 500 are kept. Loading does
        // not count as an edit, so the revision stays 0.
        m_defaults->setValue(key(FeedbackDraft::messageKey), QString(700, u'x'));
        const auto draft = makeDraft();
        QCOMPARE(draft->message(), QString(500, u'x'));
        QTEST(draft->kind(), "expectedKind");
        QTEST(draft->includeVersions(), "expectedInclude");
        QCOMPARE(draft->revision(), 0u);
    }

    void setMessageKeepsFiveHundredCharactersAndWritesOnlyOnChange()
    {
        const auto draft = makeDraft();
        QSignalSpy changed(draft.get(), &FeedbackDraft::messageChanged);
        // A combining accent belongs to its letter: 501 characters of "é" as two scalars each.
        const QString accented = QString(QStringLiteral("e\u0301")).repeated(501);
        draft->setMessage(accented);
        // The limit counts visible letters: 500 letters of two UTF-16 units each give 1000 units.
        // A cut at 500 units would have kept just 250 letters.
        QCOMPARE(draft->message(), accented.left(1000));
        QCOMPARE(m_defaults->stringValue(key(FeedbackDraft::messageKey)), accented.left(1000));
        QCOMPARE(draft->revision(), 1u);
        // Removing the key behind the draft's back exposes a needless write: had setting the same
        // text stored it again, the key would be back.
        m_defaults->remove(key(FeedbackDraft::messageKey));
        draft->setMessage(accented.left(1000));
        QCOMPARE(draft->revision(), 1u);
        QVERIFY(!m_defaults->contains(key(FeedbackDraft::messageKey)));
        QCOMPARE(changed.count(), 1);
    }

    void setKindWritesEveryTimeButCountsOnlyChanges()
    {
        const auto draft = makeDraft();
        QSignalSpy changed(draft.get(), &FeedbackDraft::kindChanged);
        // This is already the kind of a new draft, so the value is stored but neither the revision
        // nor the signal moves.
        draft->setKind(FeedbackKind::feedback);
        QCOMPARE(m_defaults->stringValue(key(FeedbackDraft::kindKey)), QStringLiteral("feedback"));
        QCOMPARE(draft->revision(), 0u);
        draft->setKind(FeedbackKind::bug);
        QCOMPARE(m_defaults->stringValue(key(FeedbackDraft::kindKey)), QStringLiteral("bug"));
        QCOMPARE(draft->revision(), 1u);
        QCOMPARE(changed.count(), 1);
        draft->setIncludeVersions(false);
        QCOMPARE(m_defaults->boolValue(key(FeedbackDraft::includeVersionsKey)), false);
        // The second counted change: bug was the first, and versions were included until now.
        QCOMPARE(draft->revision(), 2u);
    }

    void clearRemovesTheKeyAndCountsOnlyWhenSomethingWentAway()
    {
        const auto draft = makeDraft();
        // Written after the draft was built, so the draft's own message is still empty. clear()
        // must drop the key even so, but has no change to count.
        m_defaults->setValue(key(FeedbackDraft::messageKey), QString());
        draft->clear();
        QCOMPARE(draft->revision(), 0u);
        QVERIFY(!m_defaults->contains(key(FeedbackDraft::messageKey)));
        draft->setKind(FeedbackKind::bug);
        draft->setMessage(QStringLiteral("hello"));
        draft->clear();
        QCOMPARE(draft->message(), QString());
        // One for the kind, one for the message and one for clearing it. The kind outlives
        // clear(), which concerns the message alone.
        QCOMPARE(draft->revision(), 3u);
        QVERIFY(!m_defaults->contains(key(FeedbackDraft::messageKey)));
        QCOMPARE(draft->kind(), FeedbackKind::bug);
    }

    void sendBuildsTheSubmissionAndIsAcceptedOnce()
    {
        const auto draft = makeDraft();
        draft->setKind(FeedbackKind::bug);
        draft->setMessage(QStringLiteral("  \n It crashed \n"));
        draft->send(versions);
        QCOMPARE(m_calls.size(), 1u);
        const FeedbackSubmission expected {.kind = QStringLiteral("bug"),
            .message = QStringLiteral("It crashed"),
            .subject = QStringLiteral("plenk. beta — Bug report"),
            .version = QStringLiteral("1.2 (45)"),
            .macOS = versions.macOS,
            .source = QStringLiteral("plenk. Linux app"),
            .website = settings.website};
        QCOMPARE(m_calls[0].submission, expected);
        // The sender is still suspended on its pending result, which is what makes this middle
        // state visible.
        QVERIFY(draft->isSending());
        QCOMPARE(
            draft->statusText(), QStringLiteral("Sending your feedback… Your draft stays saved on this computer."));
        draft->send(versions); // already sending
        QCOMPARE(m_calls.size(), 1u);

        // An empty result means success. The state is checked on the next line without running
        // events, so it must have changed inside complete().
        m_calls[0].pending->complete({});
        QCOMPARE(draft->sendState(), FeedbackSendState {FeedbackSendState::Phase::accepted});
        QCOMPARE(draft->statusText(),
            QStringLiteral(
                "Your feedback was accepted for delivery to me@example.org. Your draft is still saved here."));
        draft->send(versions); // this very draft was accepted
        QCOMPARE(m_calls.size(), 1u);

        // An edit moves the revision past the accepted one: the state returns to idle and sending
        // is open again.
        draft->setMessage(QStringLiteral("Another thing"));
        QCOMPARE(draft->sendState(), FeedbackSendState {});
        draft->setIncludeVersions(false);
        draft->send(versions);
        QCOMPARE(m_calls.size(), 2u);
        // Leaving versions out gives absent values, not empty texts, for both fields.
        QCOMPARE(m_calls[1].submission.version, std::nullopt);
        QCOMPARE(m_calls[1].submission.macOS, std::nullopt);
        m_calls[1].pending->complete(std::unexpected(FeedbackSubmissionError::rateLimited));
        QCOMPARE(draft->sendState(), FeedbackSendState::failed(FeedbackSubmissionError::rateLimited));
        QCOMPARE(draft->statusText(), message(FeedbackSubmissionError::rateLimited));
        // A failed send must not cost the user the text.
        QCOMPARE(draft->message(), QStringLiteral("Another thing"));
    }

    void anEditWhileSendingEndsInTheSecondAcceptedSentence()
    {
        const auto draft = makeDraft();
        draft->setMessage(QStringLiteral("First"));
        draft->send(versions);
        // The open send carries revision 1 and this edit makes revision 2. On acceptance the two
        // differ, which selects the sentence about a newer draft and lets that draft be sent.
        draft->setMessage(QStringLiteral("First, and more"));
        QVERIFY(draft->isSending());
        m_calls[0].pending->complete({});
        QCOMPARE(draft->acceptedRevision(), 1u);
        QCOMPARE(draft->statusText(),
            QStringLiteral("The message you submitted was accepted for delivery to me@example.org. Your newer draft "
                           "is saved here and has not been sent."));
        draft->send(versions); // the newer draft may go
        QCOMPARE(m_calls.size(), 2u);
        m_calls[1].pending->complete({});
    }

    void blankMessagesAreNotSent()
    {
        const auto draft = makeDraft();
        // Nothing is left after trimming, so send() returns without calling the sender and the
        // state stays idle.
        draft->setMessage(QStringLiteral(" \n\t "));
        QVERIFY(!draft->canSend());
        draft->send(versions);
        QVERIFY(m_calls.empty());
        QCOMPARE(draft->sendState(), FeedbackSendState {});
    }

    void aSendOutlivingTheDraftTouchesNothing()
    {
        auto draft = makeDraft();
        draft->setMessage(QStringLiteral("Hi"));
        draft->send(versions);
        // Keeps the result within reach once the draft is gone.
        const auto pending = m_calls[0].pending;
        draft.reset();
        // Nothing is compared here; the test passes if this returns without a crash. The suspended
        // submit() uses no member of its sender after logging, so it can resume even when that
        // sender is gone.
        pending->complete({});
    }

    void reportTexts()
    {
        auto draft = makeDraft();
        draft->setMessage(QStringLiteral(" Lovely \n"));
        // The body is trimmed, and the versions follow below a dashed line. When they are
        // excluded, that line goes with them and the bare message remains.
        QCOMPARE(draft->copyReportText(versions),
            QStringLiteral("To: me@example.org\nSubject: plenk. beta — Feedback\n\nLovely\n\n---\n"
                           "plenk. version: 1.2 (45)\nSystem: Debian GNU/Linux 12 (bookworm)"));
        draft->setIncludeVersions(false);
        QCOMPARE(draft->reportBody(versions), QStringLiteral("Lovely"));

        // A build without a recipient says so rather than leaving the line blank.
        FeedbackDraft unset(*m_defaults, std::make_unique<HandSender>(&m_calls), FeedbackSettings {});
        QVERIFY(unset.copyReportText(versions).startsWith(QStringLiteral("To: not set up in this build\n")));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFeedbackDraft)
#include "tst_feedbackdraft.moc"
