#pragma once

#include "sound/engine/AudioDecoder.h"

namespace plenk {

// The decoder lives in a module of its own (libplenk_audio_decoder.so), loaded when the first
// loop is decoded: FFmpeg drags in well over a hundred libraries that a start-up, and a process
// that never plays ambience, should not pay for. The module hands out this table.
struct AudioDecoderModuleApi {
    static constexpr int currentVersion = 1;
    int version = 0;
    std::expected<void, AudioDecodeError> (*probe)(const QString &path) = nullptr;
    std::expected<AudioClip, AudioDecodeError> (*decode)(const QString &path) = nullptr;
    std::expected<AudioClip, AudioDecodeError> (*resample)(const AudioClip &clip, int sampleRate, bool looping)
        = nullptr;
};

} // namespace plenk

extern "C" const plenk::AudioDecoderModuleApi *plenk_audio_decoder_module();
