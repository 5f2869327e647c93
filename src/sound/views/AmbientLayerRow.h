#pragma once

#include "sound/AmbientTrack.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QVariantAnimation;

namespace plenk {

class SoundService;
class SymbolView;

// One ambient layer of the Sounds screen: its symbol, a switch labelled with the title and
// description, and either a level slider with its percentage (in the mix) or "Off".
class AmbientLayerRow final : public QWidget {
    Q_OBJECT
public:
    AmbientLayerRow(SoundService &sound, AmbientTrack track, QWidget *parent = nullptr);

    [[nodiscard]] AmbientTrack track() const { return m_track; }
    // Re-reads everything the row shows from the service.
    void refresh();
    // True while the level area is fading between its slider and "Off".
    [[nodiscard]] bool isAnimating() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLevelArea(bool inMix);

    SoundService &m_sound;
    AmbientTrack m_track;
    SymbolView *m_symbol;
    QCheckBox *m_switch;
    QWidget *m_label;
    QStackedWidget *m_level;
    QSlider *m_slider;
    QLabel *m_percent;
    QVariantAnimation *m_fade;
    bool m_reduceMotion = false;
};

} // namespace plenk
