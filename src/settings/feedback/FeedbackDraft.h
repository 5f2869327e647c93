#pragma once

#include "settings/feedback/FeedbackSettings.h"
#include "settings/feedback/FeedbackSubmission.h"
#include "settings/feedback/FeedbackVersions.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

enum class FeedbackKind { feedback, bug };

struct FeedbackSendState {
    enum class Phase { idle, sending, accepted, failed };
    Phase phase = Phase::idle;
    FeedbackSubmissionError error = FeedbackSubmissionError::network; // meaningful when failed

    [[nodiscard]] static FeedbackSendState failed(FeedbackSubmissionError e) { return {Phase::failed, e}; }
    bool operator==(const FeedbackSendState &other) const
    {
        return phase == other.phase && (phase != Phase::failed || error == other.error);
    }
};

// The one feedback form: the message, its kind and whether the versions go with it, kept across
// launches; sends it and tracks the outcome. A revision counter tells whether the draft moved on
// while a message was on its way, so an edit is never mistaken for the sent text.
class FeedbackDraft final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackDraft)
public:
    static constexpr auto messageKey = "plenk.feedback.message.v1";
    static constexpr auto kindKey = "plenk.feedback.kind.v1";
    static constexpr auto includeVersionsKey = "plenk.feedback.includeVersions.v1";

    // No sender: the HTTP sender over this build's settings.
    explicit FeedbackDraft(platform::UserDefaults &defaults, std::unique_ptr<FeedbackSubmitting> sender = {},
        FeedbackSettings settings = FeedbackSettings::ofBuild(), QObject *parent = nullptr);
    ~FeedbackDraft() override;

    [[nodiscard]] const FeedbackSettings &settings() const { return m_settings; }
    [[nodiscard]] quint64 revision() const { return m_revision; }
    [[nodiscard]] std::optional<quint64> acceptedRevision() const { return m_acceptedRevision; }
    [[nodiscard]] FeedbackSendState sendState() const { return m_sendState; }
    [[nodiscard]] bool isSending() const { return m_sendState.phase == FeedbackSendState::Phase::sending; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] FeedbackKind kind() const { return m_kind; }
    [[nodiscard]] bool includeVersions() const { return m_includeVersions; }

    // Keeps the first 500 characters; the same text again changes nothing.
    void setMessage(const QString &text);
    // Writes the kind every time; counts a change only when it differs.
    void setKind(FeedbackKind kind);
    void setIncludeVersions(bool include);
    // Empties the message and removes it from the settings; kind and versions choice stay.
    void clear();

    [[nodiscard]] bool canSend() const;
    [[nodiscard]] std::optional<QString> statusText() const;
    // Every outcome lands in sendState(); refusals (nothing to send, already sending, this very
    // draft already accepted) change nothing.
    QCoro::Task<> send(FeedbackVersions versions);

    [[nodiscard]] QString reportBody(const FeedbackVersions &versions) const;
    [[nodiscard]] QString copyReportText(const FeedbackVersions &versions) const;
    [[nodiscard]] static QString subject(FeedbackKind kind);
    // The recipient as the texts name it.
    [[nodiscard]] QString recipientText() const;

Q_SIGNALS:
    void sendStateChanged();
    void messageChanged();
    void kindChanged();
    void includeVersionsChanged();

private:
    void storeMessage(const QString &text);
    void setSendState(FeedbackSendState state);
    void noteChange();

    platform::UserDefaults &m_defaults;
    std::unique_ptr<FeedbackSubmitting> m_sender;
    FeedbackSettings m_settings;
    quint64 m_revision = 0;
    std::optional<quint64> m_acceptedRevision;
    FeedbackSendState m_sendState;
    QString m_message;
    FeedbackKind m_kind = FeedbackKind::feedback;
    bool m_includeVersions = true;
    // Cleared on destruction, so a send that resumes afterwards touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plenk
