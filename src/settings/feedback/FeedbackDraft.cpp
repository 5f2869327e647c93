/*
 * Holds one feedback form: it restores the draft from the settings, writes edits back as they
 * come, and sends the text through an asynchronous sender. Real changes pass through noteChange(),
 * which advances a revision and drops a finished status. send() copies the draft and its revision
 * before it waits, so the form stays editable meanwhile; statusText() and the next send() compare
 * the accepted revision with the current one to tell the delivered text from a newer draft.
 */
#include "settings/feedback/FeedbackDraft.h"

#include "settings/feedback/ModuleFeedbackSender.h"

#include "collections/TextHelpers.h"
#include "platform/UserDefaults.h"

namespace plenk {

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

// Members are built in declaration order, so the default sender reads the endpoint before settings
// is moved into m_settings; swapping those two members would break this.
FeedbackDraft::FeedbackDraft(platform::UserDefaults &defaults, std::unique_ptr<FeedbackSubmitting> sender,
    FeedbackSettings settings, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sender(sender ? std::move(sender)
                      : std::make_unique<ModuleFeedbackSender>(FeedbackSenderSetup {.endpoint = settings.endpoint}))
    , m_settings(std::move(settings))
{
    m_message = stringPrefix(feedbackMessageLimit, m_defaults.stringValue(key(messageKey)).value_or(QString()));
    // A missing or unknown stored kind reads as feedback, since an empty optional equals no
    // string.
    m_kind = m_defaults.stringValue(key(kindKey)) == QStringLiteral("bug") ? FeedbackKind::bug : FeedbackKind::feedback;
    m_includeVersions = m_defaults.boolValue(key(includeVersionsKey)).value_or(true);
}

// The flag is cleared before the sender goes, so a send() resumed by the cancellation returns
// before it touches a member.
FeedbackDraft::~FeedbackDraft()
{
    *m_alive = false;
    m_sender.reset(); // cancels a transfer in progress
}

void FeedbackDraft::setMessage(const QString &text)
{
    // Compared after the cut: with 500 characters held, one more typed at the end gives the same
    // kept text, so nothing is written or signalled.
    const QString kept = stringPrefix(feedbackMessageLimit, text);
    if (kept == m_message)
        return;
    storeMessage(kept);
    m_defaults.setValue(key(messageKey), kept);
    noteChange();
}

void FeedbackDraft::setKind(FeedbackKind kind)
{
    const bool changed = kind != m_kind;
    m_kind = kind;
    m_defaults.setValue(key(kindKey), kind == FeedbackKind::bug ? QStringLiteral("bug") : QStringLiteral("feedback"));
    if (!changed)
        return;
    noteChange();
    Q_EMIT kindChanged();
}

void FeedbackDraft::setIncludeVersions(bool include)
{
    const bool changed = include != m_includeVersions;
    m_includeVersions = include;
    m_defaults.setValue(key(includeVersionsKey), include);
    if (!changed)
        return;
    noteChange();
    Q_EMIT includeVersionsChanged();
}

void FeedbackDraft::clear()
{
    // Taken before storeMessage() empties the text; clearing an empty draft leaves the revision
    // and the shown status alone.
    const bool wasEmpty = m_message.isEmpty();
    storeMessage(QString());
    m_defaults.remove(key(messageKey));
    if (!wasEmpty)
        noteChange();
}

bool FeedbackDraft::canSend() const
{
    return !feedbackTrimmed(m_message).isEmpty();
}

std::optional<QString> FeedbackDraft::statusText() const
{
    using Phase = FeedbackSendState::Phase;
    switch (m_sendState.phase) {
    case Phase::idle:
        return std::nullopt;
    case Phase::sending:
        return QStringLiteral("Sending your feedback… Your draft stays saved on this computer.");
    case Phase::accepted:
        if (m_acceptedRevision == m_revision)
            return QStringLiteral("Your feedback was accepted for delivery to ") + recipientText()
                + QStringLiteral(". Your draft is still saved here.");
        // Reached when an edit came during the transfer: sent at revision 3, edited to 4, accepted
        // as 3. An edit after acceptance returns the state to idle instead.
        return QStringLiteral("The message you submitted was accepted for delivery to ") + recipientText()
            + QStringLiteral(". Your newer draft is saved here and has not been sent.");
    case Phase::failed:
        return plenk::message(m_sendState.error);
    }
    return std::nullopt;
}

QCoro::Task<> FeedbackDraft::send(FeedbackVersions versions)
{
    // An unset accepted revision equals no number, so a restored draft at revision 0 can go out.
    if (!canSend() || isSending() || m_acceptedRevision == m_revision)
        co_return;
    const quint64 sentRevision = m_revision;
    FeedbackSubmission submission {
        .kind = m_kind == FeedbackKind::bug ? QStringLiteral("bug") : QStringLiteral("feedback"),
        .message = feedbackTrimmed(m_message),
        .subject = subject(m_kind),
        .version = m_includeVersions
            ? std::optional<QString>(versions.appVersion + QStringLiteral(" (") + versions.build + u')')
            : std::nullopt,
        .macOS = m_includeVersions ? std::optional<QString>(versions.macOS) : std::nullopt,
        // The relay's mail names where a message came from.
        .source = QStringLiteral("plenk. Linux app"),
        .website = m_settings.website,
    };
    setSendState({FeedbackSendState::Phase::sending});
    // This copy lives in the coroutine and keeps the flag readable after the draft is gone.
    const std::shared_ptr<bool> alive = m_alive;
    const FeedbackSubmissionResult result = co_await m_sender->submit(std::move(submission));
    if (!*alive)
        co_return;
    if (result) {
        // Recorded before the signal, because statusText() compares it when listeners ask.
        m_acceptedRevision = sentRevision;
        setSendState({FeedbackSendState::Phase::accepted});
    } else {
        setSendState(FeedbackSendState::failed(result.error()));
    }
}

QString FeedbackDraft::reportBody(const FeedbackVersions &versions) const
{
    QString body = feedbackTrimmed(m_message);
    if (m_includeVersions)
        body += QStringLiteral("\n\n---\n") + versions.reportLines();
    return body;
}

QString FeedbackDraft::copyReportText(const FeedbackVersions &versions) const
{
    return QStringLiteral("To: ") + recipientText() + QStringLiteral("\nSubject: ") + subject(m_kind)
        + QStringLiteral("\n\n") + reportBody(versions);
}

QString FeedbackDraft::subject(FeedbackKind kind)
{
    return kind == FeedbackKind::bug ? QStringLiteral("plenk. beta — Bug report")
                                     : QStringLiteral("plenk. beta — Feedback");
}

QString FeedbackDraft::recipientText() const
{
    return m_settings.recipient.isEmpty() ? QStringLiteral("not set up in this build") : m_settings.recipient;
}

void FeedbackDraft::storeMessage(const QString &text)
{
    if (text == m_message)
        return;
    m_message = text;
    Q_EMIT messageChanged();
}

void FeedbackDraft::setSendState(FeedbackSendState state)
{
    if (state == m_sendState)
        return;
    m_sendState = state;
    Q_EMIT sendStateChanged();
}

void FeedbackDraft::noteChange()
{
    ++m_revision;
    // A running transfer keeps its status, which also keeps a second send() refused.
    if (!isSending())
        setSendState({});
}

} // namespace plenk
