#pragma once

#include "ui/views/AdaptiveGridLayout.h"
#include "space/SpacePreset.h"
#include "space/views/LivingSpaceScene.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>

class QVBoxLayout;

namespace plenk {

class LivingSpacePreferences;
class RetroButton;
class RetroPanel;
class SoundService;
class SymbolView;
class ThemedLabel;

// One Space to choose, drawn in its own Space's palette whatever the current one is.
class SpaceCard final : public QAbstractButton {
    Q_OBJECT
public:
    SpaceCard(SpacePreset space, QWidget *parent = nullptr);

    [[nodiscard]] SpacePreset space() const { return m_space; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SpacePreset m_space;
    bool m_selected = false;
    SymbolView *m_check;
    ThemedLabel *m_footer;
};

// The sound status line of "Here, now": the first rule that holds, muting first.
[[nodiscard]] QString spaceSoundStatus(const SoundService &sound);

// The Spaces screen: the living scene, the four Space cards and "Here, now" with the sound of
// the Space the user is in. It keeps no state: the window feeds it the selected Space and
// its actions go to the store.
class SpacesModule final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(SpacePreset)> selectSpace;
        std::function<void()> openSounds;
    };

    SpacesModule(SoundService &sound, LivingSpacePreferences &preferences, SpacePreset selected, Actions actions,
        AdaptiveColumns columns = {220, 16}, LivingSceneTiming timing = LivingSceneTiming(), QWidget *parent = nullptr);

    void setSelectedSpace(SpacePreset space);
    [[nodiscard]] LivingSpaceScene *scene() const { return m_scene; }

private:
    void rebuildHereNow();
    void refreshStatus();

    SoundService &m_sound;
    SpacePreset m_selected;
    Actions m_actions;
    LivingSpaceScene *m_scene;
    std::array<SpaceCard *, 4> m_cards {};
    QVBoxLayout *m_column;
    RetroPanel *m_hereNow = nullptr;
    ThemedLabel *m_status = nullptr;
};

} // namespace plenk
