#pragma once

#include "app/AppServices.h"
#include "app/PlenkStore.h"
#include "app/SystemEventObservers.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace plenk {

class NotificationCentre;

// The alert shown when the Focus quit step fails and Plenk stays open.
struct QuitFailureAlert {
    QString messageText;
    QString informativeText;
    QString buttonTitle;
    // Quits although the session may not be saved as it stands.
    QString quitAnywayTitle;

    friend bool operator==(const QuitFailureAlert &, const QuitFailureAlert &) = default;
};

// The session's own explanation when it has one, otherwise a general one.
[[nodiscard]] QuitFailureAlert quitFailureAlert(const std::optional<QString> &recoveryError);

// Asks the notification reconciler to remove the pending Focus alert and waits for the outcome;
// true when quitting may go on (also when there is no reconciler).
[[nodiscard]] QCoro::Task<bool> cancelFocusNotificationForQuit(QPointer<PlenkStore> store);

// The application's life as Plenk sees it: launch, activation, the quit handshake, and the
// clicks on and arrivals of its notifications. It holds the store and the coffee mug weakly and
// shows nothing itself: the window shell installs the hooks that confirm, alert and activate.
// The quit coordinator asks it whether the application may terminate.
class PlenkAppDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlenkAppDelegate)
public:
    enum class TerminateReply {
        now, // nothing to wait for
        cancel, // the exit confirmation refused
        later, // the Focus quit step runs; replyToApplicationShouldTerminate follows
    };
    Q_ENUM(TerminateReply)

    // Whether someone can be asked and told. The system ending Plenk (a signal, logout, shutdown)
    // cannot wait for an answer: no confirmation, the drafts are written without asking, and no
    // alert when the quit step fails.
    enum class TerminationKind { interactive, unattended };
    Q_ENUM(TerminationKind)

    static inline const QString quitAction = QStringLiteral("quitting Plenk");

    using ConfirmExit = std::function<bool(const QString &action)>;
    // True when the user chose to quit anyway.
    using ShowQuitFailure = std::function<bool(const QuitFailureAlert &alert)>;

    explicit PlenkAppDelegate(QObject *parent = nullptr);
    ~PlenkAppDelegate() override;

    // Set once by the composition root, before launching finishes.
    void setStore(PlenkStore *store) { m_store = store; }
    void setCoffee(KeepAwakeSession *coffee);
    [[nodiscard]] PlenkStore *store() const { return m_store.data(); }

    // Hooks of the window shell. openFocus is installed each time the main window's content is
    // shown: it shows the Focus module in the main window and brings it to the front.
    void setOpenFocus(std::function<void()> openFocus) { m_openFocus = std::move(openFocus); }
    // Brings the application to the front.
    void setActivateApplication(std::function<void()> activate) { m_activateApplication = std::move(activate); }
    // The exit confirmation (it may show its own modal alert); none: always allowed.
    void setConfirmExit(ConfirmExit confirmExit) { m_confirmExit = std::move(confirmExit); }
    // Runs the quit failure alert modally.
    void setShowQuitFailure(ShowQuitFailure show) { m_showQuitFailure = std::move(show); }
    // Where the launch finds its system events; tests point it at a private bus.
    void setObserverOptions(SystemEventObservers::Options options) { m_observerOptions = std::move(options); }

    // Launch: the first step at once, the second once the event loop runs.
    void launch(NotificationCentre *centre);
    // Launch is about to finish: route the centre's clicks and arrivals here (when the store has
    // Focus notifications).
    void applicationWillFinishLaunching(NotificationCentre *centre);
    // Launch has finished: reconcile the notifications left by an earlier process and watch the
    // system events that move the Focus clock.
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    // The quit handshake. `later` is always followed by one replyToApplicationShouldTerminate.
    TerminateReply applicationShouldTerminate(TerminationKind kind = TerminationKind::interactive);
    // Last words: stop observing and stop the coffee mug.
    void applicationWillTerminate();

    [[nodiscard]] bool isApplicationActive() const { return m_applicationActive; }
    [[nodiscard]] bool isTerminating() const { return m_terminationTaskActive; }
    [[nodiscard]] bool isObserving() const { return m_observers != nullptr; }
    // The exit confirmation as the quit commands ask it.
    [[nodiscard]] bool confirmExit(const QString &action) const;

    // Whether a notification that falls due now may be shown: always while Plenk is in the
    // background; in front, only the alert the reconciler still wants.
    [[nodiscard]] bool shouldPresentNotification(const QString &identifier) const;
    // The user clicked a notification: any alert of ours, of whatever run, opens Focus.
    void notificationActivated(const QString &identifier);

Q_SIGNALS:
    // The answer to an earlier `later`: true lets termination go on.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    // After a failed quit step the user chose "Quit anyway" in the alert.
    void quitAnywayRequested();

private:
    QCoro::Task<> runTermination(QPointer<PlenkStore> store);
    void refreshFocus();

    QPointer<KeepAwakeSession> m_coffee;
    QPointer<PlenkStore> m_store;
    std::function<void()> m_openFocus;
    std::function<void()> m_activateApplication;
    ConfirmExit m_confirmExit;
    ShowQuitFailure m_showQuitFailure;
    SystemEventObservers::Options m_observerOptions;
    bool m_terminationTaskActive = false;
    bool m_terminationUnattended = false;
    bool m_applicationActive = false;
    bool m_hasTerminated = false;
    std::unique_ptr<SystemEventObservers> m_observers;
    QPointer<NotificationCentre> m_centre;
};

} // namespace plenk
