// Fuzzes the Minesweeper save decoder: whatever bytes it is handed, it must not crash, and any
// game it accepts must be valid and survive an encode and a second decode exactly, with the
// re-encoded bytes stable from then on.

#include "games/minesweeper/MinesweeperSave.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto game = plenk::decodeMinesweeperSave(bytes);
    if (!game)
        return 0;
    if (!game->isValid())
        std::abort();
    const QByteArray encoded = plenk::encodeMinesweeperSave(*game);
    const auto again = plenk::decodeMinesweeperSave(encoded);
    if (!again || *again != *game)
        std::abort();
    if (plenk::encodeMinesweeperSave(*again) != encoded)
        std::abort();
    return 0;
}
