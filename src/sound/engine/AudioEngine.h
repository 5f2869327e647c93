#pragma once

#include "sound/engine/AudioClip.h"
#include "sound/engine/AudioDecoder.h"
#include "sound/engine/AudioMixer.h"

#include <QObject>
#include <QThreadPool>

#include <expected>
#include <memory>
#include <vector>

namespace plenk {

class AudioVoice;
class AudioOutput;

namespace platform {
class BootTimeTimer;
}

// Every voice and layer of the application, mixed into two streams at the sound server:
// "Plenk ambience", the looping layers, with a large buffer so that it costs what a music player
// costs, and "Plenk sounds", the cues, with a short one so that a cue follows its click. Each
// stream is open only while it has something to play; the mixers read only atomics the main
// thread writes, and are pulled on the sound library's own thread.
//
// Offline engines have no streams: tests and benchmarks pull the mix with renderOffline.
class AudioEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioEngine)
public:
    enum class Output { device, offline };
    // The ambience's buffer at the server: long, since no layer needs to start on the beat.
    static constexpr double ambienceBufferSeconds = 2.0;
    static constexpr double cueBufferSeconds = 0.04;
    // Slots of looping voices start here; those below are cue voices.
    static constexpr int loopSlotBase = AudioMixer::maxVoices;

    // With Output::device the engine reaches for the sound server at the next turn of the event
    // loop (so that a window shown meanwhile is not held up), and counts as available until that
    // fails; a sound started before then plays once the server is reached. `offlineSampleRate`
    // is the mixing rate of an offline engine.
    explicit AudioEngine(Output output = Output::device, int offlineSampleRate = 48000, QObject *parent = nullptr);
    ~AudioEngine() override;

    // False once the sound server could not be reached or went away, until it is back.
    [[nodiscard]] bool isOutputAvailable() const { return m_available; }
    // True while no stream is open at the server (device engines only).
    [[nodiscard]] bool isIdle() const;

    // A ready source for a cue voice, converted to the cues' rate; nullptr when that fails. (An
    // offline engine mixes everything at one rate: its sources play on either kind of voice.)
    [[nodiscard]] const ClipSource *addClip(const AudioClip &clip);
    // A source for a looping file: its header checked now, decoded and converted on the
    // engine's worker thread when a voice first plays it (a file refused then ends the voice). A voice started before
    // the decoding ends waits silently at its start.
    [[nodiscard]] std::expected<const ClipSource *, AudioDecodeError> addLoopFile(const QString &path);
    // A voice reading `source`; nullptr when every voice is taken. Voices must not outlive the
    // engine.
    [[nodiscard]] std::unique_ptr<AudioVoice> makeVoice(const ClipSource *source, bool looping);

    // Decodes every loop not decoded yet and blocks until each is done (or failed).
    void waitForDecoding();
    // Offline engines: mixes the next `frames` frames into `out` (interleaved stereo).
    void renderOffline(float *out, qsizetype frames);

Q_SIGNALS:
    // A voice that was playing ended on its own: its sound ran out or could not be decoded.
    void voiceEnded(int slot);
    // The sound server went away (or was never there): nothing sounds, starts are refused.
    void outputLost();
    // The sound server is back after a loss.
    void outputRestored();

private:
    friend class AudioVoice;
    struct LoopFile;
    void wake(bool loops);
    void decode(LoopFile &loop);
    void reportEndedVoices();
    void startOutput();
    void onConnected();
    void onLost();
    void retryConnection();

    std::unique_ptr<AudioMixer> m_ambience;
    std::unique_ptr<AudioMixer> m_cues;
    std::vector<float> m_scratch;
    std::vector<std::unique_ptr<ClipSource>> m_sources;
    std::vector<std::unique_ptr<LoopFile>> m_loops;
    QThreadPool m_decoder;
    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<platform::BootTimeTimer> m_retry;
    int m_retries = 0;
    bool m_available = true;
    bool m_everConnected = false;
    bool m_offline = false;
};

// One voice of the engine: plays its source once or in an endless loop, at a settable volume
// and position. Main thread only.
class AudioVoice final {
public:
    AudioVoice(AudioEngine &engine, AudioMixer &mixer, int slot, const ClipSource *source);
    ~AudioVoice();
    Q_DISABLE_COPY_MOVE(AudioVoice)

    // False, and nothing plays, when the engine has no output or the source failed to decode.
    bool play();
    void stop();
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] float volume() const;
    void setVolume(float volume);
    [[nodiscard]] double position() const;
    void setPosition(double seconds);
    // The engine-wide slot (see AudioEngine::voiceEnded).
    [[nodiscard]] int slot() const;

private:
    AudioEngine &m_engine;
    AudioMixer &m_mixer;
    int m_slot;
    const ClipSource *m_source;
};

} // namespace plenk
