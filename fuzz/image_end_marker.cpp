// The end checks for JPEG and PNG walk lengths taken from the data: any bytes must give an
// answer without reading out of bounds, and no data can be both a JPEG and a PNG.

#include "utilities/UtilityImageEndMarker.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (plenk::jpegReachesEndMarker(bytes) && plenk::pngReachesEndChunk(bytes))
        std::abort();
    return 0;
}
