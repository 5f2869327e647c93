// FocusRecoverySnapshot::decode over any bytes: the snapshot file may be damaged or written by
// another version. A snapshot it accepts must encode and decode to itself.
#include "focus/FocusRecoverySnapshot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto snapshot = plenk::FocusRecoverySnapshot::decode(bytes);
    if (!snapshot)
        return 0;
    const auto encoded = snapshot->encode();
    if (!encoded)
        return 0;
    const auto again = plenk::FocusRecoverySnapshot::decode(*encoded);
    if (!again || again->encode() != encoded)
        std::abort();
    return 0;
}
