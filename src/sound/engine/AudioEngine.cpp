#include "sound/engine/AudioEngine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <malloc.h>

namespace plenk {

namespace {

// The mixing rate follows the device, within reason.
int mixingRate(const QAudioDevice &device)
{
    const int preferred = device.isNull() ? 0 : device.preferredFormat().sampleRate();
    return preferred >= 22050 && preferred <= 96000 ? preferred : 48000;
}

// Silence kept flowing before the idle stream is suspended: long enough that the device's
// buffer holds nothing but silence when it pauses, so a resumed stream never replays a stale tail.
constexpr double idleSecondsBeforeSuspend = 0.5;
// The stream's buffer: short, so a cue follows its click closely.
constexpr double bufferSeconds = 0.06;

// The sink pulls the mix through this device, on the output thread.
class MixerDevice final : public QIODevice {
public:
    MixerDevice(AudioMixer &mixer, QAudioFormat format)
        : m_mixer(mixer)
        , m_format(format)
    {
        m_scratch.resize(2 * chunkFrames);
    }

    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override
    {
        return qint64(chunkFrames) * m_format.bytesPerFrame() + QIODevice::bytesAvailable();
    }
    [[nodiscard]] qint64 silentFrames() const { return m_silentFrames; }
    void resetSilence() { m_silentFrames = 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int bytesPerFrame = m_format.bytesPerFrame();
        const qint64 frames = maxSize / bytesPerFrame;
        qint64 done = 0;
        while (done < frames) {
            const qsizetype n = qsizetype(std::min<qint64>(frames - done, chunkFrames));
            const bool active = m_mixer.render(m_scratch.data(), n);
            m_silentFrames = active ? 0 : m_silentFrames + n;
            char *out = data + done * bytesPerFrame;
            if (m_format.sampleFormat() == QAudioFormat::Float) {
                std::memcpy(out, m_scratch.data(), size_t(n) * 2 * sizeof(float));
            } else {
                auto *samples = reinterpret_cast<qint16 *>(out);
                for (qsizetype i = 0; i < 2 * n; ++i)
                    samples[i] = qint16(std::lround(m_scratch[size_t(i)] * 32767.0f));
            }
            done += n;
        }
        return done * bytesPerFrame;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qsizetype chunkFrames = 2048;
    AudioMixer &m_mixer;
    QAudioFormat m_format;
    std::vector<float> m_scratch;
    qint64 m_silentFrames = 0;
};

} // namespace

// Owns the sink on the output thread: opens it, suspends it when idle, resumes it on demand,
// and reopens it after a failure.
class AudioOutputHost final : public QObject {
public:
    AudioOutputHost(AudioEngine &engine, QAudioDevice device)
        : m_engine(engine)
        , m_device(std::move(device))
    {
        m_format.setSampleRate(engine.sampleRate());
        m_format.setChannelCount(2);
        m_format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
        m_format.setSampleFormat(QAudioFormat::Float);
        if (!m_device.isFormatSupported(m_format))
            m_format.setSampleFormat(QAudioFormat::Int16);
        m_idleCheck.setInterval(int(idleSecondsBeforeSuspend * 1000));
        QObject::connect(&m_idleCheck, &QTimer::timeout, this, [this] { suspendIfIdle(); });
    }

    void open()
    {
        close();
        m_source = std::make_unique<MixerDevice>(*m_engine.m_mixer, m_format);
        m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_sink = std::make_unique<QAudioSink>(m_device, m_format);
        m_sink->setBufferSize(qsizetype(bufferSeconds * m_format.sampleRate()) * m_format.bytesPerFrame());
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError
                && m_sink->error() != QAudio::UnderrunError)
                failed();
        });
        m_sink->start(m_source.get());
        if (m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
            failed();
            return;
        }
        m_engine.m_suspended.store(false, std::memory_order_release);
        m_engine.m_available.store(true, std::memory_order_release);
        scheduleIdleCheck();
    }

    void close()
    {
        m_idleCheck.stop();
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();
        }
        m_sink.reset();
        m_source.reset();
    }

    void wake()
    {
        if (!m_sink) {
            open();
            return;
        }
        if (m_sink->state() == QAudio::SuspendedState) {
            m_source->resetSilence();
            m_sink->resume();
            m_engine.m_suspended.store(false, std::memory_order_release);
        }
        scheduleIdleCheck();
    }

private:
    void failed()
    {
        m_engine.m_available.store(false, std::memory_order_release);
        // Reopened at the next wake, in case the sound server comes back.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }

    void scheduleIdleCheck()
    {
        if (!m_idleCheck.isActive())
            m_idleCheck.start();
    }

    // An idle stream is corked, not closed: it keeps its place at the sound server, so the
    // next cue starts at the stream's usual latency instead of that of a new connection.
    void suspendIfIdle()
    {
        if (!m_sink || m_sink->state() == QAudio::SuspendedState || m_sink->state() == QAudio::StoppedState) {
            m_idleCheck.stop();
            return;
        }
        const qint64 idleFrames = qint64(idleSecondsBeforeSuspend * m_format.sampleRate());
        if (m_source->silentFrames() < idleFrames || m_engine.m_mixer->hasWork())
            return;
        m_sink->suspend();
        m_engine.m_suspended.store(true, std::memory_order_release);
        m_idleCheck.stop();
    }

    AudioEngine &m_engine;
    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<MixerDevice> m_source;
    std::unique_ptr<QAudioSink> m_sink;
    QTimer m_idleCheck {this};
};

