/*
 * Plays what the mixers render through libpulse, with one stream per mixer, each opened on demand
 * and closed after a stretch of silence. connect() starts libpulse's thread and a context;
 * contextState() then learns whether the server is there and opens the streams that have sound
 * waiting. From then on the server asks for data through streamWrite(), which pulls frames from
 * the mixer and decides when the stream has been idle long enough. Stream and context state is
 * shared between the calling thread and libpulse's thread, so outside callbacks it is touched only
 * under the loop's lock.
 */
#include "sound/engine/PulseOutput.h"

#include "sound/engine/AudioMixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>

namespace plenk {

namespace {

// Silence kept flowing after the last sound, beyond the stream's buffer, before the stream is
// closed: a cue that follows closely reuses the open stream.
constexpr double idleSecondsBeforeClose = 0.3;
// One left and one right 32-bit float, 8 bytes; it must agree with the sample format and channel
// count given in openStream().
constexpr size_t bytesPerFrame = 2 * sizeof(float);

} // namespace

struct PulseOutput::Stream {
    PulseOutput *owner = nullptr;
    StreamSpec spec;
    pa_stream *stream = nullptr;
    // Written on libpulse's thread only (under the loop's lock).
    qint64 silentFrames = 0;
    // Compared with silentFrames: at 48000 Hz with a 0.5 second buffer it is (0.5 + 0.3) * 48000 =
    // 38400 frames.
    qint64 closeAfterFrames = 0;
    std::uint32_t endedSeen = 0;
    // True from the decision to close until the queued call runs; closeStream() clears it, which
    // turns a call still queued into a no-op.
    bool closePending = false;
    bool wanted = false; // woken while the server was not there yet
    // Atomic so that isStreamOpen() can read it without taking the loop's lock.
    std::atomic<bool> open {false};
};

// Nothing contacts the server until connect(). The handler is mostly called on libpulse's thread
// with the loop's lock held, where libpulse forbids taking that lock again, so it must not call
// wake(), flush() or isConnected() directly from there.
PulseOutput::PulseOutput(Streams streams, EventHandler onEvent)
    : m_onEvent(std::move(onEvent))
{
    for (int i = 0; i < streamCount; ++i) {
        auto stream = std::make_unique<Stream>();
        stream->owner = this;
        stream->spec = std::move(streams[size_t(i)]);
        stream->closeAfterFrames
            = qint64((stream->spec.bufferSeconds + idleSecondsBeforeClose) * stream->spec.mixer->sampleRate());
        m_streams[size_t(i)] = std::move(stream);
    }
}

PulseOutput::~PulseOutput()
{
    if (!m_loop)
        return;
    // Streams go before their context, and both under the lock so no callback runs meanwhile. The
    // lock must be released before the stop, which waits for the loop's thread to finish and would
    // otherwise deadlock.
    pa_threaded_mainloop_lock(m_loop);
    for (auto &stream : m_streams)
        closeStream(*stream);
    dropContext();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

bool PulseOutput::connect()
{
    if (!m_loop) {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return false;
        pa_threaded_mainloop_set_name(m_loop, "plenk-audio");
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            return false;
        }
    }
    pa_threaded_mainloop_lock(m_loop);
    // A context left from an earlier call is reused. The connected event is repeated for the
    // caller, after unlocking, because contextState() will not report a state it has already
    // reported.
    if (m_context) {
        const bool connected = m_connected;
        pa_threaded_mainloop_unlock(m_loop);
        if (connected)
            m_onEvent(Event::connected);
        return true; // connected, or still connecting: its state callback reports
    }
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Plenk");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "plenk");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "plenk");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Plenk", props);
    pa_proplist_free(props);
    bool started = m_context != nullptr;
    if (started) {
        pa_context_set_state_callback(m_context, &PulseOutput::contextState, this);
        // Never spawn a server of our own: no server means no sound, said once in the window.
        started = pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        if (!started)
            dropContext();
    }
    pa_threaded_mainloop_unlock(m_loop);
    // True means only that the attempt is under way; success or failure arrives later as an event.
    return started;
}

