#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace plenk {

// One player of the sound backend: a cue voice or a looping ambient layer.
class LocalSoundPlayer {
public:
    virtual ~LocalSoundPlayer() = default;

    [[nodiscard]] virtual bool isPlaying() const = 0;
    [[nodiscard]] virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    // Playback position in seconds.
    [[nodiscard]] virtual double position() const = 0;
    virtual void setPosition(double seconds) = 0;
    // Starts playing; false when the player refused.
    virtual bool play() = 0;
    virtual void stop() = 0;
};

// Makes the backend's players, so that tests can hand it fakes.
class SoundPlayerFactory {
public:
    // What happens to the players after they started, told on the main thread.
    struct Events {
        // A player stopped on its own: its sound ran out or could not be decoded.
        std::function<void(LocalSoundPlayer &player)> ended;
        // The output went away (every player fell silent) or came back.
        std::function<void(bool available)> outputChanged;
    };

    virtual ~SoundPlayerFactory() = default;

    virtual void setEvents(Events events) { (void)events; }
    [[nodiscard]] virtual bool isOutputAvailable() const { return true; }

    // `count` players that each play the WAV file `bytes` once, sharing one decoded copy; none
    // at all when the bytes cannot be played.
    [[nodiscard]] virtual std::vector<std::unique_ptr<LocalSoundPlayer>> makeCuePlayers(
        const QByteArray &bytes, int count)
        = 0;
    // A player that repeats the file at `path` endlessly without a gap; nullptr when the file
    // cannot be opened.
    [[nodiscard]] virtual std::unique_ptr<LocalSoundPlayer> makeLoopPlayer(const QString &path) = 0;
};

} // namespace plenk
