/*
 * Forwards interaction-volume reads, writes and previews to the sound service and holds no copy of
 * the value, so the service stays the one source.
 */
#include "sound/views/SoundInteractionVolume.h"

#include "sound/SoundService.h"

namespace plenk {

SoundInteractionVolume::SoundInteractionVolume(SoundService &sound, QObject *parent)
    : InteractionVolumeModel(parent)
    , m_sound(sound)
{
    // Signal to signal, so a change made elsewhere also reaches the control.
    connect(&m_sound, &SoundService::interactionVolumeChanged, this, &InteractionVolumeModel::interactionVolumeChanged);
}

double SoundInteractionVolume::interactionVolume() const
{
    return m_sound.interactionVolume();
}

void SoundInteractionVolume::setInteractionVolume(double volume)
{
    m_sound.setInteractionVolume(volume);
}

void SoundInteractionVolume::playInteractionPreview()
{
    m_sound.playInteractionSound(InteractionSound::buttonPress);
}

} // namespace plenk
