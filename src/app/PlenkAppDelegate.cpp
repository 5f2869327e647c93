/*
 * Ties launch, activation, notification clicks and quitting to the store, which is held weakly and
 * therefore checked before use. Launch hooks up the notification centre first and the system
 * events later. A quit that needs preparation is answered `later`; a queued coroutine then waits
 * for the Focus session and emits the final answer. One flag marks a quit in preparation and
 * another a finished one, and together they stop repeated requests from starting a second run.
 */
#include "app/PlenkAppDelegate.h"

#include "app/PlenkStore.h"
#include "focus/FocusNotificationIdentity.h"
#include "focus/FocusSession.h"
#include "focus/notifications/FocusNotifications.h"
#include "focus/notifications/NotificationCentre.h"
#include "utilities/KeepAwakeSession.h"

#include <QMetaObject>

#include <cstdio>

namespace plenk {

// A recovery error replaces just the middle text; the warning about the saved time is appended
// either way. An error of "Disk full." gives "Disk full. If you quit anyway, the saved session may
// show more time than ran."
QuitFailureAlert quitFailureAlert(const std::optional<QString> &recoveryError)
{
    return {
        QStringLiteral("Focus needs a moment before Plenk can quit."),
        recoveryError.value_or(QStringLiteral("Plenk could not confirm that its pending Focus notification was "
                                              "cancelled. Your session is still available. Try Quit again."))
            + QStringLiteral(" If you quit anyway, the saved session may show more time than ran."),
        QStringLiteral("Keep Plenk open"),
        QStringLiteral("Quit anyway"),
    };
}

// The weak pointer is taken by value because a coroutine keeps its own copy of such a parameter,
// while a reference could dangle across the wait.
QCoro::Task<bool> cancelFocusNotificationForQuit(QPointer<PlenkStore> store)
{
    FocusNotifications *notifications = store ? store->focusNotifications() : nullptr;
    if (!notifications)
        co_return true;
    // Both the intent and the forced cancellation are set before scheduling, so the pass being
    // awaited already sees them.
    notifications->setDesired(FocusNotificationIntent::cancel());
    notifications->setForceCancellation(true);
    notifications->scheduleSync();
    const bool confirmed = co_await notifications->awaitIdle();
    co_return confirmed;
}

PlenkAppDelegate::PlenkAppDelegate(QObject *parent)
    : QObject(parent)
{
}

PlenkAppDelegate::~PlenkAppDelegate()
{
    // The centre can outlive the delegate, so the hook is taken out here. The signal connection
    // ends by itself with the QObject.
    if (m_centre)
        m_centre->setPresentationHook({});
}

void PlenkAppDelegate::setCoffee(KeepAwakeSession *coffee)
{
    m_coffee = coffee;
}

void PlenkAppDelegate::launch(NotificationCentre *centre)
{
    applicationWillFinishLaunching(centre);
    // Qt drops this queued call if the delegate is destroyed before the event loop reaches it.
    QMetaObject::invokeMethod(this, &PlenkAppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
}

void PlenkAppDelegate::applicationWillFinishLaunching(NotificationCentre *centre)
{
    // The comparison with m_centre makes a repeated call harmless: a second connection would
    // handle each click twice.
    if (!centre || centre == m_centre || !m_store || !m_store->focusNotifications())
        return;
    m_centre = centre;
    const QPointer<PlenkAppDelegate> self(this);
    centre->setPresentationHook([self](const QString &identifier) {
        // Without us there is nobody in front to ask: show it, as the desktop would.
        return !self || self->shouldPresentNotification(identifier);
    });
    connect(centre, &NotificationCentre::activated, this, &PlenkAppDelegate::notificationActivated);
}

void PlenkAppDelegate::applicationDidFinishLaunching()
{
    if (!m_store)
        return;
    // The identity read from the snapshot at start-up, before anything could change it.
    const std::optional<FocusNotificationIdentity> expected = m_store->focus().recoveryNotificationIdentity();
    if (FocusNotifications *notifications = m_store->focusNotifications())
        notifications->reconcileLaunch(expected); // runs on by itself; its evidence is not needed here

    // A second call replaces the earlier observers, and their connections go with them, so events
    // are not handled twice.
    m_observers = std::make_unique<SystemEventObservers>(m_observerOptions);
    connect(m_observers.get(), &SystemEventObservers::woke, this, &PlenkAppDelegate::refreshFocus);
    connect(m_observers.get(), &SystemEventObservers::clockChanged, this, &PlenkAppDelegate::refreshFocus);
    connect(m_observers.get(), &SystemEventObservers::timeZoneChanged, this, &PlenkAppDelegate::refreshFocus);
    connect(m_observers.get(), &SystemEventObservers::dayChanged, this, &PlenkAppDelegate::refreshFocus);
}

void PlenkAppDelegate::refreshFocus()
{
    if (m_store)
        m_store->focus().refresh();
}

void PlenkAppDelegate::applicationDidBecomeActive()
{
    // Recorded even without a store, since shouldPresentNotification depends on it.
    m_applicationActive = true;
    if (!m_store)
        return;
    // The active flag comes first because the next two calls read the display gate, which depends
    // on it.
    m_store->setAppIsActive(true);
    m_store->updateHealthRefresh();
    m_store->updateFocusDisplay();
    m_store->focus().refresh();
    if (FocusNotifications *notifications = m_store->focusNotifications())
        notifications->refreshAuthorization();
}

void PlenkAppDelegate::applicationDidResignActive()
{
    m_applicationActive = false;
    // This setter does more than store the flag: it cancels a welcome preview, updates the display
    // gate's users and, if the application was active, checkpoints the Focus session.
    if (m_store)
        m_store->setAppActive(false);
}

bool PlenkAppDelegate::confirmExit(const QString &action) const
{
    return !m_confirmExit || m_confirmExit(action);
}

PlenkAppDelegate::TerminateReply PlenkAppDelegate::applicationShouldTerminate(TerminationKind kind)
{
    if (!m_store || m_hasTerminated)
        return TerminateReply::now;
    if (m_terminationTaskActive) {
        // A quit is already being prepared; the system ending us only makes it silent.
        if (kind == TerminationKind::unattended)
            m_terminationUnattended = true;
        // The silent flag is raised but not lowered here, so an interactive request during an
        // unattended quit does not bring the alert back.
        return TerminateReply::later;
    }
    if (kind == TerminationKind::interactive) {
        if (!confirmExit(quitAction))
            return TerminateReply::cancel;
        // The confirmation ran an event loop: a quit may have started meanwhile.
        if (m_terminationTaskActive)
            return TerminateReply::later;
        // The same event loop may have destroyed the store or finished termination, so the opening
        // check is repeated.
        if (!m_store || m_hasTerminated)
            return TerminateReply::now;
    } else {
        // Nobody is asked, so nothing is kept open for a draft either: whatever can be written
        // is written before the Focus step, and a failure only goes to the journal.
        m_store->commitDraftsWithoutAsking();
    }
    // Set before the queued call runs, so a request arriving in between gets `later` and does not
    // start a second run.
    m_terminationTaskActive = true;
    m_terminationUnattended = kind == TerminationKind::unattended;
    // Started on the next turn of the event loop, so that the reply always follows `later`.
    const QPointer<PlenkStore> store = m_store;
    QMetaObject::invokeMethod(
        this, [this, store] { runTermination(store); }, Qt::QueuedConnection);
    return TerminateReply::later;
}

QCoro::Task<> PlenkAppDelegate::runTermination(QPointer<PlenkStore> store)
{
    const QPointer<PlenkAppDelegate> self(this);
    bool mayTerminate = true;
    // If the store has gone by now, there is no session to prepare and termination is allowed.
    if (store) {
        FocusSession::CancellationStep step = [store] { return cancelFocusNotificationForQuit(store); };
        mayTerminate = co_await store->focus().prepareToQuit(std::move(step));
    }
    // The delegate may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self)
        co_return;
    // Cleared before the reply is emitted, so a slot that asks to quit again starts a new run.
    m_terminationTaskActive = false;
    // Read after the wait to include an unattended request that arrived meanwhile, and copied
    // because a new quit may overwrite the member.
    const bool silent = m_terminationUnattended;
    if (!mayTerminate && silent) {
        // Nobody is there to see an alert: the journal gets the reason instead.
        const QString reason = store ? store->focus().recoveryError().value_or(QString()) : QString();
        std::fprintf(stderr, "plenk: the Focus quit step failed: %s\n", qPrintable(reason));
        std::fflush(stderr);
    }
    Q_EMIT replyToApplicationShouldTerminate(mayTerminate);
    // Slots of the reply may have destroyed the delegate or the store. The test of `self` must
    // stay ahead of m_showQuitFailure, which is a member.
    if (mayTerminate || silent || !self || !store || !m_showQuitFailure)
        co_return;
    const bool quitAnyway = m_showQuitFailure(quitFailureAlert(store->focus().recoveryError()));
    // The modal alert ran an event loop too, so the delegate is checked once more before it emits.
    if (quitAnyway && self)
        Q_EMIT quitAnywayRequested();
}

void PlenkAppDelegate::applicationWillTerminate()
{
    if (m_hasTerminated)
        return;
    // From here on applicationShouldTerminate answers `now`, and a second call to this method does
    // nothing.
    m_hasTerminated = true;
    m_observers.reset();
    if (m_coffee)
        m_coffee->stopForQuit();
}

bool PlenkAppDelegate::shouldPresentNotification(const QString &identifier) const
{
    if (!m_applicationActive)
        return true;
    FocusNotifications *notifications = m_store ? m_store->focusNotifications() : nullptr;
    // In front, an alert is held back when there is no store or no Focus notifications to vouch
    // for it.
    return notifications && notifications->shouldPresent(identifier);
}

void PlenkAppDelegate::notificationActivated(const QString &identifier)
{
    // Identifiers that do not parse as a Focus alert are ignored, so they neither change the
    // module nor raise a window.
    if (!FocusNotificationIdentity::parse(identifier))
        return;
    // The store may not end up on Focus: an unfinished welcome is shown instead, and a draft that
    // cannot be closed keeps the current module.
    if (m_store)
        m_store->openModule(PlenkModule::focus);
    if (m_openFocus)
        m_openFocus();
    if (m_activateApplication)
        m_activateApplication();
}

} // namespace plenk
