/*
 * Turns the stored source list into the controller's starting state: decoded sources, an error
 * sentence, or neither when the key was never stored.
 */
#include "files/InboxController.h"

#include "platform/UserDefaults.h"

namespace plenk {

// `accessProvider` is used only to build a worker when none is passed; beside a given worker it is
// ignored.
InboxController::InboxController(platform::UserDefaults &defaults, std::shared_ptr<InboxWorker> worker,
    std::shared_ptr<InboxItemOpening> opener, std::shared_ptr<FileAccessProvider> accessProvider, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_worker(worker ? std::move(worker) : std::make_shared<InboxWorker>(std::move(accessProvider)))
    , m_opener(opener ? std::move(opener) : std::make_shared<SystemInboxItemOpener>())
{
    const QString key = QString::fromLatin1(inboxSourcesKey);
    if (!m_defaults.contains(key))
        return;
    // All or nothing; an unreadable list (a value that is not data included) stays stored as it
    // is until folders are chosen again.
    const auto stored = m_defaults.dataValue(key);
    // A stored `[]` decodes to an empty list, which still counts as success and sets no error.
    if (const auto sources = stored ? decodeInboxSources(*stored) : std::nullopt)
        m_sources = *sources;
    else
        m_errorMessage = savedAccessUnreadableSentence();
}

InboxController::~InboxController() = default;

QString InboxController::savedAccessUnreadableSentence()
{
    return QStringLiteral("Saved folder access could not be read. Choose folders again to replace that saved access.");
}

void InboxController::setErrorMessage(const std::optional<QString> &message)
{
    if (message == m_errorMessage)
        return;
    // Stored before the signal, so a slot that calls errorMessage() reads the new text.
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

} // namespace plenk
