// readWav over any bytes: cue files are read from the installed resources, which a user can
// replace. A clip it returns holds whole frames of one or two channels at a sane rate.
#include "sound/engine/WavReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto clip = plenk::readWav(QByteArrayView(data, qsizetype(size)));
    if (!clip) {
        (void)plenk::message(clip.error());
        return 0;
    }
    if (clip->channels < 1 || clip->channels > 2 || clip->samples.empty()
        || clip->samples.size() % size_t(clip->channels) != 0 || clip->sampleRate < 8000 || clip->sampleRate > 192000)
        std::abort();
    return 0;
}
