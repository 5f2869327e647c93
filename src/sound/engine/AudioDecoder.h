#pragma once

#include "sound/engine/AudioClip.h"

#include <QString>

#include <expected>

namespace plenk {

enum class AudioDecodeError {
    cannotOpen, // missing, unreadable, or not a container we accept
    noAudioStream,
    unsupportedCodec,
    decodeFailed,
    tooLong,
    resampleFailed,
};

[[nodiscard]] QString message(AudioDecodeError error);

// The longest loop decodeAudioFile accepts; it bounds the memory a loop takes.
inline constexpr int maxDecodedSeconds = 120;

// A cheap look at the file's first bytes: true when it starts like an MPEG-4 file.
[[nodiscard]] bool looksLikeMpeg4(const QString &path);

// Opens the file with FFmpeg and checks that it holds an audio stream we can decode, without
// decoding it. Only local files in the MPEG-4 family (.m4a) are accepted.
[[nodiscard]] std::expected<void, AudioDecodeError> probeAudioFile(const QString &path);

// Decodes the whole first audio stream to 16-bit samples at the file's own rate, with one
// channel for a mono file and two otherwise. Encoder priming and padding are trimmed as the
// container says, so a gapless file decodes to exactly its frames.
[[nodiscard]] std::expected<AudioClip, AudioDecodeError> decodeAudioFile(const QString &path);

// Converts to `sampleRate`. With `looping`, the clip is treated as one period of an endless
// signal: the filter sees the clip's end before its start and its start after its end, so the
// converted loop still joins itself without a seam.
[[nodiscard]] std::expected<AudioClip, AudioDecodeError> resampleClip(
    const AudioClip &clip, int sampleRate, bool looping);

} // namespace plenk
