#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace plenk {

// The orientation tag (0x0112) of a JPEG's first "Exif" APP1 segment or of a TIFF's first image
// directory, as the integer it stores. Nothing when the tag is absent, holds no integer, or the
// structure around it cannot be read within the data. Qt's readers take a value outside 1–8 for
// "upright", so the image utility reads the tag itself to refuse such a file.
[[nodiscard]] std::optional<std::int64_t> storedImageOrientation(QByteArrayView data);

} // namespace plenk
