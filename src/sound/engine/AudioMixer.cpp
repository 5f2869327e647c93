/*
 * Mixes a fixed table of 16-bit clip voices into interleaved stereo floats, with the controlling
 * side and the render side joined through per-voice atomics. A start or stop raises the voice's
 * serial and packs it with a playing bit into one transport word; render takes up words it has not
 * seen, then adds the old sound's fading tail and the voice itself to the buffer. Ends travel back
 * as the serial that ran out, which isPlaying and takeEndedVoices compare with the current one. A
 * voice has to be allocated before it is controlled, and its slot may be handed out again once
 * released.
 */
#include "sound/engine/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace plenk {

namespace {

// Maps 16-bit samples to the range from -1 to just under 1: -32768 becomes -1.0 and 16384 becomes
// 0.5.
constexpr float sampleScale = 1.0f / 32768.0f;

} // namespace

float softLimit(float sample)
{
    constexpr float knee = softLimitKnee;
    const float magnitude = std::fabs(sample);
    // Written as a negation so that NaN lands here too, as comparisons with it are false, and
    // leaves as silence.
    if (!(magnitude > knee))
        return std::isnan(sample) ? 0.0f : sample;
    // Level and slope both match the straight part at the knee, so there is no corner; an input of
    // 1.0 gives 0.8 + 0.2 * tanh(1), about 0.952.
    const float bent = knee + (1.0f - knee) * std::tanh((magnitude - knee) / (1.0f - knee));
    // tanh rounds to 1 in float for large inputs; stay just below full scale.
    const float limited = std::min(bent, 0.99997f);
    return sample < 0 ? -limited : limited;
}

// Both lengths are at least one frame because they serve as divisors later. At 48000 Hz the
// default ramp is 960 frames and the declick 192.
AudioMixer::AudioMixer(int sampleRate, double ramp)
    : m_sampleRate(sampleRate)
    , m_rampFrames(std::max(1, int(std::lround(ramp * sampleRate))))
    , m_declickFrames(std::max(1, int(std::lround(declickSeconds * sampleRate))))
{
}

int AudioMixer::allocateVoice(const ClipSource *source, bool looping)
{
    for (int v = 0; v < maxVoices; ++v) {
        MainSide &m = m_main[size_t(v)];
        if (m.allocated)
            continue;
        // The serial is not reset: it carries on from the slot's previous user, so an endedSerial
        // or reportedSerial left from then cannot match a new start.
        m.allocated = true;
        m.playing = false;
        m.startFrame = 0;
        m.gain = 0.0f;
        Shared &s = m_shared[size_t(v)];
        s.source.store(source, std::memory_order_relaxed);
        s.looping.store(looping, std::memory_order_relaxed);
        s.gain.store(0.0f, std::memory_order_relaxed);
        s.startFrame.store(0, std::memory_order_relaxed);
        // The stop publishes the fields above together with the slot.
        publish(v, false);
        if (m_highWater.load(std::memory_order_relaxed) <= v)
            m_highWater.store(v + 1, std::memory_order_release);
        return v;
    }
    return -1;
}

// The old sound may still fade after this, even under a new owner of the slot, because the tail
// keeps its own clip pointer and position.
void AudioMixer::releaseVoice(int voice)
{
    publish(voice, false);
    m_main[size_t(voice)].allocated = false;
}

void AudioMixer::publish(int voice, bool playing)
{
    MainSide &m = m_main[size_t(voice)];
    ++m.serial;
    m.playing = playing;
    // Serial 3 as a start gives 7, and the stop after it, serial 4, gives 8. As the serial rises
    // each time, a stop and start between two blocks still yields a word render has not seen. The
    // release makes the fields stored before it visible to the render thread's acquire load.
    m_shared[size_t(voice)].transport.store((m.serial << 1) | (playing ? 1u : 0u), std::memory_order_release);
}

void AudioMixer::start(int voice)
{
    m_shared[size_t(voice)].startFrame.store(m_main[size_t(voice)].startFrame, std::memory_order_relaxed);
    publish(voice, true);
}

// The start frame is left alone, so position then answers where the next start begins, not where
// the sound was cut.
void AudioMixer::stop(int voice)
{
    publish(voice, false);
}

void AudioMixer::setGain(int voice, float gain)
{
    // Infinity becomes silence here as well, rather than being clamped to full gain.
    if (!std::isfinite(gain))
        gain = 0.0f;
    gain = std::clamp(gain, 0.0f, 1.0f);
    m_main[size_t(voice)].gain = gain;
    m_shared[size_t(voice)].gain.store(gain, std::memory_order_relaxed);
}

void AudioMixer::setPosition(int voice, qint64 frame)
{
    // Only the lower bound is checked, as the clip may not be decoded yet; mixVoice deals with a
    // frame past the end.
    m_main[size_t(voice)].startFrame = std::max<qint64>(0, frame);
    if (isPlaying(voice))
        start(voice);
}

