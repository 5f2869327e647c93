#pragma once

#include "sound/engine/AudioClip.h"
#include "sound/engine/AudioDecoder.h"
#include "sound/engine/AudioMixer.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <expected>
#include <memory>
#include <vector>

namespace plenk {

class AudioOutputHost;
class AudioVoice;

// Every voice and layer of the application mixed into one output stream. The stream (a
// QAudioSink) lives on its own thread, so a busy window never makes the sound stutter; it pulls
// from the mixer, which reads only atomics the main thread writes. When nothing has sounded for
// a moment the stream is suspended (corked) until the next start, so an idle process stops
// waking for audio.
//
// Offline engines have no stream: tests and benchmarks pull the mix with renderOffline.
class AudioEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioEngine)
public:
    enum class Output { device, offline };

    // With Output::device the default audio output is used; when there is none, every start
    // fails. `offlineSampleRate` is the mixing rate of an offline engine.
    explicit AudioEngine(Output output = Output::device, int offlineSampleRate = 48000, QObject *parent = nullptr);
    ~AudioEngine() override;

    [[nodiscard]] int sampleRate() const { return m_mixer->sampleRate(); }
    // False when there is no output device or the stream failed: starts are refused.
    [[nodiscard]] bool isOutputAvailable() const { return m_available.load(std::memory_order_acquire); }
    // True while the output stream is suspended for want of sound (device engines only).
    [[nodiscard]] bool isSuspended() const { return m_suspended.load(std::memory_order_acquire); }

    // A ready source from decoded sound, converted to the mixing rate; nullptr when that fails.
    [[nodiscard]] const ClipSource *addClip(const AudioClip &clip);
    // A source for a looping file: opened and checked now, decoded and converted on the engine's
    // worker thread. A voice started before the decoding ends waits silently at its start.
    [[nodiscard]] std::expected<const ClipSource *, AudioDecodeError> addLoopFile(const QString &path);
    // A voice reading `source`; nullptr when every voice is taken. Voices must not outlive the
    // engine.
    [[nodiscard]] std::unique_ptr<AudioVoice> makeVoice(const ClipSource *source, bool looping);

    // Blocks until every loop handed to addLoopFile is decoded (or failed).
    void waitForDecoding();
    // Offline engines: mixes the next `frames` frames into `out` (interleaved stereo).
    void renderOffline(float *out, qsizetype frames);

private:
    friend class AudioVoice;
    friend class AudioOutputHost;
    void wake();

    std::unique_ptr<AudioMixer> m_mixer;
    std::vector<std::unique_ptr<ClipSource>> m_sources;
    QThreadPool m_decoder;
    QThread m_outputThread;
    AudioOutputHost *m_host = nullptr; // lives on m_outputThread
    std::atomic<bool> m_available {false};
    std::atomic<bool> m_suspended {false};
    bool m_offline = false;
};

// One voice of the engine: plays its source once or in an endless loop, at a settable volume
// and position. Main thread only.
class AudioVoice final {
public:
    AudioVoice(AudioEngine &engine, int slot, const ClipSource *source);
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

private:
    AudioEngine &m_engine;
    int m_slot;
    const ClipSource *m_source;
};

} // namespace plenk
