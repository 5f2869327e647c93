#pragma once

#include "sound/engine/AudioClip.h"

#include <QByteArrayView>
#include <QString>

#include <expected>

namespace plenk {

enum class WavError {
    notWav, // no RIFF/WAVE header
    malformed, // a chunk runs past the end, or the format chunk is missing or short
    unsupportedFormat, // not integer PCM (8, 16, 24, 32 bits) or 32-bit float
    unsupportedLayout, // not one or two channels, or a sample rate outside 8...192 kHz
    noData, // no data chunk, or one without a whole frame
    tooLong, // longer than a cue may be
};

[[nodiscard]] QString message(WavError error);

// The longest sound readWav accepts: cues are short, and this bounds the memory one file takes.
inline constexpr int maxWavSeconds = 30;

// Reads a RIFF WAVE file held in memory. Every chunk size is checked against the bytes that are
// really there before anything is read; unknown chunks are skipped. The samples are converted
// to 16 bits at the file's own rate.
[[nodiscard]] std::expected<AudioClip, WavError> readWav(QByteArrayView bytes);

} // namespace plenk
