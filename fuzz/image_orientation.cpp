// The orientation reader walks offsets and counts taken from the data: any bytes must give an
// answer without reading out of bounds, and only data opening as a JPEG or a TIFF can hold one.

#include "utilities/UtilityImageOrientation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!plenk::storedImageOrientation(bytes))
        return 0;
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    const bool tiff = size >= 8 && (std::memcmp(data, "II", 2) == 0 || std::memcmp(data, "MM", 2) == 0);
    if (!jpeg && !tiff)
        std::abort();
    return 0;
}
