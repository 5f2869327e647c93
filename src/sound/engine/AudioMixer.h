#pragma once

#include "sound/engine/AudioClip.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace plenk {

// The real-time half of the audio engine: a fixed table of voices that the main thread controls
// through atomics and the render thread mixes into one stereo stream. Nothing here locks or
// allocates on the render thread. Every voice's state is "latest wins": a start and a stop made
// between two render blocks collapse into whichever came last.
class AudioMixer {
public:
    static constexpr int maxVoices = 128;
    // A volume change glides linearly over this long, so steps of a fade never click.
    static constexpr double rampSeconds = 0.02;
    // A voice stopped while sounding fades out over this long instead of cutting off.
    static constexpr double declickSeconds = 0.004;

    // `ramp` is how long a volume change glides; a mixer rendered far ahead in large blocks
    // glides over a block, so that a stepped fade stays smooth.
    explicit AudioMixer(int sampleRate, double ramp = rampSeconds);
    Q_DISABLE_COPY_MOVE(AudioMixer)

    [[nodiscard]] int sampleRate() const { return m_sampleRate; }
    [[nodiscard]] int rampFrames() const { return m_rampFrames; }

    // Main thread -----------------------------------------------------------------------
    // A free voice reading `source` (which must outlive the mixer), or -1 when all are taken.
    [[nodiscard]] int allocateVoice(const ClipSource *source, bool looping);
    // Stops the voice and gives its slot back.
    void releaseVoice(int voice);
    void start(int voice);
    void stop(int voice);
    // Gain applied to the voice; changes are ramped on the render thread.
    void setGain(int voice, float gain);
    [[nodiscard]] float gain(int voice) const { return m_main[size_t(voice)].gain; }
    // Where the next start begins; while playing, restarts the voice there.
    void setPosition(int voice, qint64 frame);
    [[nodiscard]] qint64 position(int voice) const;
    // True from a start until a stop, the end of a clip that does not loop, or a failed decode.
    [[nodiscard]] bool isPlaying(int voice) const;
    // The voices that ended on their own (their sound ran out, or their source failed to
    // decode) since the last call, each start reported once.
    [[nodiscard]] std::vector<int> takeEndedVoices();

    // Render thread ---------------------------------------------------------------------
    // Mixes every voice into `out` (interleaved stereo, `frames` frames, overwritten). Answers
    // whether anything sounded or waits to sound.
    bool render(float *out, qsizetype frames);
    // True when a voice plays, fades out, or has a start or stop not yet taken up.
    [[nodiscard]] bool hasWork() const;
    // Counts the voices that ended on their own; any thread.
    [[nodiscard]] std::uint32_t endedCount() const { return m_endedCount.load(std::memory_order_acquire); }

private:
    // Written by the main thread, read by the render thread (and the reverse for the last two).
    struct Shared {
        std::atomic<const ClipSource *> source {nullptr};
        std::atomic<bool> looping {false};
        std::atomic<float> gain {0.0f};
        std::atomic<qint64> startFrame {0};
        // serial << 1 | playing: the latest start or stop. Written last, with release.
        std::atomic<std::uint64_t> transport {0};
        // The transport serial whose sound came to its end on its own.
        std::atomic<std::uint64_t> endedSerial {0};
        std::atomic<qint64> position {0};
    };
    struct MainSide {
        bool allocated = false;
        bool playing = false;
        std::uint64_t serial = 0;
        std::uint64_t reportedSerial = 0;
        qint64 startFrame = 0;
        float gain = 0.0f;
    };
    struct RenderSide {
        std::uint64_t seen = 0;
        bool playing = false;
        bool looping = false;
        const ClipSource *source = nullptr;
        const AudioClip *clip = nullptr;
        qint64 pos = 0;
        float gain = 0.0f;
        float target = 0.0f;
        float rampFrom = 0.0f;
        int rampLeft = 0;
        // The fading tail of a sound that was stopped or restarted while audible.
        const AudioClip *tailClip = nullptr;
        bool tailLooping = false;
        qint64 tailPos = 0;
        float tailGain = 0.0f;
        float tailStep = 0.0f;
        int tailLeft = 0;
    };

    void publish(int voice, bool playing);
    void takeTransport(int voice, std::uint64_t transport);
    void endOnItsOwn(RenderSide &r, Shared &s);
    void mixVoice(int voice, float *out, qsizetype frames);
    void mixTail(RenderSide &r, float *out, qsizetype frames) const;

    int m_sampleRate;
    int m_rampFrames;
    int m_declickFrames;
    std::array<Shared, maxVoices> m_shared;
    std::array<MainSide, maxVoices> m_main {};
    std::array<RenderSide, maxVoices> m_render {};
    // One past the highest slot ever allocated: the render thread looks no further.
    std::atomic<int> m_highWater {0};
    std::atomic<std::uint32_t> m_endedCount {0};
};

inline constexpr float softLimitKnee = 0.8f;

// Keeps a mixed sample inside full scale: unchanged up to the knee (0.8), then bent smoothly
// towards 1, which it never reaches.
[[nodiscard]] float softLimit(float sample);

} // namespace plenk
