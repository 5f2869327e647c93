#pragma once

#include "app/views/ModuleContainer.h"
#include "app/views/PlenkCommands.h"
#include "settings/views/WelcomeView.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

namespace plenk {

class AccessibilitySettings;
class DashboardView;
class MainWindowScene;
class PaletteFade;
class PlenkStore;

namespace ui {
class Environment;
}

// The main window "plenk.": the dashboard in the palette of the selected Space, the menu
// commands, and the welcome sheet while the store shows it. Its appearance, disappearance and
// the application's activity go to the scene's closures.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize {1180, 850};
    static constexpr QSize minimumContentSize {660, 640};

    MainWindow(PlenkStore &store, MainWindowScene &scene, AccessibilitySettings &accessibility,
        PlenkCommands::Actions actions, ModuleScreenFactory screens = {}, QWidget *parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] DashboardView *dashboard() const { return m_dashboard; }
    [[nodiscard]] PlenkCommands *commands() const { return m_commands; }
    [[nodiscard]] WelcomeView *welcomeSheet() const { return m_sheet; }
    [[nodiscard]] ui::Environment &environment() const { return *m_environment; }

    // Whether closing the window leaves the process running (a tray icon exists). None: closing quits.
    void setKeepsRunningWhenClosed(std::function<bool()> keepsRunning) { m_keepsRunning = std::move(keepsRunning); }
    // Shows the window, brings it to the front and activates it.
    void present();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followWelcome();
    void sheetFinished();
    void showSpace(bool animated);
    void applicationStateChanged(Qt::ApplicationState state);

    PlenkStore &m_store;
    MainWindowScene &m_scene;
    PlenkCommands::Actions m_actions;
    ui::Environment *m_environment;
    PlenkCommands *m_commands;
    DashboardView *m_dashboard;
    QPointer<WelcomeView> m_sheet;
    PaletteFade *m_paletteFade = nullptr;
    std::function<bool()> m_keepsRunning;
    bool m_applicationActive = false;
};

} // namespace plenk
