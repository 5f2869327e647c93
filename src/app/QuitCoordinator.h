#pragma once

#include "app/PlenkAppDelegate.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace plenk {

class LoginManagerWatcher;
class TerminationSignalWatcher;

// Every way out of Plenk goes through here: the Quit menu item and the companion's Quit,
// SIGTERM and SIGINT, the end of the desktop session and a system shutdown. It asks the
// application delegate, waits for its reply when the Focus quit step runs, and then exits.
// When the system ends Plenk it cannot wait for anyone: nothing asks, nothing is shown, and the
// process exits once the quit step has saved the session or the grace period is over.
class QuitCoordinator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitCoordinator)
public:
    // Well inside the few seconds a session manager or a service stop allows.
    static constexpr int defaultGraceMilliseconds = 1500;
    // The exit status of a quit the system asked for whose Focus quit step failed (the session
    // may not be saved as it stands; the reason went to standard error).
    static constexpr int failedQuitExitCode = 1;

    struct Options {
        // Ends the event loop with this code; none: QCoreApplication::exit.
        std::function<void(int code)> exit;
        int graceMilliseconds = defaultGraceMilliseconds;
    };

    explicit QuitCoordinator(PlenkAppDelegate &delegate, QObject *parent = nullptr);
    QuitCoordinator(PlenkAppDelegate &delegate, Options options, QObject *parent = nullptr);
    ~QuitCoordinator() override;

    // The Quit commands: the delegate may confirm, wait for the Focus quit step and keep Plenk
    // open when it fails.
    void requestQuit();
    // The system ends Plenk (signal, logout, shutdown): quit without asking, within the grace
    // period.
    void quitWithoutWaiting();
    // The desktop session ends. With interaction allowed the exit confirmation may still refuse;
    // false asks the session manager to cancel the logout.
    bool sessionEnding(bool interactionAllowed);

    // SIGTERM and SIGINT quit without waiting. False when the handlers could not be installed.
    bool watchTerminationSignals();
    // A shutdown waits for Plenk through a delay inhibitor taken now, and quits without waiting.
    void watchShutdown(std::optional<QDBusConnection> systemBus = std::nullopt);

    [[nodiscard]] bool isWaitingForReply() const { return m_waitingForReply; }
    [[nodiscard]] bool isUnattended() const { return m_unattended; }
    [[nodiscard]] bool hasFinished() const { return m_finished; }
    [[nodiscard]] LoginManagerWatcher *shutdownWatcher() const { return m_shutdownWatcher.get(); }

private:
    void ask(PlenkAppDelegate::TerminationKind kind);
    void onReply(bool shouldTerminate);
    void finish(int code = 0);

    QPointer<PlenkAppDelegate> m_delegate;
    Options m_options;
    QTimer m_grace;
    bool m_waitingForReply = false;
    bool m_unattended = false;
    bool m_finished = false;
    std::unique_ptr<TerminationSignalWatcher> m_signals;
    std::unique_ptr<LoginManagerWatcher> m_shutdownWatcher;
};

} // namespace plenk