qint64 AudioMixer::position(int voice) const
{
    // While playing, the answer moves in block-sized steps, since mixVoice stores the place once
    // per block.
    if (isPlaying(voice))
        return m_shared[size_t(voice)].position.load(std::memory_order_relaxed);
    return m_main[size_t(voice)].startFrame;
}

bool AudioMixer::isPlaying(int voice) const
{
    const MainSide &m = m_main[size_t(voice)];
    // The playing flag stays set when a sound runs out, so the ended serial has to be compared
    // too. An end reported for an earlier start does not match and cannot silence a restart.
    return m.playing && m_shared[size_t(voice)].endedSerial.load(std::memory_order_acquire) != m.serial;
}

// Reads the render side's plain fields, which are not atomic, so it must not run alongside render.
bool AudioMixer::hasWork() const
{
    const int count = m_highWater.load(std::memory_order_acquire);
    for (int v = 0; v < count; ++v) {
        const RenderSide &r = m_render[size_t(v)];
        if (r.playing || r.tailLeft > 0 || m_shared[size_t(v)].transport.load(std::memory_order_acquire) != r.seen)
            return true;
    }
    return false;
}

void AudioMixer::endOnItsOwn(RenderSide &r, Shared &s)
{
    r.playing = false;
    // The shift drops the playing bit: word 7 reports serial 3. The count rises after the serial
    // is stored, so whoever sees the new count also finds the serial.
    s.endedSerial.store(r.seen >> 1, std::memory_order_release);
    m_endedCount.fetch_add(1, std::memory_order_release);
}

std::vector<int> AudioMixer::takeEndedVoices()
{
    std::vector<int> ended;
    const int count = m_highWater.load(std::memory_order_relaxed);
    for (int v = 0; v < count; ++v) {
        MainSide &m = m_main[size_t(v)];
        if (!m.allocated || !m.playing || m.reportedSerial == m.serial)
            continue;
        const ClipSource *source = m_shared[size_t(v)].source.load(std::memory_order_relaxed);
        const bool failed = source && source->failed.load(std::memory_order_acquire);
        // The failed flag is read directly, so a failed decode is reported even if render has not
        // reached the voice yet.
        if (failed || m_shared[size_t(v)].endedSerial.load(std::memory_order_acquire) == m.serial) {
            m.reportedSerial = m.serial;
            ended.push_back(v);
        }
    }
    return ended;
}

void AudioMixer::takeTransport(int voice, std::uint64_t transport)
{
    RenderSide &r = m_render[size_t(voice)];
    Shared &s = m_shared[size_t(voice)];
    // Whatever sounded fades out quickly rather than stopping mid-wave.
    if (r.playing && r.clip && (r.gain > 0.0f || r.target > 0.0f)) {
        // The tail needs its own copy of clip, place and gain because a new start overwrites the
        // originals below; both can then sound in the same block.
        r.tailClip = r.clip;
        r.tailLooping = r.looping;
        r.tailPos = r.pos;
        r.tailGain = r.gain;
        r.tailStep = r.gain / float(m_declickFrames);
        r.tailLeft = m_declickFrames;
    }
    r.seen = transport;
    r.playing = (transport & 1u) != 0;
    if (!r.playing)
        return;
    r.source = s.source.load(std::memory_order_relaxed);
    r.looping = s.looping.load(std::memory_order_relaxed);
    // Null makes mixVoice fetch the clip again, since the slot may have a new source or one still
    // being decoded.
    r.clip = nullptr;
    r.pos = s.startFrame.load(std::memory_order_relaxed);
    // A start takes its level at once: a cue's attack is its own, an ambient layer starts at 0.
    r.gain = r.target = s.gain.load(std::memory_order_relaxed);
    r.rampLeft = 0;
}

void AudioMixer::mixTail(RenderSide &r, float *out, qsizetype frames) const
{
    const AudioClip &clip = *r.tailClip;
    const qsizetype clipFrames = clip.frames();
    const int channels = clip.channels;
    const qsizetype n = std::min<qsizetype>(frames, r.tailLeft);
    for (qsizetype i = 0; i < n; ++i) {
        if (r.tailPos >= clipFrames) {
            if (!r.tailLooping || clipFrames == 0) {
                r.tailLeft = 0;
                return;
            }
            r.tailPos = 0;
        }
        // Repeated subtraction can round to slightly below zero, which would flip the wave's sign.
        r.tailGain = std::max(0.0f, r.tailGain - r.tailStep);
        const qint16 *frame = clip.samples.data() + r.tailPos * channels;
        const float left = float(frame[0]) * sampleScale * r.tailGain;
        const float right = channels > 1 ? float(frame[1]) * sampleScale * r.tailGain : left;
        out[2 * i] += left;
        out[2 * i + 1] += right;
        ++r.tailPos;
    }
    r.tailLeft -= int(n);
}

