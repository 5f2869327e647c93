// The drafts file reader (parse, decode) and DraftEnvelope's rules over any bytes. Whatever
// decodes has finite dates, so it must encode; the encoding must read back as the same envelope
// with the same verdict, and encode again to the same bytes.
#include "collections/DraftEnvelope.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto envelope = plenk::decodeDraftEnvelope(bytes);
    if (!envelope)
        return 0;
    const bool valid = envelope->isValid();
    const auto encoded = plenk::encodeDraftEnvelope(*envelope);
    if (!encoded)
        std::abort();
    const auto again = plenk::decodeDraftEnvelope(*encoded);
    if (!again || *again != *envelope || again->isValid() != valid)
        std::abort();
    if (plenk::encodeDraftEnvelope(*again) != encoded)
        std::abort();
    if (envelope->fitsStorage() != (valid && encoded->size() <= plenk::drafts::maxFileBytes))
        std::abort();
    return 0;
}
