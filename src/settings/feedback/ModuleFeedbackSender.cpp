#include "settings/feedback/ModuleFeedbackSender.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

#include <mutex>

namespace plenk {

namespace {

Q_LOGGING_CATEGORY(lcFeedbackModule, "plenk.feedback.module", QtWarningMsg)

const FeedbackNetworkModuleApi *loadFrom(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        const auto entry = reinterpret_cast<decltype(&plenk_feedback_network_module)>(
            library.resolve("plenk_feedback_network_module"));
        const FeedbackNetworkModuleApi *found = entry ? entry() : nullptr;
        if (found && found->version == FeedbackNetworkModuleApi::currentVersion && found->makeSender)
            return found; // the library stays loaded for the life of the process
        qCWarning(lcFeedbackModule, "%s: %s", qUtf8Printable(path),
            entry ? "not a module of this version" : qUtf8Printable(library.errorString()));
        library.unload();
    }
    qCWarning(lcFeedbackModule, "the network module is missing: feedback cannot be sent");
    return nullptr;
}

const FeedbackNetworkModuleApi *installedModule()
{
    static const FeedbackNetworkModuleApi *api = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList candidates;
        if (QCoreApplication::instance()) {
            const QString folder = QCoreApplication::applicationDirPath();
            candidates << folder + QStringLiteral("/libplenk_feedback_network.so")
                       << folder + QStringLiteral("/" PLENK_FEEDBACK_NETWORK_INSTALLED "/libplenk_feedback_network.so");
        }
        candidates << QStringLiteral(PLENK_FEEDBACK_NETWORK_MODULE);
        api = loadFrom(candidates);
    });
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
