#pragma once

#include "app/AppServices.h"
#include "shelf/ShelfPosition.h"
#include "space/SpacePreset.h"
#include "ui/PlenkModule.h"
#include "utilities/health/SystemHealthProviding.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace plenk::platform {
class UserDefaults;
}

namespace plenk {

class DashboardNavigation;
class DeferredServices;
class ExitAlertPresenter;
class FocusSettingsSync;

// The one store of the application, on the main thread. It owns every long-lived service, keeps
// what several screens share (the module shown, the Space, the welcome flags, the shelf return
// position) and the flags that decide when periodic work may run. Every change of module goes
// through select().
class PlenkStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlenkStore)
    Q_PROPERTY(plenk::PlenkModule selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(plenk::SpacePreset selectedSpace READ selectedSpace NOTIFY selectedSpaceChanged)
    Q_PROPERTY(bool isShowingWelcome READ isShowingWelcome NOTIFY isShowingWelcomeChanged)
    Q_PROPERTY(bool welcomeIsEnabled READ welcomeIsEnabled NOTIFY welcomeIsEnabledChanged)
    Q_PROPERTY(bool keepsRunningWhenClosed READ keepsRunningWhenClosed NOTIFY keepsRunningWhenClosedChanged)
public:
    static constexpr double ambientFadeSeconds = 1.6;

    // The services the composition root builds before the store, handed over whole.
    struct Services {
        std::unique_ptr<platform::UserDefaults> defaults;
        std::unique_ptr<SoundService> sound;
        std::unique_ptr<FocusSession> focus;
        std::unique_ptr<FocusPreferences> focusPreferences;
        std::unique_ptr<FocusNotifications> focusNotifications; // may be absent; every caller tolerates that
        std::unique_ptr<WelcomeState> welcome;
        std::unique_ptr<KeepAwakeSession> coffee;
        // The health readings' source; none given: the live provider.
        std::unique_ptr<SystemHealthProviding> healthProvider = {};
        // Builds the deferred services on first demand; none given: DeferredServices::make with the defaults.
        std::function<std::unique_ptr<DeferredServices>(platform::UserDefaults &)> makeDeferredServices;
    };

    // Builds the services the store owns, restores the last module and the Space (writing the
    // Space back), starts the Space's ambience without a cue and sets up the welcome gate.
    explicit PlenkStore(Services services, QObject *parent = nullptr);
    ~PlenkStore() override;

    // Services
    [[nodiscard]] platform::UserDefaults &defaults() const { return *m_defaults; }
    [[nodiscard]] SoundService &sound() const { return *m_sound; }
    [[nodiscard]] FocusSession &focus() const { return *m_focus; }
    [[nodiscard]] DashboardLayout &dashboard() const { return *m_dashboard; }
    [[nodiscard]] DashboardNavigation &navigation() const { return *m_navigation; }
    [[nodiscard]] FocusPreferences &focusPreferences() const { return *m_focusPreferences; }
    [[nodiscard]] FocusNotifications *focusNotifications() const { return m_focusNotifications.get(); }
    [[nodiscard]] ReadingPreferences &reading() const { return *m_reading; }
    [[nodiscard]] FeedbackDraft &feedback() const { return *m_feedback; }
    [[nodiscard]] WelcomeState &welcome() const { return *m_welcome; }
    [[nodiscard]] MinesweeperSession &minesweeper() const { return *m_minesweeper; }
    [[nodiscard]] SolitaireSession &solitaire() const { return *m_solitaire; }
    [[nodiscard]] PersonalAppShelf &shelf() const { return *m_shelf; }
    [[nodiscard]] UtilityImageController &utility() const { return *m_utility; }
    [[nodiscard]] KeepAwakeSession &coffee() const { return *m_coffee; }
    [[nodiscard]] LivingSpacePreferences &livingSpace() const { return *m_livingSpace; }
    [[nodiscard]] SystemHealthService &healthService() const { return *m_healthService; }

    // Observed state
    [[nodiscard]] PlenkModule selection() const { return m_selection; }
    [[nodiscard]] SpacePreset selectedSpace() const { return m_selectedSpace; }
    [[nodiscard]] const std::optional<ShelfPosition> &shelfReturnPosition() const { return m_shelfReturnPosition; }
    [[nodiscard]] bool isShowingWelcome() const { return m_isShowingWelcome; }
    [[nodiscard]] bool welcomeIsEnabled() const { return m_welcomeIsEnabled; }
    // Also how a dismissal of the welcome sheet by the window reaches the store.
    void setShowingWelcome(bool showing);
    // Whether closing the main window leaves Plenk running (only while the tray icon exists);
    // the texts about closing the window follow it.
    [[nodiscard]] bool keepsRunningWhenClosed() const { return m_keepsRunningWhenClosed; }
    void setKeepsRunningWhenClosed(bool keepsRunning);

    // Plain state: written without notification. The window, the application's activity and the
    // companion write their flag and then run updateHealthRefresh() and updateFocusDisplay().
    [[nodiscard]] bool dashboardIsVisible() const { return m_dashboardIsVisible; }
    void setDashboardIsVisible(bool visible) { m_dashboardIsVisible = visible; }
    [[nodiscard]] bool appIsActive() const { return m_appIsActive; }
    void setAppIsActive(bool active) { m_appIsActive = active; }
    [[nodiscard]] bool companionIsVisible() const { return m_companionIsVisible; }
    void setCompanionIsVisible(bool visible) { m_companionIsVisible = visible; }
    // A leave hook for an editor screen: navigation and the drafts check stop when it answers false.
    void setProtectActiveDraft(std::function<bool()> hook) { m_protectActiveDraft = std::move(hook); }
    [[nodiscard]] const std::optional<ShelfReturnContext> &shelfReturnContext() const { return m_shelfReturnContext; }

    // Navigation
    // Ignores modules without a screen and the module already shown; asks the leave hook and,
    // once they exist, the drafts; keeps the way back to the shelf; stores the module; plays a cue.
    void select(PlenkModule target);
    // Navigation from outside the main window: while the first welcome is due it only shows the sheet.
    void openModule(std::optional<PlenkModule> module);
    // A shelf tile: remembers the tile so that going back to the shelf scrolls to it.
    void openShelfItem(const QString &itemID);

    // Space
    void selectSpace(SpacePreset space);

    // Welcome
    void setWelcomeEnabled(bool enabled);
    [[nodiscard]] WelcomeDraft currentWelcomeDraft() const;
    void completeWelcome(const WelcomeDraft &draft);
    void cancelWelcome();
    void revisitWelcome();
    // Called by the sound service while it commits the welcome; cues are held back meanwhile.
    void applyWelcomeChoices(const WelcomeDraft &draft);

    // Visibility gating: the health readings and the Focus display ticker run only while the
    // companion is open, or while the dashboard is visible and the application active.
    void setDashboardVisible(bool visible);
    void setAppActive(bool active);
    void updateHealthRefresh();
    void updateFocusDisplay();

    // Focus settings, kept equal in the preferences, the session and the notifications.
    [[nodiscard]] FocusSettingsSync &focusSettings() const { return *m_focusSettings; }

    // Deferred services: built on first call, kept for the life of the process.
    DeferredServices &deferred();
    [[nodiscard]] bool hasDeferredServices() const { return m_deferredStorage != nullptr; }

    // Leaving
    // Where the exit confirmation shows its alerts. None: a refusal is only written to standard
    // error (nobody can be asked).
    void setExitAlertPresenter(std::shared_ptr<ExitAlertPresenter> presenter) { m_exitAlerts = std::move(presenter); }
    // Whether the main window may close or Plenk may quit; `action` names which ("closing this
    // window", "quitting Plenk"). Refuses while Pocket or the saved desks are at work, and while a
    // draft cannot be written, each time after an alert saying why. Allows at once, building
    // nothing, while the deferred services do not exist. May run a modal alert.
    [[nodiscard]] bool confirmExit(const QString &action);
    // The leave hook, then the drafts (built when absent): true when nothing unsaved is left.
    [[nodiscard]] bool checkDraftsBeforeLeaving();
    // The system is ending Plenk and nobody can be asked: writes what the drafts hold, when they
    // exist, and shows nothing. False when they could not be written (the reason goes to
    // standard error).
    bool commitDraftsWithoutAsking();

Q_SIGNALS:
    void selectionChanged(plenk::PlenkModule selection);
    void selectedSpaceChanged(plenk::SpacePreset space);
    void shelfReturnPositionChanged();
    void isShowingWelcomeChanged(bool showing);
    void welcomeIsEnabledChanged(bool enabled);
    void keepsRunningWhenClosedChanged(bool keepsRunning);

private:
    [[nodiscard]] bool displayGateIsOpen() const;
    void setShelfReturnPosition(std::optional<ShelfPosition> position);
    void setSelection(PlenkModule module);
    void setSelectedSpace(SpacePreset space);
    void setWelcomeIsEnabledFlag(bool enabled);
    void restoreModule();
    void restoreSpace();
    void playCue(InteractionSound cue);

    // Declared so that the services a closure or a reference points at outlive their users.
    std::unique_ptr<platform::UserDefaults> m_defaults;
    std::unique_ptr<SoundService> m_sound;
    std::unique_ptr<FocusNotifications> m_focusNotifications;
    std::unique_ptr<FocusPreferences> m_focusPreferences;
    std::unique_ptr<FocusSession> m_focus;
    std::unique_ptr<FocusSettingsSync> m_focusSettings;
    std::unique_ptr<WelcomeState> m_welcome;
    std::unique_ptr<KeepAwakeSession> m_coffee;

    bool m_dashboardIsVisible = false;
    bool m_appIsActive = false;
    bool m_companionIsVisible = false;
    bool m_keepsRunningWhenClosed = false;
    std::function<bool()> m_protectActiveDraft;
    std::optional<ShelfReturnContext> m_shelfReturnContext;
    std::optional<ShelfPosition> m_shelfReturnPosition;
    PlenkModule m_selection = PlenkModule::home;
    SpacePreset m_selectedSpace = SpacePreset::morningCafe;
    bool m_isShowingWelcome = false;
    bool m_welcomeIsEnabled = true;

    DashboardNavigation *m_navigation = nullptr; // child QObject
    std::unique_ptr<DashboardLayout> m_dashboard;
    std::unique_ptr<ReadingPreferences> m_reading;
    std::unique_ptr<FeedbackDraft> m_feedback;
    std::unique_ptr<PersonalAppShelf> m_shelf;
    std::function<std::unique_ptr<DeferredServices>(platform::UserDefaults &)> m_makeDeferredServices;
    std::unique_ptr<DeferredServices> m_deferredStorage;
    std::shared_ptr<ExitAlertPresenter> m_exitAlerts;
    bool m_confirmingExit = false;
    std::unique_ptr<UtilityImageController> m_utility;
    std::unique_ptr<SolitaireSession> m_solitaire;
    std::unique_ptr<MinesweeperSession> m_minesweeper;
    std::unique_ptr<LivingSpacePreferences> m_livingSpace;
    std::unique_ptr<SystemHealthService> m_healthService;
};

} // namespace plenk
