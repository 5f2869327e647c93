#pragma once

#include "ui/InteractionVolumeModel.h"

namespace plenk {

class SoundService;

// Lets the kit's interaction-volume control drive the sound service: the volume goes through
// the service's normalising setter and the preview is the service's buttonPress cue.
class SoundInteractionVolume final : public InteractionVolumeModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoundInteractionVolume)
public:
    explicit SoundInteractionVolume(SoundService &sound, QObject *parent = nullptr);

    [[nodiscard]] double interactionVolume() const override;
    void setInteractionVolume(double volume) override;
    void playInteractionPreview() override;

private:
    SoundService &m_sound;
};

} // namespace plenk