void AudioMixer::mixVoice(int voice, float *out, qsizetype frames)
{
    RenderSide &r = m_render[size_t(voice)];
    Shared &s = m_shared[size_t(voice)];

    if (r.tailLeft > 0)
        mixTail(r, out, frames);
    if (!r.playing)
        return;

    if (!r.clip) {
        r.clip = r.source ? r.source->clip.load(std::memory_order_acquire) : nullptr;
        if (!r.clip) {
            // Without a source, or with a failed one, no clip will come; ending the voice keeps it
            // from counting as active forever.
            if (!r.source || r.source->failed.load(std::memory_order_acquire)) {
                endOnItsOwn(r, s);
            }
            return; // still decoding: the voice waits at its start position
        }
    }

    const float target = s.gain.load(std::memory_order_relaxed);
    if (target != r.target) {
        r.target = target;
        r.rampLeft = m_rampFrames;
        // The glide begins at the gain reached so far, not at the old target, so a change in
        // mid-ramp does not jump.
        r.rampFrom = r.gain;
    }

    const AudioClip &clip = *r.clip;
    const qsizetype clipFrames = clip.frames();
    const int channels = clip.channels;
    // An empty clip has to leave here: the modulo below would divide by zero and the mixing loop
    // would never advance.
    if (clipFrames == 0 || channels < 1) {
        endOnItsOwn(r, s);
        return;
    }
    if (r.pos >= clipFrames) {
        if (r.looping) {
            // A 1000-frame loop started at frame 2500 begins at frame 500.
            r.pos %= clipFrames;
        } else {
            endOnItsOwn(r, s);
            return;
        }
    }

    qsizetype i = 0;
    while (i < frames) {
        // A run stops at the end of the block or of the clip, whichever is nearer. With 100 frames
        // left in a long loop, a 512-frame block mixes 100, wraps, then mixes 412.
        const qsizetype run = std::min(frames - i, clipFrames - r.pos);
        if (r.rampLeft == 0 && r.gain == 0.0f) {
            // Silent but running: keep the place without touching the samples.
            r.pos += run;
            i += run;
        } else {
            const qint16 *frame = clip.samples.data() + r.pos * channels;
            float *to = out + 2 * i;
            qsizetype k = 0;
            const float perFrame = 1.0f / float(m_rampFrames);
            for (; k < run && r.rampLeft > 0; ++k, frame += channels, to += 2) {
                // Computed from the ramp's start each time, so the steps stay even.
                --r.rampLeft;
                const float done = float(m_rampFrames - r.rampLeft) * perFrame;
                // Gliding from 0.2 to 0.6, a quarter of the way gives 0.3. The last step takes the
                // target itself, so a fade to silence ends at exactly 0 and the silent shortcut
                // above applies.
                r.gain = r.rampLeft == 0 ? r.target : r.rampFrom + (r.target - r.rampFrom) * done;
                const float left = float(frame[0]) * sampleScale * r.gain;
                to[0] += left;
                to[1] += channels > 1 ? float(frame[1]) * sampleScale * r.gain : left;
            }
            // The rest at a steady level, in loops the compiler can vectorise: the gain is a
            // local, so the stores into `out` cannot change it.
            const float gain = r.gain;
            if (channels == 1) {
                for (; k < run; ++k, ++frame, to += 2) {
                    const float sample = float(frame[0]) * sampleScale * gain;
                    to[0] += sample;
                    to[1] += sample;
                }
            } else {
                for (; k < run; ++k, frame += channels, to += 2) {
                    to[0] += float(frame[0]) * sampleScale * gain;
                    to[1] += float(frame[1]) * sampleScale * gain;
                }
            }
            r.pos += run;
            i += run;
        }
        if (r.pos >= clipFrames) {
            if (!r.looping) {
                endOnItsOwn(r, s);
                break;
            }
            r.pos = 0; // the seam: the first frame follows the last, sample for sample
        }
    }
    s.position.store(r.pos, std::memory_order_relaxed);
}

bool AudioMixer::render(float *out, qsizetype frames)
{
    std::fill(out, out + 2 * frames, 0.0f);
    const int count = m_highWater.load(std::memory_order_acquire);
    bool active = false;
    for (int v = 0; v < count; ++v) {
        // Read once per block, so starts and stops take effect at block boundaries.
        const std::uint64_t transport = m_shared[size_t(v)].transport.load(std::memory_order_acquire);
        if (transport != m_render[size_t(v)].seen)
            takeTransport(v, transport);
        RenderSide &r = m_render[size_t(v)];
        if (!r.playing && r.tailLeft == 0)
            continue;
        mixVoice(v, out, frames);
        // Judged after mixing: a voice that ended in this block no longer counts, while one
        // waiting for its clip does.
        active = active || r.playing || r.tailLeft > 0;
    }
    // Most samples lie below the limiter's knee and pass unchanged; only the rest (and NaN,
    // which fails the comparison) take the call.
    for (qsizetype i = 0; i < 2 * frames; ++i) {
        if (!(std::fabs(out[i]) <= softLimitKnee))
            out[i] = softLimit(out[i]);
    }
    return active;
}

} // namespace plenk
