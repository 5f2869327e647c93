/*
 * Owns the application's menu actions and routes each one to the store, to a window callback, or
 * to both. The constructor builds the actions once, and populate then places the same objects in a
 * menu bar. Follow re-reads the store on each relevant signal, so titles and enabled states are
 * never tracked separately. The public methods repeat the welcome checks where needed, as they can
 * be called without going through an action.
 */
#include "app/views/PlenkCommands.h"

#include "app/DashboardNavigation.h"
#include "app/PlenkStore.h"
#include "app/ShellRules.h"
#include "settings/feedback/FeedbackDraft.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace plenk {

PlenkCommands::PlenkCommands(PlenkStore &store, Actions actions, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_actions(std::move(actions))
    , m_quit(new QAction(QStringLiteral("Quit Plenk"), this))
    , m_settings(new QAction(QStringLiteral("Settings…"), this))
    , m_sidebar(new QAction(this))
    , m_feedback(new QAction(QStringLiteral("Leave feedback…"), this))
    , m_bug(new QAction(QStringLiteral("Report a bug…"), this))
{
    m_quit->setObjectName(QStringLiteral("menu.quit"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Qt uses the role to place the item where the platform expects it, and it must be set before
    // the action goes into a menu bar.
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, &PlenkCommands::quitPlenk);

    m_settings->setObjectName(QStringLiteral("menu.settings"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, [this] { open(PlenkModule::settings); });

    m_sidebar->setObjectName(QStringLiteral("menu.sidebar"));
    m_sidebar->setShortcut(QKeySequence(Qt::Key_F9));
    connect(m_sidebar, &QAction::triggered, this, &PlenkCommands::toggleSidebar);

    m_feedback->setObjectName(QStringLiteral("menu.feedback"));
    connect(m_feedback, &QAction::triggered, this, [this] { openFeedback(FeedbackKind::feedback); });
    m_bug->setObjectName(QStringLiteral("menu.bug"));
    connect(m_bug, &QAction::triggered, this, [this] { openFeedback(FeedbackKind::bug); });

    for (const ModuleDescriptor &descriptor : ModuleDescriptor::all()) {
        auto *action = new QAction(descriptor.title, this);
        action->setObjectName(QStringLiteral("menu.go.") + rawValue(descriptor.id));
        // Qt numbers the digit keys in sequence, so a digit of 3 gives Key_0 + 3, which is Key_3,
        // and the shortcut is Ctrl+3. A module without a digit gets an item with no shortcut.
        if (const std::optional<int> digit = goMenuShortcutDigit(descriptor.id))
            action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + *digit)));
        const PlenkModule module = descriptor.id;
        connect(action, &QAction::triggered, this, [this, module] { open(module); });
        m_go.insert(module, action);
        // The hash finds an action by module but has no fixed order, so this list keeps the order
        // of the descriptors for the Go menu.
        m_goOrder.append(module);
    }

    // The shortcuts work from every window of the application, not only the main one.
    for (QAction *action : findChildren<QAction *>())
        action->setShortcutContext(Qt::ApplicationShortcut);

    // This first call also gives the sidebar action its title, as it was created without one.
    follow();
    connect(&m_store, &PlenkStore::isShowingWelcomeChanged, this, &PlenkCommands::follow);
    DashboardNavigation &navigation = m_store.navigation();
    connect(&navigation, &DashboardNavigation::isCompactChanged, this, &PlenkCommands::follow);
    connect(&navigation, &DashboardNavigation::isRailVisibleChanged, this, &PlenkCommands::follow);
    connect(&navigation, &DashboardNavigation::isDrawerOpenChanged, this, &PlenkCommands::follow);
}

// The actions stay owned by this object, not by the menus, so it must live as long as the menu bar
// is in use. A second call on the same bar would add the four menus again.
void PlenkCommands::populate(QMenuBar *menuBar)
{
    QMenu *application = menuBar->addMenu(QStringLiteral("&Plenk"));
    application->setObjectName(QStringLiteral("menu.application"));
    application->addAction(m_settings);
    application->addSeparator();
    application->addAction(m_quit);

    QMenu *view = menuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("menu.view"));
    view->addAction(m_sidebar);

    QMenu *go = menuBar->addMenu(QStringLiteral("&Go"));
    go->setObjectName(QStringLiteral("menu.go"));
    for (const PlenkModule module : std::as_const(m_goOrder))
        go->addAction(m_go.value(module));

    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menu.help"));
    help->addAction(m_feedback);
    help->addAction(m_bug);
}

QList<QAction *> PlenkCommands::goActions() const
{
    QList<QAction *> actions;
    for (const PlenkModule module : m_goOrder)
        actions.append(m_go.value(module));
    return actions;
}

void PlenkCommands::follow()
{
    const bool welcome = m_store.isShowingWelcome();
    // Quit and the two feedback items are left out on purpose of this state change: they stay
    // enabled during the welcome.
    m_settings->setEnabled(!welcome);
    m_sidebar->setEnabled(!welcome);
    for (QAction *action : std::as_const(m_go))
        action->setEnabled(!welcome);
    m_sidebar->setText(sidebarToggleTitle(m_store.navigation().isNavigationVisible()));
}

void PlenkCommands::quitPlenk()
{
    // Without a confirmExit callback the quit goes ahead unasked; an answer of false stops it.
    if (m_actions.confirmExit && !m_actions.confirmExit(QStringLiteral("quitting Plenk")))
        return;
    if (m_actions.quit)
        m_actions.quit();
}

void PlenkCommands::toggleSidebar()
{
    if (m_store.isShowingWelcome())
        return;
    // Only the sidebar toggle asks this; open() goes ahead even when a modal window is up.
    if (m_actions.navigationBlocked && m_actions.navigationBlocked())
        return;
    m_store.navigation().toggle();
}

void PlenkCommands::openFeedback(FeedbackKind kind)
{
    // An open window keeps the typed message and only switches the kind.
    m_store.feedback().setKind(kind);
    if (m_actions.openFeedbackWindow)
        m_actions.openFeedbackWindow();
}

void PlenkCommands::open(PlenkModule module)
{
    if (m_store.isShowingWelcome())
        return; // a shortcut of a disabled item does nothing
    // The module is chosen before the window is raised, so the window comes forward already on it.
    m_store.openModule(module);
    if (m_actions.openMainWindow)
        m_actions.openMainWindow();
}

} // namespace plenk
