#pragma once

#include "space/LivingSpaceClock.h"
#include "space/LivingSpaceMotion.h"
#include "space/SpacePreset.h"
#include "space/views/PlenkMascotView.h"
#include "space/views/SceneWait.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;

namespace plenk {

class LivingSpacePreferences;
class RetroButton;
class SoundService;
class SpaceIllustrations;
class SpaceSceneArtwork;
class ThemedLabel;

namespace ui {
class Environment;
}

// The clock, waits and resources of the scene; tests hand fakes. Empty members take the real ones.
struct LivingSceneTiming {
    std::function<double()> now = {}; // uptime in seconds
    SceneWaitFactory makeWait = {}; // the greeting's 2.4 s
    MascotTiming mascot = {};
    const MascotSprites *sprites = nullptr;
    const SpaceIllustrations *illustrations = nullptr;
};

// The selected Space as a small living picture: its backdrop, the moving atmosphere and the
// mascot walking between its four stops, with the pause, wander and hello controls and one
// status line. Every frame is computed from two pausable clocks; a 63 ms timer (under 16
// frames a second) runs only while the scene animates, and repaints only the picture.
// The embedding screen feeds it the Space, the welcome sheet and the Focus phase.
class LivingSpaceScene final : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameMilliseconds = 63;
    static constexpr double greetingSeconds = 2.4;

    LivingSpaceScene(LivingSpacePreferences &preferences, SoundService &sound, SpacePreset space,
        LivingSceneTiming timing = LivingSceneTiming(), QWidget *parent = nullptr);
    ~LivingSpaceScene() override;

    void setSpace(SpacePreset space);
    void setShowingWelcome(bool showing);
    void setFocusPhase(LivingSpaceFocus focus);
    // The window scene's phase is active (the application is the active one).
    void setScenePhaseActive(bool active);

    // Actions of the controls and the mascot.
    void greet();
    void togglePause();
    void setWandering(bool enabled);

    [[nodiscard]] SpacePreset space() const { return m_space; }
    [[nodiscard]] LivingSpacePolicy policy() const;
    [[nodiscard]] bool isTicking() const { return m_tick.isActive(); }
    [[nodiscard]] bool isSceneVisible() const { return m_isVisible; }
    [[nodiscard]] bool isGreeting() const { return m_isGreeting; }
    [[nodiscard]] int greetingSequence() const { return m_greetingSequence; }
    [[nodiscard]] const LivingSpaceClock &ambientClock() const { return m_ambientClock; }
    [[nodiscard]] const LivingSpaceClock &wanderingClock() const { return m_wanderingClock; }
    [[nodiscard]] LivingSpaceSample sample() const;
    [[nodiscard]] PlenkMascotView *mascotView() const { return m_mascot; }
    // Frames drawn by the timer since the scene was made (for the wake benchmark).
    [[nodiscard]] long tickCount() const { return m_tickCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Layer;
    class MascotButton;

    void followEnvironment(ui::Environment &environment);
    void watchAncestors();
    void updateVisibility();
    void applyPolicy();
    void endGreeting();
    void layoutPicture();
    // A frame repaints the parts that move; anything else (a resize, a new Space, the palette)
    // repaints the whole picture.
    enum class Repaint { whole, movingParts };
    void placeMascot(Repaint repaint = Repaint::whole);
    void refreshTexts();
    void onTick();

    LivingSpacePreferences &m_preferences;
    SoundService &m_sound;
    LivingSceneTiming m_timing;
    SpacePreset m_space;
    bool m_showingWelcome = false;
    LivingSpaceFocus m_focus = LivingSpaceFocus::idle;
    bool m_sceneActive = false;
    bool m_reduceMotion = false;
    bool m_reduceTransparency = false;
    bool m_compact = false;
    std::optional<QRect> m_viewport;

    bool m_isVisible = false;
    LivingSpaceClock m_ambientClock;
    LivingSpaceClock m_wanderingClock;
    bool m_isGreeting = false;
    int m_greetingSequence = 0;
    std::unique_ptr<SceneWait> m_greetingWait;
    QTimer m_tick;
    long m_tickCount = 0;

    QWidget *m_picture;
    SpaceSceneArtwork *m_artwork;
    Layer *m_layer;
    MascotButton *m_mascotButton;
    PlenkMascotView *m_mascot;
    RetroButton *m_pause;
    QCheckBox *m_wander;
    RetroButton *m_greet;
    ThemedLabel *m_status;

    QPointer<ui::Environment> m_environment;
    std::vector<QMetaObject::Connection> m_environmentConnections;
    std::vector<QPointer<QWidget>> m_watched;
};

} // namespace plenk
