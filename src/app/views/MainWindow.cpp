#include "app/views/MainWindow.h"

#include "settings/WelcomeState.h"
#include "sound/views/QuickSoundControls.h"
#include "sound/WelcomeDraft.h"

#include "app/MainWindowScene.h"
#include "app/PlenkStore.h"
#include "app/views/DashboardView.h"
#include "app/views/DraftWindowCloseProtection.h"
#include "app/views/SettingsBanner.h"
#include "app/views/ShellGuards.h"
#include "app/views/ShellStatusBar.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Environment.h"
#include "ui/views/PaletteFade.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QVBoxLayout>

namespace plenk {

MainWindow::MainWindow(PlenkStore &store, MainWindowScene &scene, AccessibilitySettings &accessibility,
    PlenkCommands::Actions actions, ModuleScreenFactory screens, QWidget *parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_scene(scene)
    , m_actions(actions)
    , m_environment(new ui::Environment(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("plenk."));

    m_environment->setPalette(PlenkPalette::forSpace(store.selectedSpace()));
    m_environment->followReading(store.reading());
    m_environment->followAccessibility(accessibility);
    m_environment->attachTo(this);
    m_environment->setKeepsRunningWhenClosed(store.keepsRunningWhenClosed());
    connect(
        &store, &PlenkStore::keepsRunningWhenClosedChanged, m_environment, &ui::Environment::setKeepsRunningWhenClosed);
    m_paletteFade = new PaletteFade(*m_environment, this);
    ui::bindNativePalette(this);

    if (!actions.navigationBlocked)
        actions.navigationBlocked = [&store] { return navigationIsBlocked(store); };
    m_commands = new PlenkCommands(store, std::move(actions), this);
    m_commands->populate(menuBar());
    // Shortcuts live on the actions; the window holds them so that they work while the menu
    // bar is hidden by the desktop.
    addActions(m_commands->findChildren<QAction *>());
    // F10 opens the menu bar from the keyboard, as desktops expect.
    auto *openMenus = new QAction(this);
    openMenus->setObjectName(QStringLiteral("openMenuBar"));
    openMenus->setShortcut(QKeySequence(Qt::Key_F10));
    openMenus->setShortcutContext(Qt::WindowShortcut);
    connect(openMenus, &QAction::triggered, this, [this] {
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().first());
    });
    addAction(openMenus);

    // The settings notice, when there is one, sits over the dashboard.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsBanner(store.defaults(), central));
    m_dashboard = new DashboardView(store, *m_environment, std::move(screens), central);
    column->addWidget(m_dashboard, 1);
    setCentralWidget(central);
    // Every way of closing the window asks first, before the window hides or Plenk quits.
    new DraftWindowCloseProtection::GuardView([&scene] { return scene.shouldCloseMainWindow(); }, central);
    m_dashboard->statusBar()->setSoundControls(
        new QuickSoundControls(store.sound(), [&store] { store.select(PlenkModule::sounds); }));
    ui::bindFont(m_dashboard, PlenkTheme::FunctionalText::body); // what text without a role of its own uses
    setMinimumSize(minimumContentSize.width(), minimumContentSize.height() + menuBar()->sizeHint().height());
    resize(defaultSize);

    connect(&store, &PlenkStore::selectedSpaceChanged, this,
        [this] { showSpace(!m_environment->reduceMotion() && !m_environment->reduceTransparency()); });
    connect(&store, &PlenkStore::isShowingWelcomeChanged, this, &MainWindow::followWelcome);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::applicationStateChanged);
    m_applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
}

MainWindow::~MainWindow() = default;

void MainWindow::present()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // The sheet stays in front of its window, also where no window manager keeps it there.
    if (m_sheet) {
        m_sheet->raise();
        m_sheet->activateWindow();
    }
}

void MainWindow::showSpace(bool animated)
{
    m_paletteFade->fadeTo(PlenkPalette::forSpace(m_store.selectedSpace()), animated && isVisible());
}

void MainWindow::followWelcome()
{
    if (m_store.isShowingWelcome()) {
        if (m_sheet || !isVisible())
            return; // shown when the window appears
        PlenkStore &store = m_store;
        m_sheet = new WelcomeView(
            store.currentWelcomeDraft(), store.sound(), store.welcome().hasCompleted(),
            [&store](const WelcomeDraft &draft) { store.completeWelcome(draft); }, [&store] { store.cancelWelcome(); },
            this);
        connect(m_sheet, &QDialog::finished, this, &MainWindow::sheetFinished);
        m_sheet->open();
        // In front of the presented window and holding the keyboard, also where the window
        // manager would leave the window it raised last on top.
        m_sheet->raise();
        m_sheet->activateWindow();
        return;
    }
    if (m_sheet)
        m_sheet->done(QDialog::Accepted);
}

void MainWindow::sheetFinished()
{
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = nullptr;
    if (m_store.isShowingWelcome())
        m_store.setShowingWelcome(false);
    m_scene.welcomeSheetDismissed();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    m_scene.mainWindowAppeared(QGuiApplication::applicationState() == Qt::ApplicationActive);
    // The keyboard starts on a control with a name, not on whatever container came first.
    if (!focusWidget())
        m_dashboard->sidebarToggle()->setFocus(Qt::ActiveWindowFocusReason);
    // Once the window has been presented (raised and activated after it was shown), so that the
    // sheet comes after it and stays in front.
    QMetaObject::invokeMethod(this, &MainWindow::followWelcome, Qt::QueuedConnection);
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    m_scene.mainWindowDisappeared();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close guard has already asked; a refused close never gets here.
    event->accept();
    // Without a tray icon nothing would be left to bring the window back: closing quits.
    if ((!m_keepsRunning || !m_keepsRunning()) && m_actions.quit)
        m_actions.quit();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_dashboard->handleEscape()) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::applicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active == m_applicationActive)
        return;
    m_applicationActive = active;
    if (active)
        m_scene.scenePhaseChanged(true);
    else
        m_scene.appResignedActive();
}

} // namespace plenk