AudioEngine::AudioEngine(Output output, int offlineSampleRate, QObject *parent)
    : QObject(parent)
    , m_offline(output == Output::offline)
{
    m_decoder.setMaxThreadCount(1);
    if (m_offline) {
        m_mixer = std::make_unique<AudioMixer>(offlineSampleRate);
        m_available.store(true);
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    m_mixer = std::make_unique<AudioMixer>(mixingRate(device));
    if (device.isNull())
        return;
    m_available.store(true);
    m_outputThread.setObjectName(QStringLiteral("plenk-audio"));
    m_host = new AudioOutputHost(*this, device);
    m_host->moveToThread(&m_outputThread);
    m_outputThread.start(QThread::TimeCriticalPriority);
    QMetaObject::invokeMethod(
        m_host, [host = m_host] { host->open(); }, Qt::QueuedConnection);
}

AudioEngine::~AudioEngine()
{
    if (m_host) {
        QMetaObject::invokeMethod(
            m_host, [host = m_host] { host->close(); }, Qt::BlockingQueuedConnection);
        m_outputThread.quit();
        m_outputThread.wait();
        delete m_host;
    }
    m_decoder.waitForDone();
}

const ClipSource *AudioEngine::addClip(const AudioClip &clip)
{
    auto converted = resampleClip(clip, sampleRate(), false);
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
    if (auto probed = probeAudioFile(path); !probed)
        return std::unexpected(probed.error());
    m_sources.push_back(std::make_unique<ClipSource>());
    ClipSource *source = m_sources.back().get();
    const int rate = sampleRate();
    // The source outlives the job: the destructor waits for the pool before freeing sources.
    (void)QtConcurrent::run(&m_decoder, [source, path, rate] {
        auto decoded = decodeAudioFile(path);
        if (decoded)
            decoded = resampleClip(*decoded, rate, true);
        if (!decoded || decoded->frames() == 0) {
            source->failed.store(true, std::memory_order_release);
            return;
        }
        source->storage = std::make_unique<AudioClip>(std::move(*decoded));
        source->clip.store(source->storage.get(), std::memory_order_release);
        // Decoding passes through several loop-sized buffers; give their pages back rather than
        // keep them in the allocator's free lists for the life of the process.
        malloc_trim(0);
    });
    return source;
}

std::unique_ptr<AudioVoice> AudioEngine::makeVoice(const ClipSource *source, bool looping)
{
    const int slot = m_mixer->allocateVoice(source, looping);
    if (slot < 0)
        return nullptr;
    return std::make_unique<AudioVoice>(*this, slot, source);
}

void AudioEngine::waitForDecoding()
{
    m_decoder.waitForDone();
}

void AudioEngine::renderOffline(float *out, qsizetype frames)
{
    Q_ASSERT(m_offline);
    m_mixer->render(out, frames);
}

void AudioEngine::wake()
{
    if (m_host)
        QMetaObject::invokeMethod(
            m_host, [host = m_host] { host->wake(); }, Qt::QueuedConnection);
}

AudioVoice::AudioVoice(AudioEngine &engine, int slot, const ClipSource *source)
    : m_engine(engine)
    , m_slot(slot)
    , m_source(source)
{
}

AudioVoice::~AudioVoice()
{
    m_engine.m_mixer->releaseVoice(m_slot);
}

bool AudioVoice::play()
{
    if (!m_engine.isOutputAvailable() || m_source->failed.load(std::memory_order_acquire)) {
        // Wake anyway: a stream that failed is reopened, so a later start may succeed.
        m_engine.wake();
        return false;
    }
    m_engine.m_mixer->start(m_slot);
    m_engine.wake();
    return true;
}

void AudioVoice::stop()
{
    m_engine.m_mixer->stop(m_slot);
}

bool AudioVoice::isPlaying() const
{
    return m_engine.m_mixer->isPlaying(m_slot);
}

float AudioVoice::volume() const
{
    return m_engine.m_mixer->gain(m_slot);
}

void AudioVoice::setVolume(float volume)
{
    m_engine.m_mixer->setGain(m_slot, volume);
}

double AudioVoice::position() const
{
    return double(m_engine.m_mixer->position(m_slot)) / m_engine.sampleRate();
}

void AudioVoice::setPosition(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    m_engine.m_mixer->setPosition(m_slot, qint64(std::llround(seconds * m_engine.sampleRate())));
}

} // namespace plenk
