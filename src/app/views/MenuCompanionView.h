#pragma once

#include "ui/PlenkModule.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace plenk {

class AccessibilitySettings;
class OverallVolumeSlider;
class PaletteFade;
class PlenkStore;
class RetroButton;
class SymbolView;
class ThemedLabel;

namespace ui {
class Environment;
}

// The tray companion: a narrow column over the store that works the small tools (Space, Focus,
// the coffee mug, sound) without the main window, with a one-line check-in on the computer.
// It keeps no state of its own; every action is one call on the store or a service. While it is
// shown, the store keeps the Focus display and the health readings fresh.
class MenuCompanionView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 330;
    static constexpr int panelPadding = 20;
    static constexpr int panelSpacing = 16;

    // How the companion reaches the windows.
    struct Actions {
        std::function<void()> presentMainWindow; // show, raise and activate the main window
        std::function<void()> dismiss; // close the companion's window
        std::function<void()> quit; // the exit confirmation, then the quit path
    };

    MenuCompanionView(
        PlenkStore &store, AccessibilitySettings *accessibility, Actions actions, QWidget *parent = nullptr);
    ~MenuCompanionView() override;

    [[nodiscard]] ui::Environment &environment() const { return *m_environment; }

    // Opens the main window on `module` (none: as it is) and closes the companion.
    void openInMainWindow(std::optional<PlenkModule> module);
    void quit();
    void stopCoffee();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildSpaceRow();
    QWidget *buildFocusCard();
    QWidget *buildCoffeeCard();
    QWidget *buildSoundControls();
    QWidget *buildCheckIn();
    QWidget *divider();
    void showWelcome();
    void showSpace();
    void showFocus();
    void showCoffee();
    void showSound();
    void showHealth();
    void mainFocusAction();

    PlenkStore &m_store;
    Actions m_actions;
    ui::Environment *m_environment;
    PaletteFade *m_fade;

    ThemedLabel *m_welcome = nullptr;
    QWidget *m_tools = nullptr;
    RetroButton *m_open = nullptr;

    SymbolView *m_spaceSymbol = nullptr;
    QComboBox *m_space = nullptr;

    QLabel *m_focusClock = nullptr;
    ThemedLabel *m_focusStatus = nullptr;
    QWidget *m_focusButtons = nullptr;
    RetroButton *m_focusMain = nullptr;
    RetroButton *m_focusReset = nullptr;
    RetroButton *m_acknowledge = nullptr;
    QPushButton *m_focusError = nullptr;

    QPushButton *m_coffeeOpen = nullptr;
    ThemedLabel *m_coffeeSubtitle = nullptr;
    QWidget *m_coffeeRunning = nullptr;
    ThemedLabel *m_coffeeClock = nullptr;
    QPushButton *m_coffeeStop = nullptr;
    ThemedLabel *m_coffeeError = nullptr;

    QLabel *m_soundStatus = nullptr;
    SymbolView *m_soundSymbol = nullptr;
    QLabel *m_percent = nullptr;
    OverallVolumeSlider *m_volume = nullptr;
    QCheckBox *m_mute = nullptr;
    QCheckBox *m_ambient = nullptr;

    RetroButton *m_system = nullptr;
    ThemedLabel *m_systemTitle = nullptr;
};

} // namespace plenk
