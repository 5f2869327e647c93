// The saved personal shelf as read at start-up: any bytes under the settings key must decode
// to a list or to "unreadable", never crash, and whatever loads must survive a save and reload.

#include "shelf/PersonalShelfApp.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto decoded = plenk::decodePersonalShelf(bytes);
    if (!decoded)
        return 0;
    const QList<plenk::PersonalShelfApp> kept = plenk::filterPersonalShelf(*decoded);
    if (kept.size() > plenk::personalShelfCapacity)
        std::abort();
    const auto again = plenk::decodePersonalShelf(plenk::encodePersonalShelf(kept));
    if (!again || plenk::filterPersonalShelf(*again) != kept)
        std::abort();
    return 0;
}
