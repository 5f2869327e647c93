#pragma once

#include "home/DashboardLayout.h"
#include "home/views/DashboardCustomizationView.h"
#include "home/views/HomeCards.h"
#include "space/SpacePreset.h"
#include "space/views/LivingSpaceScene.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace plenk {

class AdaptiveGridLayout;
class FocusPreferences;
class FocusSession;
class LivingSpacePreferences;
class PersonalAppShelf;
class RetroButton;
class RetroPanel;
class SoundService;
class SystemHealthService;
class TodayController;

// What Home shows and acts on. `navigate` is the store's navigation, which plays its own cue and
// ignores modules without a screen.
struct HomeServices {
    FocusSession &focus;
    FocusPreferences &focusPreferences;
    SoundService &sound;
    DashboardLayout &dashboard;
    SystemHealthService &health;
    PersonalAppShelf &shelf;
    LivingSpacePreferences &livingSpace;
    HomeNavigate navigate;
    // The Today controller, built on first demand; none: no Today card.
    std::function<TodayController &()> today = {};
};

// The Home screen: a heading that follows the Focus phase with "Customize" beside it, the Space
// panel (the Space, the Focus session with its action button, the living scene) and the cards the
// user switched on, or a word about the open space when there are none. The only state it keeps
// is the card chooser while it shows.
class HomeModule final : public QWidget {
    Q_OBJECT
public:
    HomeModule(HomeServices services, SpacePreset space, LivingSceneTiming timing = LivingSceneTiming(),
        QWidget *parent = nullptr);
    ~HomeModule() override;

    void setSpace(SpacePreset space);
    [[nodiscard]] LivingSpaceScene *scene() const { return m_scene; }
    // The chooser while it shows, else null.
    [[nodiscard]] DashboardCustomizationView *chooser() const { return m_chooser; }
    [[nodiscard]] bool isCustomizing() const { return m_chooser != nullptr; }
    // The card shown for a kind, if it is on Home.
    [[nodiscard]] QWidget *card(DashboardWidget widget) const { return m_cards.value(widget); }

    // "Customize": panelOpen, then the chooser; its closing, however it happens, plays panelClose.
    void customize();
    // The Focus action button's click; `wasRunning`: the phase the button was drawn for.
    void runFocusAction(bool wasRunning);

private:
    QWidget *buildHeading();
    QWidget *buildSpacePanel();
    QWidget *makeCard(DashboardWidget widget);
    void showFocus();
    void arrangeCards();

    HomeServices m_services;
    SpacePreset m_space;
    QLabel *m_heading = nullptr;
    QLabel *m_spaceTitle = nullptr;
    class SymbolView *m_spaceSymbol = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_status = nullptr;
    RetroButton *m_action = nullptr;
    bool m_actionForRunning = false;
    LivingSpaceScene *m_scene = nullptr;
    QWidget *m_grid = nullptr;
    AdaptiveGridLayout *m_gridLayout = nullptr;
    RetroPanel *m_openSpace = nullptr;
    QHash<DashboardWidget, QWidget *> m_cards;
    QPointer<DashboardCustomizationView> m_chooser;
};

} // namespace plenk
