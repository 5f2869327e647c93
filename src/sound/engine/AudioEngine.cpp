#include "sound/engine/AudioEngine.h"

#include "sound/engine/AudioOutput.h"

#include "platform/BootTimeTimer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <malloc.h>

namespace plenk {

namespace {

// Cues play at the rate of the bundled cue sounds, so that none is converted in the process. The
// ambience plays at the rate most devices run at (PipeWire's default): the loops are converted
// once when decoded, and the server has nothing to resample for as long as they play.
constexpr int cueRate = 44100;
constexpr int ambienceRate = 48000;
// Waits between attempts to reach a sound server that went away; after the last, the next
// sound asked for tries again.
constexpr double retrySeconds[] = {0.5, 1, 2, 4, 8, 15, 30};

} // namespace

struct AudioEngine::LoopFile {
    ClipSource *source = nullptr;
    QString path;
    bool queued = false;
};

AudioEngine::AudioEngine(Output output, int offlineSampleRate, QObject *parent)
    : QObject(parent)
    , m_offline(output == Output::offline)
{
    m_decoder.setMaxThreadCount(1);
    // The ambience is rendered a quarter of its buffer at a time (see PulseOutput): its level
    // changes glide over such a block.
    m_ambience = std::make_unique<AudioMixer>(
        m_offline ? offlineSampleRate : ambienceRate, m_offline ? AudioMixer::rampSeconds : ambienceBufferSeconds / 4);
    m_cues = std::make_unique<AudioMixer>(m_offline ? offlineSampleRate : cueRate);
    if (m_offline)
        return;
    m_retry = std::make_unique<platform::BootTimeTimer>();
    QObject::connect(m_retry.get(), &platform::BootTimeTimer::timeout, this, [this] { retryConnection(); });
    // Loading the sound library and reaching the server wait for the event loop: a start-up
    // shows its window first. Sounds started meanwhile wait in their mixers.
    QMetaObject::invokeMethod(
        this, [this] { startOutput(); }, Qt::QueuedConnection);
}

void AudioEngine::startOutput()
{
    if (m_output)
        return;
    // A missing module is like a missing server; it is looked for once only.
    const AudioOutputModuleApi *module = loadAudioOutputModule();
    if (!module) {
        onLost();
        return;
    }
    m_output = module->create(
        {
            AudioOutput::StreamSpec {"Plenk ambience", m_ambience.get(), ambienceBufferSeconds, false},
            AudioOutput::StreamSpec {"Plenk sounds", m_cues.get(), cueBufferSeconds, true},
        },
        [this](AudioOutput::Event event) {
            // On the sound library's thread: carried over to this object's.
            QMetaObject::invokeMethod(
                this,
                [this, event] {
                    switch (event) {
                    case AudioOutput::Event::connected:
                        onConnected();
                        break;
                    case AudioOutput::Event::lost:
                        onLost();
                        break;
                    case AudioOutput::Event::voicesEnded:
                        reportEndedVoices();
                        break;
                    }
                },
                Qt::QueuedConnection);
        });
    // A mixer with a voice already started has its stream opened once the server answers.
    if (!m_output->connect())
        onLost();
}

AudioEngine::~AudioEngine()
{
    m_output.reset(); // no stream reads the mixers after this
    m_decoder.waitForDone();
}

bool AudioEngine::isIdle() const
{
    return !m_output || (!m_output->isStreamOpen(0) && !m_output->isStreamOpen(1));
}

void AudioEngine::onConnected()
{
    m_retry->stop();
    m_retries = 0;
    m_everConnected = true;
    if (m_available)
        return;
    m_available = true;
    Q_EMIT outputRestored();
}

void AudioEngine::onLost()
{
    const bool wasAvailable = m_available;
    m_available = false;
    if (wasAvailable)
        Q_EMIT outputLost();
    if (!m_retry->isActive() && m_retries < int(std::size(retrySeconds)))
        m_retry->startAfter(retrySeconds[m_retries++]);
}

void AudioEngine::retryConnection()
{
    if (!m_output) {
        startOutput();
        return;
    }
    if (m_available && m_output->isConnected())
        return;
    if (!m_output->connect())
        onLost();
}

void AudioEngine::reportEndedVoices()
{
    for (const int slot : m_cues->takeEndedVoices())
        Q_EMIT voiceEnded(slot);
    for (const int slot : m_ambience->takeEndedVoices())
        Q_EMIT voiceEnded(loopSlotBase + slot);
}

const ClipSource *AudioEngine::addClip(const AudioClip &clip)
{
    auto converted = resampleClip(clip, m_cues->sampleRate(), false);
    if (!converted || converted->frames() == 0)
        return nullptr;
    auto source = std::make_unique<ClipSource>();
    source->storage = std::make_unique<AudioClip>(std::move(*converted));
    source->clip.store(source->storage.get(), std::memory_order_release);
    m_sources.push_back(std::move(source));
    return m_sources.back().get();
}

std::expected<const ClipSource *, AudioDecodeError> AudioEngine::addLoopFile(const QString &path)
{
    // Only a look at the header now: the decoder (and its libraries) load when a loop first
    // plays, and a file it then refuses ends its voice.
    if (!looksLikeMpeg4(path))
        return std::unexpected(AudioDecodeError::cannotOpen);
    m_sources.push_back(std::make_unique<ClipSource>());
    auto loop = std::make_unique<LoopFile>();
    loop->source = m_sources.back().get();
    loop->path = path;
    m_loops.push_back(std::move(loop));
    return m_sources.back().get();
}

void AudioEngine::decode(LoopFile &loop)
{
    if (loop.queued)
        return;
    loop.queued = true;
    ClipSource *source = loop.source;
    const int rate = m_ambience->sampleRate();
    // The source outlives the job: the destructor waits for the pool before freeing sources.
    (void)QtConcurrent::run(&m_decoder, [this, source, path = loop.path, rate] {
        auto decoded = decodeAudioFile(path);
        if (decoded)
            decoded = resampleClip(*decoded, rate, true);
        if (!decoded || decoded->frames() == 0) {
            source->failed.store(true, std::memory_order_release);
            // A voice waiting for it ends, and says so, even while no stream pulls the mix.
            QMetaObject::invokeMethod(
                this, [this] { reportEndedVoices(); }, Qt::QueuedConnection);
            return;
        }
        source->storage = std::make_unique<AudioClip>(std::move(*decoded));
        source->clip.store(source->storage.get(), std::memory_order_release);
        // Decoding passes through several loop-sized buffers; give their pages back rather than
        // keep them in the allocator's free lists for the life of the process.
        malloc_trim(0);
    });
}

std::unique_ptr<AudioVoice> AudioEngine::makeVoice(const ClipSource *source, bool looping)
{
    AudioMixer &mixer = looping ? *m_ambience : *m_cues;
    const int slot = mixer.allocateVoice(source, looping);
    if (slot < 0)
        return nullptr;
    return std::make_unique<AudioVoice>(*this, mixer, slot, source);
}

void AudioEngine::waitForDecoding()
{
    for (auto &loop : m_loops)
        decode(*loop);
    m_decoder.waitForDone();
}

void AudioEngine::renderOffline(float *out, qsizetype frames)
{
    Q_ASSERT(m_offline);
    m_ambience->render(out, frames);
    m_scratch.resize(size_t(2 * frames));
    m_cues->render(m_scratch.data(), frames);
    // The server adds the two streams of a device engine the same way.
    for (qsizetype i = 0; i < 2 * frames; ++i)
        out[i] = softLimit(out[i] + m_scratch[size_t(i)]);
}

void AudioEngine::wake(bool loops)
{
    if (m_offline)
        return;
    if (!m_available) {
        // A sound asked for while the server is away: look for it now.
        if (!m_retry->isActive())
            retryConnection();
        return;
    }
    if (m_output) // else the output is still to come, and opens what its mixers hold
        m_output->wake(loops ? 0 : 1);
}

AudioVoice::AudioVoice(AudioEngine &engine, AudioMixer &mixer, int slot, const ClipSource *source)
    : m_engine(engine)
    , m_mixer(mixer)
    , m_slot(slot)
    , m_source(source)
{
}

AudioVoice::~AudioVoice()
{
    m_mixer.releaseVoice(m_slot);
}

bool AudioVoice::play()
{
    const bool loops = &m_mixer == m_engine.m_ambience.get();
    if (!m_engine.isOutputAvailable() || m_source->failed.load(std::memory_order_acquire)) {
        // Wake anyway: a server that went away is looked for, so a later start may succeed.
        m_engine.wake(loops);
        return false;
    }
    if (loops) {
        const auto found
            = std::ranges::find_if(m_engine.m_loops, [this](const auto &loop) { return loop->source == m_source; });
        if (found != m_engine.m_loops.end())
            m_engine.decode(**found);
    }
    m_mixer.start(m_slot);
    m_engine.wake(loops);
    return true;
}

int AudioVoice::slot() const
{
    return &m_mixer == m_engine.m_ambience.get() ? AudioEngine::loopSlotBase + m_slot : m_slot;
}

void AudioVoice::stop()
{
    const bool audibleLoop
        = &m_mixer == m_engine.m_ambience.get() && m_mixer.isPlaying(m_slot) && m_mixer.gain(m_slot) > 0;
    m_mixer.stop(m_slot);
    // Layers fade to silence before they stop; one stopped while audible stops at once (mute,
    // volume 0), so the second of it already buffered at the server is dropped.
    if (audibleLoop && m_engine.m_output)
        m_engine.m_output->flush(0);
}

bool AudioVoice::isPlaying() const
{
    return m_mixer.isPlaying(m_slot);
}

float AudioVoice::volume() const
{
    return m_mixer.gain(m_slot);
}

void AudioVoice::setVolume(float volume)
{
    m_mixer.setGain(m_slot, volume);
}

double AudioVoice::position() const
{
    return double(m_mixer.position(m_slot)) / m_mixer.sampleRate();
}

void AudioVoice::setPosition(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    m_mixer.setPosition(m_slot, qint64(std::llround(seconds * m_mixer.sampleRate())));
}

} // namespace plenk
