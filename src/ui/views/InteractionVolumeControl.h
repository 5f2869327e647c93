#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace plenk {

class InteractionVolumeModel;

// The interaction-sound volume: a heading with an "Off"/percentage readout, a slider that
// writes through the sound service's clamping setter, and a help line. Letting go of the slider
// plays one preview cue. `identifier` names the slider; the readout is identifier + ".value"
// and the whole control identifier + ".control".
class InteractionVolumeControl final : public QWidget {
    Q_OBJECT
public:
    InteractionVolumeControl(InteractionVolumeModel &sound, const QString &identifier, QWidget *parent = nullptr);

    static constexpr int sliderSteps = 1000;

    [[nodiscard]] QSlider *slider() const { return m_slider; }
    [[nodiscard]] QLabel *readout() const { return m_readout; }

private:
    void showVolume(double volume);

    InteractionVolumeModel &m_sound;
    QLabel *m_readout;
    QSlider *m_slider;
};

} // namespace plenk
