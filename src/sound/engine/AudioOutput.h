#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

namespace plenk {

class AudioMixer;

// The engine's way to the sound server: one playback stream per mixer, each open only while its
// mixer has something to say. The one implementation (PulseOutput) lives in a module of its own,
// libplenk_pulse_output.so, loaded after the first window is up: the sound library and the codec
// libraries it pulls in cost a start that has no sound to play yet.
class AudioOutput {
public:
    struct StreamSpec {
        QByteArray name; // shown in the system's mixer
        AudioMixer *mixer = nullptr; // the stream runs at its rate
        double bufferSeconds = 0.05;
        // Ask the server to keep the whole path this short (costs wake-ups; for cues only).
        bool lowLatency = false;
    };
    enum class Event { connected, lost, voicesEnded };

    static constexpr int streamCount = 2;
    using Streams = std::array<StreamSpec, streamCount>;
    // Runs on the sound library's thread; the receiver passes it on to its own thread.
    using EventHandler = std::function<void(Event)>;

    virtual ~AudioOutput() = default;
    Q_DISABLE_COPY_MOVE(AudioOutput)

    // Starts connecting to the server in the background; false when that could not even begin.
    // Called again after a loss, it tries anew.
    virtual bool connect() = 0;
    [[nodiscard]] virtual bool isConnected() const = 0;
    // Opens stream `index` if the server is there and it is not open yet; asked while still
    // connecting, it opens once connected.
    virtual void wake(int index) = 0;
    [[nodiscard]] virtual bool isStreamOpen(int index) const = 0;
    // Drops what stream `index` has buffered at the server and fills it anew from the mixer, so
    // that a stop made now is heard now rather than a buffer later.
    virtual void flush(int index) = 0;

protected:
    AudioOutput() = default;
};

// What the output module hands out.
struct AudioOutputModuleApi {
    static constexpr int currentVersion = 1;
    int version = 0;
    std::unique_ptr<AudioOutput> (*create)(AudioOutput::Streams streams, AudioOutput::EventHandler onEvent) = nullptr;
};

// The output module, loaded at the first call (later calls answer the same); nullptr when it is
// missing or does not fit this build. Main thread.
[[nodiscard]] const AudioOutputModuleApi *loadAudioOutputModule();

} // namespace plenk

extern "C" const plenk::AudioOutputModuleApi *plenk_pulse_output_module();
