/*
 * Delays loading the network library until a message is sent, then forwards submissions to the
 * sender it makes. submit() finds the module's function table, asks it for a sender with the
 * stored setup and keeps that sender for later sends. Destroying this object destroys the kept
 * sender, which ends its open transfers.
 */
#include "settings/feedback/ModuleFeedbackSender.h"

#include "platform/LoadableModule.h"

#include <QLoggingCategory>

namespace plenk {

namespace {

Q_LOGGING_CATEGORY(lcFeedbackModule, "plenk.feedback.module", QtWarningMsg)

const FeedbackNetworkModuleApi *loadFrom(const QStringList &files)
{
    using Entry = decltype(&plenk_feedback_network_module);
    const auto entry = reinterpret_cast<Entry>(
        platform::loadModuleEntry(files, "plenk_feedback_network_module", [](QFunctionPointer found) {
            // Run on a candidate's entry point: the version is compared before makeSender is read,
            // as another version could lay the table out differently.
            const FeedbackNetworkModuleApi *offered = reinterpret_cast<Entry>(found)();
            return offered && offered->version == FeedbackNetworkModuleApi::currentVersion && offered->makeSender;
        }));
    if (!entry)
        qCWarning(lcFeedbackModule, "the network module is missing: feedback cannot be sent");
    return entry ? entry() : nullptr;
}

const FeedbackNetworkModuleApi *installedModule()
{
    // Looked up once per process, and a failure is kept as well: a module installed later is found
    // only after a restart.
    static const FeedbackNetworkModuleApi *const api
        = loadFrom(platform::moduleFiles(QStringLiteral("libplenk_feedback_network.so")));
    return api;
}

} // namespace

ModuleFeedbackSender::ModuleFeedbackSender(FeedbackSenderSetup setup, QString moduleFile)
    : m_setup(std::move(setup))
    , m_moduleFile(std::move(moduleFile))
{
}

// Ends a send in progress as cancelled, as the module's sender does when it goes.
ModuleFeedbackSender::~ModuleFeedbackSender() = default;

QCoro::Task<FeedbackSubmissionResult> ModuleFeedbackSender::submit(FeedbackSubmission submission)
{
    // A failed load leaves m_sender empty, so the next send comes through here again; a given
    // module file is then tried anew.
    if (!m_sender) {
        const FeedbackNetworkModuleApi *api
            = m_moduleFile.isEmpty() ? installedModule() : loadFrom(QStringList {m_moduleFile});
        if (api)
            m_sender.reset(api->makeSender(m_setup));
        if (!m_sender)
            co_return std::unexpected(FeedbackSubmissionError::notConfigured);
    }
    // Nothing of this object is touched after the wait: the sender may be destroyed meanwhile.
    co_return co_await m_sender->submit(std::move(submission));
}

} // namespace plenk
