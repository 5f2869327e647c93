#include "app/views/MainWindow.h"

#include "sound/views/QuickSoundControls.h"

#include "app/MainWindowScene.h"
#include "app/PlenkStore.h"
#include "app/views/DashboardView.h"
#include "app/views/SettingsBanner.h"
#include "app/views/ShellGuards.h"
#include "app/views/WelcomeSheet.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Environment.h"
#include "ui/views/RetroButton.h"
#include "ui/views/ThemeBinding.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace plenk {

namespace {

QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto lerp = [t](float a, float b) { return a + static_cast<float>(t) * (b - a); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// A palette part way between two, for the fade between Spaces. The scheme and texture switch
// half way.
PlenkPalette blend(const PlenkPalette &from, const PlenkPalette &to, double t)
{
    PlenkPalette result = t < 0.5 ? from : to;
    for (const PaletteRole role : {PaletteRole::casing, PaletteRole::panel, PaletteRole::paper, PaletteRole::line,
             PaletteRole::ink, PaletteRole::mutedInk, PaletteRole::green, PaletteRole::screen, PaletteRole::phosphor,
             PaletteRole::primaryLabel, PaletteRole::backdropTop, PaletteRole::backdropBottom, PaletteRole::wash,
             PaletteRole::screenBottom, PaletteRole::shadowColor}) {
        const QColor value = mix(color(from, role), color(to, role), t);
        switch (role) {
        case PaletteRole::casing:
            result.casing = value;
            break;
        case PaletteRole::panel:
            result.panel = value;
            break;
        case PaletteRole::paper:
            result.paper = value;
            break;
        case PaletteRole::line:
            result.line = value;
            break;
        case PaletteRole::ink:
            result.ink = value;
            break;
        case PaletteRole::mutedInk:
            result.mutedInk = value;
            break;
        case PaletteRole::green:
            result.green = value;
            break;
        case PaletteRole::screen:
            result.screen = value;
            break;
        case PaletteRole::phosphor:
            result.phosphor = value;
            break;
        case PaletteRole::primaryLabel:
            result.primaryLabel = value;
            break;
        case PaletteRole::backdropTop:
            result.backdropTop = value;
            break;
        case PaletteRole::backdropBottom:
            result.backdropBottom = value;
            break;
        case PaletteRole::wash:
            result.wash = value;
            break;
        case PaletteRole::screenBottom:
            result.screenBottom = value;
            break;
        case PaletteRole::shadowColor:
            result.shadowColor = value;
            break;
        }
    }
    return result;
}

} // namespace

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
    connect(&store, &PlenkStore::keepsRunningWhenClosedChanged, m_environment,
            &ui::Environment::setKeepsRunningWhenClosed);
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
    const PlenkPalette target = PlenkPalette::forSpace(m_store.selectedSpace());
    if (m_paletteFade) {
        m_paletteFade->stop();
        m_paletteFade->deleteLater();
        m_paletteFade = nullptr;
    }
    if (!animated || !isVisible()) {
        m_environment->setPalette(target);
        return;
    }
    const PlenkPalette from = m_environment->palette();
    m_paletteFade = new QVariantAnimation(this);
    m_paletteFade->setStartValue(0.0);
    m_paletteFade->setEndValue(1.0);
    m_paletteFade->setDuration(paletteFadeMilliseconds);
    m_paletteFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_paletteFade, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant &value) {
        m_environment->setPalette(blend(from, target, value.toDouble()));
    });
    connect(m_paletteFade, &QVariantAnimation::finished, this, [this, target] {
        m_environment->setPalette(target);
        m_paletteFade = nullptr;
    });
    m_paletteFade->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::followWelcome()
{
    if (m_store.isShowingWelcome()) {
        if (m_sheet || !isVisible())
            return; // shown when the window appears
        m_sheet = new WelcomeSheet(m_store, this);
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
    if (!m_scene.shouldCloseMainWindow()) {
        event->ignore();
        return;
    }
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
