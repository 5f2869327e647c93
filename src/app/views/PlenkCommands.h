#pragma once

#include "settings/feedback/FeedbackDraft.h"
#include "ui/PlenkModule.h"

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace plenk {

class PlenkStore;

// The application's menu commands: "Settings…" and "Quit Plenk" in the application menu, the
// sidebar item of the View menu, the Go menu with one item per reachable module, and the Help
// menu's feedback items. Titles and enabled states follow the store.
class PlenkCommands final : public QObject {
    Q_OBJECT
public:
    // How the commands reach the windows and the application.
    struct Actions {
        std::function<void()> openMainWindow; // show, raise and activate the main window
        std::function<void()> openFeedbackWindow; // open or raise the feedback window and activate it
        std::function<bool(const QString &action)> confirmExit; // asked before quitting
        std::function<void()> quit; // the application's quit path
        std::function<bool()> navigationBlocked; // a modal window or a sheet is up
    };

    PlenkCommands(PlenkStore &store, Actions actions, QObject *parent = nullptr);

    // Fills `menuBar` with the four menus.
    void populate(QMenuBar *menuBar);

    [[nodiscard]] QAction *quitAction() const { return m_quit; }
    [[nodiscard]] QAction *settingsAction() const { return m_settings; }
    [[nodiscard]] QAction *sidebarAction() const { return m_sidebar; }
    [[nodiscard]] QAction *feedbackAction() const { return m_feedback; }
    [[nodiscard]] QAction *bugAction() const { return m_bug; }
    [[nodiscard]] QAction *goAction(PlenkModule module) const { return m_go.value(module); }
    [[nodiscard]] QList<QAction *> goActions() const;

    void quitPlenk();
    void toggleSidebar();
    void open(PlenkModule module);
    // Sets the store's feedback kind, then opens the feedback window.
    void openFeedback(FeedbackKind kind);

private:
    void follow();

    PlenkStore &m_store;
    Actions m_actions;
    QAction *m_quit;
    QAction *m_settings;
    QAction *m_sidebar;
    QAction *m_feedback;
    QAction *m_bug;
    QHash<PlenkModule, QAction *> m_go;
    QList<PlenkModule> m_goOrder;
};

} // namespace plenk
