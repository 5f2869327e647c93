#pragma once

#include "app/views/ModuleContainer.h"
#include "files/views/FilesAccessSummary.h"
#include "ui/PlenkModule.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace plenk {

class FocusStatusPill;
class PlenkStore;
class RetroButton;
class ShellStatusBar;
class SidebarView;

namespace ui {
class Environment;
}

// The whole main window's content: the sidebar rail or, below 960 pixels of width, the drawer
// over the module area; the top bar with the sidebar toggle, the wordmark and the module title;
// the module screen in its scroll area; and the status bar. It keeps no navigation state of its
// own: the store's DashboardNavigation decides what shows.
class DashboardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int moduleMaximumWidth = 1080;
    static constexpr int modulePadding = 28;
    static constexpr int moduleFadeMilliseconds = 200;

    // `environment` is the window's; the module column gets one derived from it. Without a
    // factory the module container's screens are shown.
    DashboardView(
        PlenkStore &store, ui::Environment &environment, ModuleScreenFactory screens = {}, QWidget *parent = nullptr);

    [[nodiscard]] SidebarView *railSidebar() const { return m_railSidebar; }
    [[nodiscard]] SidebarView *drawerSidebar() const { return m_drawerSidebar; }
    [[nodiscard]] QWidget *rail() const { return m_rail; }
    [[nodiscard]] QWidget *drawer() const { return m_drawer; }
    [[nodiscard]] QWidget *scrim() const { return m_scrim; }
    [[nodiscard]] QLabel *wordmark() const { return m_wordmark; }
    [[nodiscard]] QLabel *moduleTitle() const { return m_title; }
    [[nodiscard]] RetroButton *sidebarToggle() const { return m_toggle; }
    [[nodiscard]] QScrollArea *moduleScroll() const { return m_scroll; }
    [[nodiscard]] QWidget *moduleColumn() const { return m_moduleColumn; }
    [[nodiscard]] QWidget *currentScreen() const { return m_screen; }
    [[nodiscard]] ShellStatusBar *statusBar() const { return m_statusBar; }
    [[nodiscard]] ui::Environment &columnEnvironment() const { return *m_columnEnvironment; }
    // The pinned folder's access strip while Files is selected with a folder; otherwise none.
    [[nodiscard]] FilesAccessSummary *filesSummary() const { return m_filesSummary; }

    // The toggle, the scrim and Escape act only while this holds.
    [[nodiscard]] bool canToggleNavigation() const;
    // Whether the sidebar may take a pending focus request now; consumes it.
    bool consumeSidebarFocusRequest();
    void didChooseModule(PlenkModule module);
    // Escape closes an open drawer; answers whether it did (otherwise the key travels on).
    bool handleEscape();

    // Tab reaches the status bar after the page: its controls move behind the screen's in the
    // focus chain (widgets made later would otherwise land after them).
    void keepStatusBarLastInTabOrder();

Q_SIGNALS:
    // A new module screen is in place (after the selection changed).
    void screenReplaced(QWidget *screen);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopBar(QWidget *parent);
    QWidget *buildModuleArea(QWidget *parent);
    void runNavigationAction(void (DashboardView::*action)());
    void toggleNavigation();
    void closeDrawer();
    void applyLayout();
    void positionDrawer();
    void showToggleState();
    void showScreen(bool animated);
    void restoreShelfPosition();
    void updateFilesSummary(bool animated);
    void publishViewport();

    PlenkStore &m_store;
    ui::Environment &m_environment;
    ui::Environment *m_columnEnvironment;
    ModuleScreenFactory m_screens;
    bool m_compact = false;

    QWidget *m_rail = nullptr;
    SidebarView *m_railSidebar = nullptr;
    QWidget *m_contentColumn = nullptr;
    QWidget *m_topBar = nullptr;
    RetroButton *m_toggle = nullptr;
    QLabel *m_wordmark = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_moduleArea = nullptr;
    QWidget *m_moduleColumn = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_screenHolder = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_leaving; // a picture of the screen being left, while it fades out
    QPointer<QVariantAnimation> m_fade;
    ShellStatusBar *m_statusBar = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_drawer = nullptr;
    SidebarView *m_drawerSidebar = nullptr;
    QPointer<FilesAccessSummary> m_filesSummary;
    bool m_watchingFiles = false;
};

} // namespace plenk
