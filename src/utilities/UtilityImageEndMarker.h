#pragma once

#include <QByteArrayView>

namespace plenk {

// Qt's JPEG and PNG readers hand back a partly grey image for a truncated file, so the image
// utility checks the structure itself: true when a JPEG reaches its end-of-image marker (segments
// skipped by length, entropy-coded data scanned) or a PNG reaches its IEND chunk (chunks skipped
// by length). Other data is neither and gives false for both.
[[nodiscard]] bool jpegReachesEndMarker(QByteArrayView data);
[[nodiscard]] bool pngReachesEndChunk(QByteArrayView data);

} // namespace plenk
