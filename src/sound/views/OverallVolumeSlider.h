#pragma once

#include <QSlider>

namespace plenk {

class SoundService;

// A horizontal slider bound to the service's overall volume. Every move the user makes is
// written at once (the service normalises, persists and re-applies the ambience); a finished
// change plays one buttonPress so the user hears the new level: the end of a drag, or a step
// made without dragging (keys, wheel, a click on the groove). Following the service never
// writes back.
class OverallVolumeSlider final : public QSlider {
    Q_OBJECT
public:
    static constexpr int steps = 1000;

    explicit OverallVolumeSlider(SoundService &sound, QWidget *parent = nullptr);

private:
    void showVolume(double volume);
    void userMoved(int value);

    SoundService &m_sound;
};

} // namespace plenk
