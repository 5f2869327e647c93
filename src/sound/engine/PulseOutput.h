#pragma once

#include "sound/engine/AudioOutput.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace plenk {

// The engine's connection to the sound server (PulseAudio, or PipeWire through its PulseAudio
// service), with one playback stream per mixer. A stream exists only while its mixer has
// something to say: it is opened by wake() and closed once everything it played has left the
// server's buffer, so an idle process holds no stream and wakes for nothing. The streams are
// filled on libpulse's own thread, as the server asks, a buffer at a time. Built into the output
// module only (see AudioOutput.h).
class PulseOutput final : public AudioOutput {
    Q_DISABLE_COPY_MOVE(PulseOutput)
public:
    PulseOutput(Streams streams, EventHandler onEvent);
    ~PulseOutput() override;

    bool connect() override;
    [[nodiscard]] bool isConnected() const override;
    void wake(int index) override;
    [[nodiscard]] bool isStreamOpen(int index) const override;
    void flush(int index) override;

private:
    struct Stream;
    static void contextState(pa_context *context, void *self);
    static void streamWrite(pa_stream *stream, size_t bytes, void *stream_);
    static void streamState(pa_stream *stream, void *stream_);
    void openStream(Stream &stream);
    void closeStream(Stream &stream);
    void dropContext();

    std::array<std::unique_ptr<Stream>, streamCount> m_streams;
    EventHandler m_onEvent;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_connected = false; // guarded by the loop's lock
};

} // namespace plenk
