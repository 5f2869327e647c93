// The capture file reader and the conversion into a Pocket item over any bytes. A packet it
// accepts must write back to bytes that read as the same packet, and the item it becomes must be
// one Pocket's own index validation accepts.
#include "collections/CaptureItem.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto packet = plenk::CapturePacket::decode(bytes);
    if (!packet)
        return 0;
    const auto again = plenk::CapturePacket::decode(packet->encode());
    if (!again || *again != *packet)
        std::abort();
    if (const auto made = plenk::makeCapturePocketItem(*packet)) {
        if (!plenk::pocketItemsAreValid({made->item}))
            std::abort();
        if ((packet->kind == plenk::CaptureKind::image) != made->preview.has_value())
            std::abort();
    }
    return 0;
}
