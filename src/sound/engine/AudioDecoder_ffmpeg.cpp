/*
 * Reads MPEG-4 audio with FFmpeg and fills the function table that the module's entry point
 * returns. A decode goes through openStream and openDecoder, then sends the stream's packets to
 * the codec, drains the frames they yield and passes them through appendConverted into 16-bit
 * samples. A rate conversion feeds a clip's own samples through the same appendConverted in
 * slices. Contexts belong to the call that made them and are freed by their unique_ptr on early
 * returns as well; calls share nothing here but FFmpeg's log level.
 */
#include "sound/engine/AudioDecoderModule.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace plenk::ffmpeg_decoder {

namespace {

// FFmpeg's free functions take the address of a pointer and null it, so these deleters pass the
// address of their own parameter.
struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct SwrFreer {
    void operator()(SwrContext *context) const { swr_free(&context); }
};
struct PacketFreer {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

// Members are destroyed in reverse order, so the codec goes before the container. The codec stays
// null until openDecoder fills it in, and `stream` indexes the container's streams.
struct OpenStream {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
};

// Opens the container and finds its audio stream and a decoder for it. Without `analyse` only
// the container's header is read: enough to know the file is one we can decode.
std::expected<OpenStream, AudioDecodeError> openStream(const QString &path, bool analyse, const AVCodec **decoder)
{
    // Failures are reported through AudioDecodeError; FFmpeg's own log would only be noise.
    static std::once_flag quiet;
    // The level is process-wide, so setting it once covers later calls from other threads too.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    // Local files of the MPEG-4 family only: no network protocol and no other demuxer, whatever
    // the file's name or contents claim.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    AVFormatContext *raw = nullptr;
    const QByteArray encoded = QFile::encodeName(path);
    // Without the explicit prefix, a relative path with a colon in it could be taken for a
    // protocol name.
    const QByteArray url = QByteArrayLiteral("file:") + encoded;
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed here whether the
    // open succeeded or not. After a failed open there is no context left to close.
    av_dict_free(&options);
    if (opened < 0)
        return std::unexpected(AudioDecodeError::cannotOpen);
    OpenStream result;
    result.format.reset(raw);
    if (analyse && avformat_find_stream_info(raw, nullptr) < 0)
        return std::unexpected(AudioDecodeError::cannotOpen);
    // Returns the stream's index, or a negative error. The missing decoder is itself one of the
    // negative values, so it has to be tested before the general check or it would be reported as
    // noAudioStream.
    result.stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, decoder, 0);
    if (result.stream == AVERROR_DECODER_NOT_FOUND)
        return std::unexpected(AudioDecodeError::unsupportedCodec);
    if (result.stream < 0)
        return std::unexpected(AudioDecodeError::noAudioStream);
    return result;
}

std::expected<OpenStream, AudioDecodeError> openDecoder(const QString &path)
{
    const AVCodec *decoder = nullptr;
    auto opened = openStream(path, true, &decoder);
    if (!opened)
        return std::unexpected(opened.error());
    OpenStream result = std::move(*opened);
    AVFormatContext *raw = result.format.get();
    result.codec.reset(avcodec_alloc_context3(decoder));
    if (!result.codec || avcodec_parameters_to_context(result.codec.get(), raw->streams[result.stream]->codecpar) < 0)
        return std::unexpected(AudioDecodeError::unsupportedCodec);
    // Tells the decoder the unit of the packets' timestamps; like the copied parameters, it has to
    // be in place before the codec is opened.
    result.codec->pkt_timebase = raw->streams[result.stream]->time_base;
    if (avcodec_open2(result.codec.get(), decoder, nullptr) < 0)
        return std::unexpected(AudioDecodeError::unsupportedCodec);
    // The rate limit also bounds memory: 120 seconds at 192000 Hz in stereo take 120 * 192000 * 2
    // * 2 = 92160000 bytes. At least one channel is needed because appendConverted divides by the
    // clip's channel count.
    if (result.codec->sample_rate < 8000 || result.codec->sample_rate > 192000
        || result.codec->ch_layout.nb_channels < 1)
        return std::unexpected(AudioDecodeError::unsupportedCodec);
    return result;
}

// Appends converted frames to `clip`; false when the clip would pass `maxFrames`.
bool appendConverted(SwrContext *swr, const uint8_t **input, int inputFrames, AudioClip &clip, qsizetype maxFrames)
{
    // An upper bound that counts what the converter still holds from earlier calls. The clip grows
    // by this much first and is cut back to the frames really written.
    const int room = swr_get_out_samples(swr, inputFrames);
    if (room < 0)
        return false;
    if (room == 0)
        return true;
    const size_t before = clip.samples.size();
    // Refuses before allocating. As `room` may be more than what gets written, 1024 frames of
    // slack are let through here; the exact limit is checked after the conversion.
    if (qsizetype(before) / clip.channels + room > maxFrames + 1024)
        return false;
    clip.samples.resize(before + size_t(room) * size_t(clip.channels));
    // Taken after the resize, which may have moved the samples. Interleaved output needs just this
    // one plane pointer.
    auto *out = reinterpret_cast<uint8_t *>(clip.samples.data() + before);
    const int converted = swr_convert(swr, &out, room, input, inputFrames);
    if (converted < 0)
        return false;
    clip.samples.resize(before + size_t(converted) * size_t(clip.channels));
    return clip.frames() <= maxFrames;
}

} // namespace

