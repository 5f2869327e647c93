/*
 * Decides whether JPEG or PNG data is structurally complete by walking its segments or chunks,
 * without decoding pixels or verifying checksums. Both walks jump by the stored lengths and give
 * up as soon as a length points past the data. Bytes after the end marker or end chunk are not
 * looked at.
 */
#include "utilities/UtilityImageEndMarker.h"

#include <cstdint>

namespace plenk {

namespace {

// QByteArrayView holds char, which may be signed; without the cast 0xFF could read as -1 and match
// no marker.
std::uint8_t byteAt(QByteArrayView data, qsizetype i)
{
    return std::uint8_t(data[i]);
}

} // namespace

bool jpegReachesEndMarker(QByteArrayView data)
{
    const qsizetype n = data.size();
    if (n < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i < n) {
        if (byteAt(data, i) != 0xFF)
            return false;
        while (i < n && byteAt(data, i) == 0xFF) // fill bytes
            ++i;
        if (i >= n)
            return false;
        const std::uint8_t marker = byteAt(data, i++);
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (i + 2 > n)
            return false;
        // The length is big-endian and counts its own two bytes, so 00 10 means 16 bytes from here
        // to the next marker, and anything below 2 is malformed.
        const qsizetype length = (qsizetype(byteAt(data, i)) << 8) | byteAt(data, i + 1);
        if (length < 2 || i + length > n)
            return false;
        i += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
        while (true) {
            while (i < n && byteAt(data, i) != 0xFF)
                ++i;
            if (i + 1 >= n)
                return false;
            const std::uint8_t next = byteAt(data, i + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                i += 2;
                continue;
            }
            // Steps one byte only, because the second 0xFF may itself begin the marker.
            if (next == 0xFF) {
                ++i;
                continue;
            }
            // Leaves i on the marker's 0xFF for the outer loop, which lets files with several
            // scans pass.
            break;
        }
    }
    return false;
}

bool pngReachesEndChunk(QByteArrayView data)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const qsizetype n = data.size();
    if (n < 8)
        return false;
    for (qsizetype k = 0; k < 8; ++k) {
        if (byteAt(data, k) != signature[k])
            return false;
    }
    qsizetype i = 8;
    // 12 bytes is the smallest chunk: length, type and checksum, 4 each, with no data.
    while (i + 12 <= n) {
        const std::uint32_t length = (std::uint32_t(byteAt(data, i)) << 24) | (std::uint32_t(byteAt(data, i + 1)) << 16)
            | (std::uint32_t(byteAt(data, i + 2)) << 8) | std::uint32_t(byteAt(data, i + 3));
        if (length > 0x7FFFFFFFu)
            return false;
        const bool end = data.sliced(i + 4, 4) == QByteArrayView("IEND");
        if (qint64(i) + 12 + qint64(length) > qint64(n))
            return false;
        if (end)
            return true;
        i += 12 + qsizetype(length);
    }
    return false;
}

} // namespace plenk
