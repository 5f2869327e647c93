#pragma once

#include "collections/CapturePacket.h"
#include "collections/PocketItem.h"

#include <QByteArray>

#include <expected>
#include <optional>

namespace plenk {

// A capture turned into the Pocket item it becomes, with the PNG preview of an image capture
// (used only for review; the payload itself is stored unchanged).
struct CapturePocketItem {
    PocketItem item;
    std::optional<QByteArray> preview;
};

// Validates again, then: a note keeps its text, a link is normalised (invalidLink when Pocket's
// stricter rule refuses it), an image must be an image Pocket can check end to end
// (invalidPayload otherwise, HEIC included: no decoder here) and a file gets a safe extension
// from its name ("bin" when none). The stored name is the lower-case id and that extension.
// A note's own PocketError cases come back as PocketFailure; everything else as CaptureError.
[[nodiscard]] std::expected<CapturePocketItem, PocketFailure> makeCapturePocketItem(const CapturePacket &packet);

// A PNG of the image upright, its longer side at most 640 pixels, or invalidPayload.
[[nodiscard]] std::expected<QByteArray, CaptureError> makeCapturePreview(const QByteArray &imageBytes);

namespace capture {
inline constexpr int previewSide = 640;
}

} // namespace plenk
