#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

namespace plenk {

// Decoded sound in memory: interleaved signed 16-bit samples, one or two channels.
struct AudioClip {
    int sampleRate = 0;
    int channels = 0;
    std::vector<qint16> samples;

    [[nodiscard]] qsizetype frames() const { return channels > 0 ? qsizetype(samples.size()) / channels : 0; }
};

// Where a voice's sound comes from: ready at once for a cue, filled in later by the decoder for
// a loop. The engine keeps every source until it is destroyed, so the render thread never
// reads a freed one.
struct ClipSource {
    // Published (release) once `storage` holds the clip; null until then.
    std::atomic<const AudioClip *> clip {nullptr};
    // Set when decoding failed: a voice waiting for this source ends.
    std::atomic<bool> failed {false};
    std::unique_ptr<AudioClip> storage;
};

} // namespace plenk
