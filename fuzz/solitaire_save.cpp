// libFuzzer target: the solitaire save decoder must refuse or accept any bytes without a crash,
// and whatever it accepts must encode to a record that reads back the same.
#include "games/solitaire/SolitaireSave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto decoded = plenk::decodeSolitaireSave(bytes);
    if (decoded) {
        const auto again = plenk::decodeSolitaireSave(plenk::encodeSolitaireSave(*decoded));
        if (!again || !(*again == *decoded))
            std::abort();
    }
    return 0;
}
