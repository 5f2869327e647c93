#pragma once

#include "ui/views/AdaptiveGridLayout.h"

#include "sound/AmbientTrack.h"
#include "sound/InteractionSound.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QLabel;

namespace plenk {

class AmbientLayerRow;
class OverallVolumeSlider;
class RetroButton;
class SoundService;
class SymbolView;
class ThemedLabel;

// The Sounds screen: the selected Space's ambience (its layers and their levels), mute and the
// overall volume, the interaction volume and a preview of each cue. It keeps no state of its
// own: everything is read from the sound service and followed as it changes, and every control
// calls one of the service's operations. `changeSpace` is how the window opens the Spaces
// module (its navigation plays its own cue).
class SoundsModule final : public QWidget {
    Q_OBJECT
public:
    SoundsModule(SoundService &sound, std::function<void()> changeSpace, AdaptiveColumns cueColumns = {},
        QWidget *parent = nullptr);

    [[nodiscard]] AmbientLayerRow *layerRow(AmbientTrack track) const;

private:
    QWidget *buildAtmospherePanel();
    QWidget *buildVolumePanel();
    QWidget *buildCuePanel(AdaptiveColumns cueColumns);
    QWidget *buildCuePreview(InteractionSound cue);
    void refresh();
    void refreshCues();

    struct CuePreview {
        RetroButton *button = nullptr;
        ThemedLabel *title = nullptr;
        SymbolView *symbol = nullptr;
    };

    SoundService &m_sound;
    std::function<void()> m_changeSpace;

    SymbolView *m_atmosphereSymbol = nullptr;
    ThemedLabel *m_spaceTitle = nullptr;
    ThemedLabel *m_summary = nullptr;
    QCheckBox *m_ambientEnabled = nullptr;
    ThemedLabel *m_layerCount = nullptr;
    std::vector<AmbientLayerRow *> m_rows;
    QWidget *m_notice = nullptr;
    ThemedLabel *m_noticeText = nullptr;
    ThemedLabel *m_status = nullptr;
    ThemedLabel *m_issue = nullptr;

    QCheckBox *m_mute = nullptr;
    ThemedLabel *m_volumePercent = nullptr;
    OverallVolumeSlider *m_volume = nullptr;

    std::map<InteractionSound, CuePreview> m_previews;
    ThemedLabel *m_cueStatus = nullptr;
};

} // namespace plenk
