// The Pocket index reader (parse, decode, item validation) and the link normaliser over any
// bytes. An index it accepts must write back to bytes that read as the same items; a link it
// accepts must normalise to itself.
#include "collections/PocketItem.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto items = plenk::decodePocketIndex(bytes)) {
        const auto again = plenk::decodePocketIndex(plenk::encodePocketIndex(*items));
        if (!again || *again != *items)
            std::abort();
    }
    const QString text = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 9000)));
    if (const auto link = plenk::normalizedLink(text)) {
        const auto twice = plenk::normalizedLink(*link);
        if (!twice || *twice != *link)
            std::abort();
    }
    return 0;
}
