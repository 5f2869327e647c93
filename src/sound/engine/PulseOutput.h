#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace plenk {

class AudioMixer;

// The engine's connection to the sound server (PulseAudio, or PipeWire through its PulseAudio
// service), with one playback stream per mixer. A stream exists only while its mixer has
// something to say: it is opened by wake() and closed once everything it played has left the
// server's buffer, so an idle process holds no stream and wakes for nothing. The streams are
// filled on libpulse's own thread, as the server asks, a buffer at a time.
class PulseOutput final {
    Q_DISABLE_COPY_MOVE(PulseOutput)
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

    // `onEvent` runs on libpulse's thread; the receiver passes it on to its own thread.
    PulseOutput(std::array<StreamSpec, streamCount> streams, std::function<void(Event)> onEvent);
    ~PulseOutput();

    // Starts connecting to the server in the background; false when that could not even begin.
    // Called again after a loss, it tries anew.
    bool connect();
    [[nodiscard]] bool isConnected() const;
    // Opens stream `index` if the server is there and it is not open yet.
    void wake(int index);
    [[nodiscard]] bool isStreamOpen(int index) const;
    // Drops what stream `index` has buffered at the server and fills it anew from the mixer, so
    // that a stop made now is heard now rather than a buffer later.
    void flush(int index);

private:
    struct Stream;
    static void contextState(pa_context *context, void *self);
    static void streamWrite(pa_stream *stream, size_t bytes, void *stream_);
    static void streamState(pa_stream *stream, void *stream_);
    void openStream(Stream &stream);
    void closeStream(Stream &stream);
    void dropContext();

    std::array<std::unique_ptr<Stream>, streamCount> m_streams;
    std::function<void(Event)> m_onEvent;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_connected = false; // guarded by the loop's lock
};

} // namespace plenk
