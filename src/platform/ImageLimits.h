#pragma once

namespace plenk::platform {

// The process-wide cap on one decoded image, in megabytes, shared by every image reader in Plenk
// (Qt keeps one limit for the whole process). It must admit the largest bitmap any caller accepts:
// the image utility's 8192 x 8192 at 4 bytes a pixel (256 MB) and an inbox preview's 40 megapixels
// (160 MB), both above Qt's default of 128.
inline constexpr int imageAllocationLimitMegabytes = 256;

} // namespace plenk::platform
