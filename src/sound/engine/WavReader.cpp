/*
 * Turns a RIFF WAVE image held in memory into 16-bit samples, or into a WavError that says why it
 * can't. readWav walks the chunks once, noting the format and where the sound data lies, then
 * judges the format as a whole, and only then allocates and converts sample by sample. That order
 * matters: sampleAt chooses its reading by tag and width without checking either, so it relies on
 * readWav having refused the other combinations. Numbers are assembled byte by byte, so neither
 * the buffer's alignment nor the machine's byte order matters.
 */
#include "sound/engine/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace plenk {

namespace {

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xFFFE;

std::uint32_t le32(const unsigned char *p)
{
    // Each byte is widened before its shift; an unsigned char would be promoted to int, where a
    // shift by 24 can reach the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const unsigned char *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

struct Format {
    std::uint16_t tag = 0;
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

// Integer samples wider than 16 bits keep just their top two bytes, without rounding: the 24-bit
// value 0x123456 is stored as 56 34 12, and reading from p + 1 gives 0x1234.
qint16 sampleAt(const unsigned char *p, const Format &format)
{
    if (format.tag == formatFloat) {
        std::uint32_t raw = le32(p);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        // A NaN would pass through clamp unchanged and has no usable rounded value, so NaN and the
        // infinities become silence.
        if (!std::isfinite(value))
            return 0;
        // Clamping first keeps the product within 16 bits: 1.0 gives 32767, -1.0 gives -32767, and
        // 1.5 gives 32767 as well.
        return qint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    }
    switch (format.bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        return qint16((int(p[0]) - 128) * 256);
    case 16:
        return qint16(le16(p));
    case 24:
        return qint16(le16(p + 1));
    default: // 32
        return qint16(le16(p + 2));
    }
}

} // namespace

QString message(WavError error)
{
    switch (error) {
    case WavError::notWav:
        return QStringLiteral("The file is not a WAVE file.");
    case WavError::malformed:
        return QStringLiteral("The WAVE file is damaged.");
    case WavError::unsupportedFormat:
        return QStringLiteral("The WAVE file's sample format is not supported.");
    case WavError::unsupportedLayout:
        return QStringLiteral("The WAVE file's channels or sample rate are not supported.");
    case WavError::noData:
        return QStringLiteral("The WAVE file holds no sound.");
    case WavError::tooLong:
        return QStringLiteral("The WAVE file is too long.");
    }
    return {};
}

std::expected<AudioClip, WavError> readWav(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // The length test comes first because the two compares and the size read below need these
    // twelve bytes.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return std::unexpected(WavError::notWav);
    // The RIFF size may be wrong in files written by streaming tools; the chunks are checked
    // against the real end instead, and never read past the smaller of the two.
    const qsizetype riffEnd = std::min<qsizetype>(size, qsizetype(8) + qsizetype(le32(data + 4)));

    std::optional<Format> format;
    const unsigned char *samples = nullptr;
    qsizetype sampleBytes = 0;
    qsizetype at = 12;
    // A chunk header takes eight bytes; a shorter remainder ends the walk without an error.
    while (at + 8 <= riffEnd) {
        const unsigned char *header = data + at;
        const qsizetype chunkSize = qsizetype(le32(header + 4));
        const qsizetype bodyAt = at + 8;
        // bodyAt is at most riffEnd here, so the difference is the room left for the body.
        if (chunkSize > riffEnd - bodyAt)
            return std::unexpected(WavError::malformed);
        const unsigned char *body = data + bodyAt;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (chunkSize < 16)
                return std::unexpected(WavError::malformed);
            Format f;
            f.tag = le16(body);
            f.channels = le16(body + 2);
            f.sampleRate = le32(body + 4);
            f.blockAlign = le16(body + 12);
            f.bits = le16(body + 14);
            if (f.tag == formatExtensible) {
                // cbSize (2), valid bits (2), channel mask (4), then the sub-format GUID whose
                // first two bytes are the real format tag.
                if (chunkSize < 40 || le16(body + 16) < 22)
                    return std::unexpected(WavError::malformed);
                f.tag = le16(body + 24);
            }
            format = f;
        } else if (std::memcmp(header, "data", 4) == 0) {
            samples = body;
            sampleBytes = chunkSize;
            // The walk ends at the first data chunk, so a file whose only format chunk comes after
            // its data is reported as malformed.
            break;
        }
        // A 5-byte chunk whose header is at 12 has its body at 20, so the next header is at 26.
        at = bodyAt + chunkSize + (chunkSize & 1); // chunks are padded to an even length
    }

    if (!format)
        return std::unexpected(WavError::malformed);
    const Format &f = *format;
    const bool integer = f.tag == formatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool floating = f.tag == formatFloat && f.bits == 32;
    if (!integer && !floating)
        return std::unexpected(WavError::unsupportedFormat);
    if (f.channels < 1 || f.channels > 2 || f.sampleRate < 8000 || f.sampleRate > 192000)
        return std::unexpected(WavError::unsupportedLayout);
    const int bytesPerSample = f.bits / 8;
    // Conversion steps by bytesPerSample alone, so frames must be packed: 16-bit stereo needs a
    // blockAlign of 4. Passing this test also means the divisor below isn't zero.
    if (f.blockAlign != bytesPerSample * f.channels)
        return std::unexpected(WavError::malformed);
    if (!samples)
        return std::unexpected(WavError::noData);
    const qsizetype frames = sampleBytes / f.blockAlign; // a trailing partial frame is ignored
    if (frames == 0)
        return std::unexpected(WavError::noData);
    // At 44100 Hz the limit is 1323000 frames, and exactly that many are accepted. The test
    // precedes the resize, so it bounds the allocation.
    if (frames > qsizetype(maxWavSeconds) * f.sampleRate)
        return std::unexpected(WavError::tooLong);

    AudioClip clip;
    clip.sampleRate = int(f.sampleRate);
    clip.channels = f.channels;
    clip.samples.resize(size_t(frames * f.channels));
    const unsigned char *p = samples;
    // The samples taken add up to whole frames within sampleBytes, so p stays inside the data
    // chunk while reading.
    for (qint16 &sample : clip.samples) {
        sample = sampleAt(p, f);
        p += bytesPerSample;
    }
    return clip;
}

} // namespace plenk
