// parseJson over any bytes: the Focus snapshot and other saved files go through it. A document
// it accepts must survive writing and reading back unchanged.
#include "platform/StrictJson.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QCborValue> value = plenk::platform::parseJson(bytes);
    if (!value)
        return 0;
    const std::optional<QCborValue> again = plenk::platform::parseJson(plenk::platform::toJson(*value));
    if (!again || plenk::platform::toJson(*again) != plenk::platform::toJson(*value))
        std::abort();
    return 0;
}
