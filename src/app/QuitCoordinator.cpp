#include "app/QuitCoordinator.h"

#include "app/LoginManagerWatcher.h"
#include "app/TerminationSignalWatcher.h"

#include <QCoreApplication>

namespace plenk {

QuitCoordinator::QuitCoordinator(PlenkAppDelegate &delegate, QObject *parent)
    : QuitCoordinator(delegate, Options {}, parent)
{
}

QuitCoordinator::QuitCoordinator(PlenkAppDelegate &delegate, Options options, QObject *parent)
    : QObject(parent)
    , m_delegate(&delegate)
    , m_options(std::move(options))
{
    if (!m_options.exit)
        m_options.exit = [](int code) { QCoreApplication::exit(code); };
    // The grace period only bounds how long a quit the system asked for may take; it need not
    // count time spent asleep.
    m_grace.setSingleShot(true);
    m_grace.setInterval(m_options.graceMilliseconds);
    connect(&m_grace, &QTimer::timeout, this, [this] { finish(); });
    connect(&delegate, &PlenkAppDelegate::replyToApplicationShouldTerminate, this, &QuitCoordinator::onReply);
    connect(&delegate, &PlenkAppDelegate::quitAnywayRequested, this, [this] { finish(); });
}

QuitCoordinator::~QuitCoordinator() = default;

void QuitCoordinator::requestQuit()
{
    if (m_finished)
        return;
    ask(PlenkAppDelegate::TerminationKind::interactive);
}

void QuitCoordinator::quitWithoutWaiting()
{
    if (m_finished || m_unattended)
        return;
    m_unattended = true;
    m_grace.start();
    ask(PlenkAppDelegate::TerminationKind::unattended);
}

bool QuitCoordinator::sessionEnding(bool interactionAllowed)
{
    if (m_finished)
        return true;
    if (interactionAllowed && !m_unattended && m_delegate && !m_delegate->confirmExit(PlenkAppDelegate::quitAction))
        return false;
    quitWithoutWaiting();
    return true;
}

bool QuitCoordinator::watchTerminationSignals()
{
    if (!m_signals) {
        m_signals = std::make_unique<TerminationSignalWatcher>();
        connect(m_signals.get(), &TerminationSignalWatcher::terminationRequested, this,
            &QuitCoordinator::quitWithoutWaiting);
    }
    return m_signals->isActive();
}

void QuitCoordinator::watchShutdown(std::optional<QDBusConnection> systemBus)
{
    if (m_shutdownWatcher)
        return;
    m_shutdownWatcher = std::make_unique<LoginManagerWatcher>(systemBus ? *systemBus : QDBusConnection::systemBus());
    connect(
        m_shutdownWatcher.get(), &LoginManagerWatcher::shutdownStarting, this, &QuitCoordinator::quitWithoutWaiting);
    m_shutdownWatcher->holdShutdownDelay();
}

void QuitCoordinator::ask(PlenkAppDelegate::TerminationKind kind)
{
    if (!m_delegate) {
        finish();
        return;
    }
    const PlenkAppDelegate::TerminateReply reply = m_delegate->applicationShouldTerminate(kind);
    // The confirmation runs an event loop of its own, in which anything may have happened.
    if (m_finished)
        return;
    switch (reply) {
    case PlenkAppDelegate::TerminateReply::now:
        finish();
        return;
    case PlenkAppDelegate::TerminateReply::cancel:
        // Nothing can hold off the system; only the user's own quit can be called off.
        if (m_unattended)
            finish();
        return;
    case PlenkAppDelegate::TerminateReply::later:
        m_waitingForReply = true;
        return;
    }
}

void QuitCoordinator::onReply(bool shouldTerminate)
{
    m_waitingForReply = false;
    // The system ends Plenk either way; a quit step that failed is told by the exit status.
    if (shouldTerminate || m_unattended)
        finish(shouldTerminate ? 0 : failedQuitExitCode);
}

void QuitCoordinator::finish(int code)
{
    if (m_finished)
        return;
    m_finished = true;
    m_grace.stop();
    m_waitingForReply = false;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    // The delay inhibitor goes with the process anyway; letting go now lets a shutdown go on.
    if (m_shutdownWatcher)
        m_shutdownWatcher->releaseShutdownDelay();
    m_options.exit(code);
}

} // namespace plenk