bool PulseOutput::isConnected() const
{
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    const bool connected = m_connected;
    pa_threaded_mainloop_unlock(m_loop);
    return connected;
}

void PulseOutput::wake(int index)
{
    if (!m_loop)
        return;
    Stream &stream = *m_streams[size_t(index)];
    pa_threaded_mainloop_lock(m_loop);
    // A stream that is already open needs nothing here, since its next write request picks up the
    // new sound from the mixer.
    if (m_connected && !stream.stream)
        openStream(stream);
    else if (!m_connected)
        stream.wanted = true;
    // A close already decided is dropped when the new sound is seen (see closeIfIdle).
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseOutput::flush(int index)
{
    if (!m_loop)
        return;
    Stream &stream = *m_streams[size_t(index)];
    pa_threaded_mainloop_lock(m_loop);
    // The flush drops audio the server has buffered but not yet played. It is not waited for;
    // releasing the operation only gives up our handle to it.
    if (stream.stream && pa_stream_get_state(stream.stream) == PA_STREAM_READY) {
        if (pa_operation *operation = pa_stream_flush(stream.stream, nullptr, nullptr))
            pa_operation_unref(operation);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

bool PulseOutput::isStreamOpen(int index) const
{
    return m_streams[size_t(index)]->open.load(std::memory_order_acquire);
}

void PulseOutput::contextState(pa_context *context, void *self_)
{
    auto *self = static_cast<PulseOutput *>(self_);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        self->m_connected = true;
        // Sounds started while the server was away begin now, whether wake() noted them or the
        // mixer still holds work.
        for (auto &stream : self->m_streams) {
            if (stream->wanted || stream->spec.mixer->hasWork())
                self->openStream(*stream);
            stream->wanted = false;
        }
        self->m_onEvent(Event::connected);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        for (auto &stream : self->m_streams)
            self->closeStream(*stream);
        self->m_connected = false;
        // Clearing m_context is what lets a later connect() build a new one.
        self->dropContext();
        self->m_onEvent(Event::lost);
        break;
    default:
        break;
    }
}

void PulseOutput::openStream(Stream &stream)
{
    const int rate = stream.spec.mixer->sampleRate();
    const pa_sample_spec spec {PA_SAMPLE_FLOAT32LE, uint32_t(rate), 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, stream.spec.name.constData());
    stream.stream = pa_stream_new_with_proplist(m_context, stream.spec.name.constData(), &spec, &map, props);
    pa_proplist_free(props);
    if (!stream.stream)
        return;

    // With 0.5 seconds at 48000 Hz this is 24000 frames, or 192000 bytes, so the quarter used for
    // minreq is 48000 bytes, an eighth of a second.
    const auto bufferBytes = uint32_t(stream.spec.bufferSeconds * rate) * uint32_t(bytesPerFrame);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = bufferBytes;
    attr.prebuf = uint32_t(-1);
    // A large buffer is topped up a quarter at a time: a few wake-ups a second.
    attr.minreq = stream.spec.lowLatency ? uint32_t(-1) : bufferBytes / 4;
    attr.fragsize = uint32_t(-1);
    const auto flags = stream.spec.lowLatency ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS;
    pa_stream_set_write_callback(stream.stream, &PulseOutput::streamWrite, &stream);
    pa_stream_set_state_callback(stream.stream, &PulseOutput::streamState, &stream);
    stream.silentFrames = 0;
    stream.closePending = false;
    // Starts from the mixer's present count, so only voices that end from here on raise an event.
    stream.endedSeen = stream.spec.mixer->endedCount();
    if (pa_stream_connect_playback(stream.stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        closeStream(stream);
        return;
    }
    stream.open.store(true, std::memory_order_release);
}

void PulseOutput::closeStream(Stream &stream)
{
    stream.open.store(false, std::memory_order_release);
    stream.closePending = false;
    if (!stream.stream)
        return;
    // Detached first, because disconnecting changes the stream's state and would otherwise call
    // streamState() on a stream being closed.
    pa_stream_set_write_callback(stream.stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream.stream, nullptr, nullptr);
    if (pa_stream_get_state(stream.stream) == PA_STREAM_READY
        || pa_stream_get_state(stream.stream) == PA_STREAM_CREATING)
        pa_stream_disconnect(stream.stream);
    pa_stream_unref(stream.stream);
    stream.stream = nullptr;
}

void PulseOutput::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseOutput::streamState(pa_stream *s, void *stream_)
{
    auto &stream = *static_cast<Stream *>(stream_);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    // The context's own failure is reported by its callback; a stream that fails alone (its
    // device went away) is a loss of sound all the same.
    const bool contextFine = pa_context_get_state(stream.owner->m_context) == PA_CONTEXT_READY;
    // The context and m_connected are left alone, so the next wake() can open a fresh stream.
    stream.owner->closeStream(stream);
    if (contextFine)
        stream.owner->m_onEvent(Event::lost);
}

void PulseOutput::streamWrite(pa_stream *s, size_t bytes, void *stream_)
{
    auto &stream = *static_cast<Stream *>(stream_);
    AudioMixer &mixer = *stream.spec.mixer;
    // The server may grant less room than asked for, so this repeats until less than one frame is
    // left.
    while (bytes >= bytesPerFrame) {
        void *data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(s, &data, &size) < 0 || !data)
            return;
        // The granted block may also be larger than the request. It is cut to the request and then
        // to whole frames: 1004 bytes become 1000, or 125 frames.
        size = std::min(size, bytes);
        size -= size % bytesPerFrame;
        if (size == 0) {
            pa_stream_cancel_write(s);
            return;
        }
        const auto frames = qsizetype(size / bytesPerFrame);
        const bool active = mixer.render(static_cast<float *>(data), frames);
        stream.silentFrames = active ? 0 : stream.silentFrames + frames;
        pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= size;
    }
    const std::uint32_t ended = mixer.endedCount();
    // Several voices ending within one request raise a single event.
    if (ended != stream.endedSeen) {
        stream.endedSeen = ended;
        stream.owner->m_onEvent(Event::voicesEnded);
    }
    // Closed once the server's buffer holds nothing but silence, in the next turn of the loop
    // rather than inside the stream's own callback.
    if (stream.silentFrames >= stream.closeAfterFrames && !mixer.hasWork() && !stream.closePending) {
        stream.closePending = true;
        pa_mainloop_api_once(
            pa_threaded_mainloop_get_api(stream.owner->m_loop),
            [](pa_mainloop_api *, void *idle_) {
                auto &idle = *static_cast<Stream *>(idle_);
                if (!idle.closePending)
                    return;
                // A sound arrived between the decision and this turn: keep the stream and let
                // streamWrite() decide again.
                if (idle.spec.mixer->hasWork()) {
                    idle.closePending = false;
                    return;
                }
                idle.owner->closeStream(idle);
            },
            &stream);
    }
}

} // namespace plenk

// C linkage and default visibility keep the symbol's plain name findable when the module is loaded
// at run time.
extern "C" __attribute__((visibility("default"))) const plenk::AudioOutputModuleApi *plenk_pulse_output_module()
{
    // Static, so the returned pointer stays valid for as long as the module is loaded.
    static const plenk::AudioOutputModuleApi api {
        .version = plenk::AudioOutputModuleApi::currentVersion,
        .create = [](plenk::AudioOutput::Streams streams,
                      plenk::AudioOutput::EventHandler onEvent) -> std::unique_ptr<plenk::AudioOutput> {
            return std::make_unique<plenk::PulseOutput>(std::move(streams), std::move(onEvent));
        },
    };
    return &api;
}
