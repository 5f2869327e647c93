#pragma once

#include "settings/feedback/FeedbackNetworkModule.h"

#include <QString>

#include <memory>

namespace plenk {

// The application's sender: loads the network module on the first send and hands every
// submission to the sender the module makes. Without a usable module (a broken install) each
// send ends as notConfigured, the draft kept, and the log says why.
class ModuleFeedbackSender final : public FeedbackSubmitting {
public:
    // `moduleFile` empty: the module next to the executable, in the installed library folder,
    // else where the build put it.
    explicit ModuleFeedbackSender(FeedbackSenderSetup setup, QString moduleFile = {});
    ModuleFeedbackSender(const ModuleFeedbackSender &) = delete;
    ModuleFeedbackSender &operator=(const ModuleFeedbackSender &) = delete;
    ~ModuleFeedbackSender() override;

    [[nodiscard]] QCoro::Task<FeedbackSubmissionResult> submit(FeedbackSubmission submission) override;

private:
    FeedbackSenderSetup m_setup;
    QString m_moduleFile;
    std::unique_ptr<FeedbackSubmitting> m_sender;
};

} // namespace plenk
