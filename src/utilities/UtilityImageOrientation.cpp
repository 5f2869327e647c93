/*
 * Finds the orientation number stored in image data without decoding the image. JPEG data is
 * searched segment by segment for its Exif block, whose content is itself a TIFF structure; all
 * other data is tried as TIFF directly. Both routes end in the same reader, which fixes the byte
 * order from the header and then looks through the first directory. The number is returned as
 * stored, with no check that it is a meaningful orientation, and missing or malformed data gives
 * none.
 */
#include "utilities/UtilityImageOrientation.h"

namespace plenk {

namespace {

constexpr std::uint16_t orientationTag = 0x0112;

// Reads of a TIFF structure in its own byte order; every offset is checked against the data.
class TiffView {
public:
    explicit TiffView(QByteArrayView data)
        : m_data(data)
    {
    }

    // Must succeed before orientation() is called, as it sets the byte order that the later reads
    // depend on. The 42 is already read in that order.
    bool readHeader()
    {
        if (m_data.size() < 8)
            return false;
        if (m_data[0] == 'I' && m_data[1] == 'I')
            m_bigEndian = false;
        else if (m_data[0] == 'M' && m_data[1] == 'M')
            m_bigEndian = true;
        else
            return false;
        return u16(2) == 42;
    }

    std::optional<std::int64_t> orientation() const
    {
        const auto directory = u32(4);
        if (!directory || !fits(*directory, 2))
            return std::nullopt;
        const auto count = u16(qint64(*directory));
        if (!count)
            return std::nullopt;
        for (qint64 k = 0; k < *count; ++k) {
            // Entries are 12 bytes each and follow the 2-byte count: with the directory at 8, the
            // first is at 10 and the second at 22.
            const qint64 entry = qint64(*directory) + 2 + k * 12;
            if (!fits(entry, 12))
                return std::nullopt;
            // The check above covers the whole entry, so this read and those in integerValue()
            // have a value to dereference.
            if (*u16(entry) == orientationTag)
                return integerValue(entry);
        }
        return std::nullopt;
    }

private:
    bool fits(qint64 offset, qint64 length) const
    {
        // Compares against the remaining size instead of adding offset and length, so the sum
        // cannot overflow.
        return offset >= 0 && length >= 0 && offset <= m_data.size() && length <= m_data.size() - offset;
    }

    std::uint8_t byteAt(qint64 i) const { return std::uint8_t(m_data[qsizetype(i)]); }

    std::optional<std::uint16_t> u16(qint64 offset) const
    {
        if (!fits(offset, 2))
            return std::nullopt;
        const std::uint16_t a = byteAt(offset), b = byteAt(offset + 1);
        return std::uint16_t(m_bigEndian ? (a << 8) | b : (b << 8) | a);
    }

    std::optional<std::uint32_t> u32(qint64 offset) const
    {
        // The half holding the upper 16 bits comes first in big-endian data and second in
        // little-endian: 08 00 00 00 read as little-endian has high 0 and low 8, giving 8.
        const auto high = u16(m_bigEndian ? offset : offset + 2);
        const auto low = u16(m_bigEndian ? offset + 2 : offset);
        if (!high || !low)
            return std::nullopt;
        return (std::uint32_t(*high) << 16) | *low;
    }

    // The first component of an integer entry; its value sits inline, as any 1–4 byte value does.
    std::optional<std::int64_t> integerValue(qint64 entry) const
    {
        const auto count = u32(entry + 4);
        if (!count || *count == 0)
            return std::nullopt;
        // A short value sits at the start of the 4-byte field in either byte order, so a
        // big-endian SHORT 6 is 00 06 00 00 and is read from the first two bytes.
        const qint64 value = entry + 8;
        switch (*u16(entry + 2)) {
        case 1: // BYTE
            return byteAt(value);
        case 6: // SBYTE
            // The narrowing cast restores the sign, so 0xFF becomes -1 and not 255.
            return std::int8_t(byteAt(value));
        case 3: // SHORT
            return *u16(value);
        case 8: // SSHORT
            return std::int16_t(*u16(value));
        case 4: // LONG
            return *u32(value);
        case 9: // SLONG
            return std::int32_t(*u32(value));
        default:
            return std::nullopt;
        }
    }

    QByteArrayView m_data;
    bool m_bigEndian = false;
};

std::optional<std::int64_t> tiffOrientation(QByteArrayView tiff)
{
    TiffView view(tiff);
    if (!view.readHeader())
        return std::nullopt;
    return view.orientation();
}

// The segments before the scan, skipped by their lengths, up to the first "Exif" APP1.
std::optional<std::int64_t> jpegOrientation(QByteArrayView data)
{
    // The explicit size keeps the two zero bytes, where a length taken from the terminator would
    // stop after "Exif".
    static constexpr QByteArrayView exifHeader("Exif\0\0", 6);
    const qsizetype n = data.size();
    // Starts past the two-byte start marker, which storedImageOrientation() has already matched.
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (std::uint8_t(data[i]) != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = std::uint8_t(data[i + 1]);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const qsizetype length = (qsizetype(std::uint8_t(data[i + 2])) << 8) | std::uint8_t(data[i + 3]);
        // The length includes its own two bytes but not the marker, hence the count from i + 2 and
        // the payload of length - 2.
        if (length < 2 || length > n - (i + 2))
            return std::nullopt;
        const QByteArrayView payload = data.sliced(i + 4, length - 2);
        // Offsets inside the TIFF structure count from its own first byte, so the header is sliced
        // off. An APP1 segment without that header is skipped like any other.
        if (marker == 0xE1 && payload.startsWith(exifHeader))
            return tiffOrientation(payload.sliced(exifHeader.size()));
        i += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> storedImageOrientation(QByteArrayView data)
{
    if (data.size() >= 2 && std::uint8_t(data[0]) == 0xFF && std::uint8_t(data[1]) == 0xD8)
        return jpegOrientation(data);
    // Data that is not TIFF, PNG for example, fails the header check and gives none.
    return tiffOrientation(data);
}

} // namespace plenk
