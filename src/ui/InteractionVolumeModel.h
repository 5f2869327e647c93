#pragma once

#include <QObject>

namespace plenk {

// What the interaction-volume control needs of the sound service: the current interaction
// volume, its clamping and persisting setter, and the one preview cue played when the user
// lets go of the slider. The sound service implements it (derive from this class instead of
// QObject); tests and the gallery use small stand-ins.
class InteractionVolumeModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~InteractionVolumeModel() override = default;

    // 0...1.
    [[nodiscard]] virtual double interactionVolume() const = 0;
    // Clamps to 0...1, stores and emits interactionVolumeChanged when the value changed.
    virtual void setInteractionVolume(double volume) = 0;
    // Plays the buttonPress cue as a preview, under the service's usual rules (nothing while
    // muted, while a volume is 0 or while the welcome commits).
    virtual void playInteractionPreview() = 0;

Q_SIGNALS:
    void interactionVolumeChanged(double volume);
};

} // namespace plenk
