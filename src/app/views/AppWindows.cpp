/*
 * Builds the main window, its scene and the tray over one store and joins them with closures.
 * Requests to show the main window, whether from a command, the scene, the tray or the delegate,
 * all end in presentMainWindow(), and the tray's Quit goes through the main window's own quit
 * command. Most of these closures capture this object, so they must not be called after it is
 * gone.
 */
#include "app/views/AppWindows.h"

#include "app/MainWindowScene.h"
#include "app/PlenkAppDelegate.h"
#include "app/PlenkStore.h"
#include "app/views/CompanionTray.h"
#include "app/views/ExitAlertBox.h"
#include "app/views/FeedbackWindow.h"
#include "app/views/MainWindow.h"
#include "app/views/ModuleContainer.h"
#include "ui/AccessibilityPortalWatcher.h"
#include "ui/AccessibilitySettings.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace plenk {

AppWindows::AppWindows(PlenkStore &store, std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_accessibility(std::make_unique<AccessibilitySettings>())
    , m_accessibilityWatcher(std::make_unique<AccessibilityPortalWatcher>(*m_accessibility))
    , m_scene(std::make_unique<MainWindowScene>(
          store, [&store](const QString &action) { return store.confirmExit(action); }))
{
    // The order below matters: the main window takes the scene by reference, and the scene gets
    // its way back to the window only once the window exists. The alert presenter and the tray
    // need the window too.
    PlenkCommands::Actions actions {
        .openMainWindow = [this] { presentMainWindow(); },
        .openFeedbackWindow = [this] { feedbackWindow().present(); },
        .confirmExit = [this](const QString &action) { return m_scene->confirmExit(action); },
        // exit(), not quit(): quit() would close every window first, and ask the close guard again.
        .quit = quit ? std::move(quit) : std::function<void()>([] { QCoreApplication::exit(0); }),
        .navigationBlocked = {},
    };
    m_main = std::make_unique<MainWindow>(store, *m_scene, *m_accessibility, std::move(actions),
        ModuleContainer::factory(store, {.openFeedbackWindow = [this] { feedbackWindow().present(); }}));
    m_scene->setOpenMainWindow([this] { presentMainWindow(); });
    store.setExitAlertPresenter(std::make_shared<MessageBoxExitAlertPresenter>(m_main.get()));
    // The tray queues its bus work, so m_tray is already assigned when iconCreated runs. The inner
    // closure reads the host's state at the time it is called, so a tray that disappears later is
    // taken into account.
    m_tray = std::make_unique<CompanionTray>(store, m_accessibility.get(),
        CompanionTray::Actions {
            .presentMainWindow = [this] { presentMainWindow(); },
            .quit = [this] { m_main->commands()->quitPlenk(); },
            // Only with an icon can closing the window leave Plenk running.
            .iconCreated = [this] { m_main->setKeepsRunningWhenClosed([this] { return m_tray->hostIsRegistered(); }); },
        });
}

// Members go in reverse order of declaration: the tray first, then the main window its closures
// use, and the scene and accessibility settings after the windows that refer to them.
AppWindows::~AppWindows() = default;

FeedbackWindow &AppWindows::feedbackWindow()
{
    if (!m_feedback)
        m_feedback = std::make_unique<FeedbackWindow>(m_store, m_accessibility.get());
    return *m_feedback;
}

void AppWindows::start()
{
    m_scene->presentDashboardOnce([this] { presentMainWindow(); });
}

void AppWindows::presentMainWindow()
{
    m_main->present();
}

} // namespace plenk

namespace plenk {

void AppWindows::connectDelegate(PlenkAppDelegate &delegate)
{
    // The scene passes an openFocus closure through here whenever it has one to install. The
    // delegate is held by reference and must outlive these calls.
    m_scene->setInstallOpenFocus(
        [&delegate](std::function<void()> openFocus) { delegate.setOpenFocus(std::move(openFocus)); });
    delegate.setActivateApplication([this] { presentMainWindow(); });
    // The termination request asks again, after the Quit command or the tray's Quit has asked.
    delegate.setConfirmExit([&store = m_store](const QString &action) { return store.confirmExit(action); });
    delegate.setShowQuitFailure([this](const QuitFailureAlert &alert) {
        // exec() blocks in a nested event loop until the user answers. The result is true only for
        // the quit-anyway button; Escape counts as keep and gives false.
        QMessageBox box(m_main.get());
        box.setIcon(QMessageBox::Warning);
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        QPushButton *keep = box.addButton(alert.buttonTitle, QMessageBox::AcceptRole);
        keep->setObjectName(QStringLiteral("quitFailure.keep"));
        QPushButton *quit = box.addButton(alert.quitAnywayTitle, QMessageBox::DestructiveRole);
        quit->setObjectName(QStringLiteral("quitFailure.quitAnyway"));
        box.setDefaultButton(keep); // Return keeps Plenk open
        box.setEscapeButton(keep);
        box.exec();
        return box.clickedButton() == quit;
    });
}

} // namespace plenk
