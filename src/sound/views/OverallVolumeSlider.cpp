#include "sound/views/OverallVolumeSlider.h"

#include "sound/AmbientStatus.h"
#include "sound/SoundService.h"

#include "ui/views/Accessibility.h"
#include "ui/views/ThemeBinding.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace plenk {

OverallVolumeSlider::OverallVolumeSlider(SoundService &sound, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_sound(sound)
{
    setRange(0, steps);
    setSingleStep(steps / 100);
    setPageStep(steps / 10);
    setAccessibleName(QStringLiteral("Overall volume"));
    ui::bindNativePalette(this); // the filled groove takes the accent colour

    showVolume(m_sound.volume());
    connect(&m_sound, &SoundService::volumeChanged, this, &OverallVolumeSlider::showVolume);
    connect(this, &QSlider::valueChanged, this, &OverallVolumeSlider::userMoved);
    connect(this, &QSlider::sliderReleased, this, [this] {
        m_sound.playInteractionSound(InteractionSound::buttonPress);
        showVolume(m_sound.volume()); // catch up with any change made elsewhere during the drag
    });
}

void OverallVolumeSlider::showVolume(double volume)
{
    ui::setSpokenValue(this, QString::number(wholePercent(volume)) + QStringLiteral(" percent"));
    const int position = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * steps));
    if (position == value() || isSliderDown())
        return; // a drag in progress owns the knob; the service has the value already
    const QSignalBlocker blocker(this); // following the service is not a change
    setValue(position);
}

void OverallVolumeSlider::userMoved(int position)
{
    m_sound.setVolume(static_cast<double>(position) / steps);
    if (!isSliderDown())
        m_sound.playInteractionSound(InteractionSound::buttonPress);
}

} // namespace plenk