std::expected<void, AudioDecodeError> probeAudioFile(const QString &path)
{
    const AVCodec *decoder = nullptr;
    // The header names the codec, which is enough to look up a decoder; none is opened, and the
    // container is closed on return.
    auto stream = openStream(path, false, &decoder);
    if (!stream)
        return std::unexpected(stream.error());
    return {};
}

std::expected<AudioClip, AudioDecodeError> decodeAudioFile(const QString &path)
{
    auto opened = openDecoder(path);
    if (!opened)
        return std::unexpected(opened.error());
    AVCodecContext *codec = opened->codec.get();

    AudioClip clip;
    clip.sampleRate = codec->sample_rate;
    // Mono stays mono and anything wider is mixed to stereo: a file with 6 channels gives min(2,
    // 6) = 2.
    clip.channels = std::min(2, codec->ch_layout.nb_channels);
    const qsizetype maxFrames = qsizetype(maxDecodedSeconds) * clip.sampleRate;

    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, clip.channels);
    SwrContext *rawSwr = nullptr;
    // Input and output rates are equal, so this converter changes just the sample format and, for
    // more than two channels, the layout.
    if (swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_S16, clip.sampleRate, &codec->ch_layout,
            codec->sample_fmt, codec->sample_rate, 0, nullptr)
        < 0)
        return std::unexpected(AudioDecodeError::resampleFailed);
    SwrPtr swr(rawSwr);
    if (swr_init(swr.get()) < 0)
        return std::unexpected(AudioDecodeError::resampleFailed);

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return std::unexpected(AudioDecodeError::decodeFailed);

    const int inFormat = codec->sample_fmt;
    const int inRate = codec->sample_rate;
    const int inChannels = codec->ch_layout.nb_channels;
    // Takes out the frames the codec has ready. Both EAGAIN (it wants another packet) and EOF (it
    // has been flushed) are normal ends. Emptying the codec after a packet leaves it ready to
    // accept the next one.
    auto drain = [&]() -> std::expected<void, AudioDecodeError> {
        for (;;) {
            const int received = avcodec_receive_frame(codec, frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return {};
            if (received < 0)
                return std::unexpected(AudioDecodeError::decodeFailed);
            // Some codecs (MP3 among them) may change layout or rate from one frame to the next;
            // the converter reads as many planes as it was set up for, so such a file is refused.
            if (frame->format != inFormat || frame->sample_rate != inRate
                || frame->ch_layout.nb_channels != inChannels) {
                av_frame_unref(frame.get());
                return std::unexpected(AudioDecodeError::decodeFailed);
            }
            // extended_data has a pointer for each plane, also when a planar format has more
            // channels than the frame's fixed data array can hold.
            const bool ok = appendConverted(
                swr.get(), const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples, clip, maxFrames);
            av_frame_unref(frame.get());
            if (!ok)
                return std::unexpected(AudioDecodeError::tooLong);
        }
    };

    for (;;) {
        const int read = av_read_frame(opened->format.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return std::unexpected(AudioDecodeError::decodeFailed);
        // Packets of other streams, such as cover art, are dropped. Both branches unreference the
        // packet, since its payload would otherwise leak on the next read.
        if (packet->stream_index == opened->stream) {
            const int sent = avcodec_send_packet(codec, packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return std::unexpected(AudioDecodeError::decodeFailed);
            if (auto drained = drain(); !drained)
                return std::unexpected(drained.error());
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet starts the flush: the codec releases the frames it was holding back and then
    // reports EOF. The converter is flushed after that, because this last drain still feeds it.
    avcodec_send_packet(codec, nullptr);
    if (auto drained = drain(); !drained)
        return std::unexpected(drained.error());
    if (!appendConverted(swr.get(), nullptr, 0, clip, maxFrames))
        return std::unexpected(AudioDecodeError::tooLong);
    // A decode that succeeds therefore has at least one frame.
    if (clip.frames() == 0)
        return std::unexpected(AudioDecodeError::noAudioStream);
    return clip;
}

std::expected<AudioClip, AudioDecodeError> resampleClip(const AudioClip &clip, int sampleRate, bool looping)
{
    // An empty clip comes back unchanged with its old rate, and so does one with no channels, for
    // which frames() is 0. Callers have to check for frames themselves, as AudioEngine does.
    if (clip.sampleRate == sampleRate || clip.frames() == 0)
        return clip;
    if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate <= 0 || sampleRate <= 0)
        return std::unexpected(AudioDecodeError::resampleFailed);

    const qsizetype frames = clip.frames();
    const int channels = clip.channels;
    // The rate ratio in lowest terms: from 44100 to 48000 the divisor is 300, so 147 input frames
    // make exactly 160 output frames. outFrames is rounded to the nearest frame: 100 frames give
    // 108.84, hence 109.
    const qint64 divisor = std::gcd(clip.sampleRate, sampleRate);
    const qint64 inStep = clip.sampleRate / divisor;
    const qint64 outStep = sampleRate / divisor;
    const qsizetype outFrames = qsizetype((qint64(frames) * sampleRate + clip.sampleRate / 2) / clip.sampleRate);

    // For a loop, pad both sides with the loop's own other end. The padding is a whole number
    // of rate-ratio steps, so it maps to a whole number of output frames that can be cut off.
    qsizetype pad = 0;
    std::vector<qint16> input;
    if (looping) {
        // The smallest multiple of inStep that is at least 1024 frames. With inStep 147 that is 7
        // * 147 = 1029.
        pad = qsizetype(((1024 + inStep - 1) / inStep) * inStep);
        input.resize(size_t(frames + 2 * pad) * size_t(channels));
        for (qsizetype i = 0; i < frames + 2 * pad; ++i) {
            // The remainder of a negative number is negative in C++, hence the second step. With
            // 1000 frames and a pad of 1029, i = 0 gives -29, then 971. A loop shorter than the
            // pad simply wraps more than once.
            const qsizetype source = ((i - pad) % frames + frames) % frames;
            for (int c = 0; c < channels; ++c)
                input[size_t(i * channels + c)] = clip.samples[size_t(source * channels + c)];
        }
    }
    const std::vector<qint16> &source = looping ? input : clip.samples;
    const qsizetype sourceFrames = qsizetype(source.size()) / channels;

    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext *rawSwr = nullptr;
    if (swr_alloc_set_opts2(
            &rawSwr, &layout, AV_SAMPLE_FMT_S16, sampleRate, &layout, AV_SAMPLE_FMT_S16, clip.sampleRate, 0, nullptr)
        < 0)
        return std::unexpected(AudioDecodeError::resampleFailed);
    SwrPtr swr(rawSwr);
    if (swr_init(swr.get()) < 0)
        return std::unexpected(AudioDecodeError::resampleFailed);

    AudioClip converted;
    converted.sampleRate = sampleRate;
    converted.channels = channels;
    // The exact converted length plus headroom, because appendConverted measures the converter's
    // estimates against it.
    const qsizetype limit = qsizetype((qint64(sourceFrames) * sampleRate) / clip.sampleRate) + 4096;
    // In slices: the resampler sizes (and clears) its own buffers by the input it is given.
    constexpr qsizetype slice = 4096;
    converted.samples.reserve(size_t(limit) * size_t(channels));
    // `at` counts frames, so it is multiplied by the channels to index samples. The converter
    // keeps its filter history between calls, so slice borders leave no seam.
    for (qsizetype at = 0; at < sourceFrames; at += slice) {
        const auto *in = reinterpret_cast<const uint8_t *>(source.data() + at * channels);
        if (!appendConverted(swr.get(), &in, int(std::min(slice, sourceFrames - at)), converted, limit))
            return std::unexpected(AudioDecodeError::resampleFailed);
    }
    if (!appendConverted(swr.get(), nullptr, 0, converted, limit))
        return std::unexpected(AudioDecodeError::resampleFailed);

    // The front padding in output frames, without a remainder: 1029 / 147 * 160 = 1120. It is 0
    // for a clip that does not loop.
    const qsizetype skip = qsizetype(pad / inStep * outStep);
    if (converted.frames() < skip + outFrames) {
        // The resampler gave a frame or two fewer than the exact ratio: pad with its last one.
        const qsizetype missing = skip + outFrames - converted.frames();
        // As samples are pushed one at a time, the one `channels` places back belongs to the same
        // channel of the previous frame.
        for (qsizetype i = 0; i < missing; ++i)
            for (int c = 0; c < channels; ++c)
                converted.samples.push_back(
                    converted.samples.empty() ? 0 : converted.samples[converted.samples.size() - size_t(channels)]);
    }
    // The front padding goes first; the resize then cuts the rear padding and leaves exactly
    // outFrames.
    converted.samples.erase(converted.samples.begin(), converted.samples.begin() + skip * channels);
    converted.samples.resize(size_t(outFrames) * size_t(channels));
    // Gives back the reserved headroom and padding, since the engine keeps a clip until it is
    // destroyed.
    converted.samples.shrink_to_fit();
    return converted;
}

} // namespace plenk::ffmpeg_decoder

// C linkage and default visibility keep the name findable by the string the loader looks up. The
// table is static, so the loader's check and its later call get the same address.
extern "C" __attribute__((visibility("default"))) const plenk::AudioDecoderModuleApi *plenk_audio_decoder_module()
{
    static const plenk::AudioDecoderModuleApi api {
        .version = plenk::AudioDecoderModuleApi::currentVersion,
        .probe = &plenk::ffmpeg_decoder::probeAudioFile,
        .decode = &plenk::ffmpeg_decoder::decodeAudioFile,
        .resample = &plenk::ffmpeg_decoder::resampleClip,
    };
    return &api;
}
