/*
 * Holds the text forms of formats, resize modes and errors, and the arithmetic that gives a copy
 * its size. The lookups from text go through the same functions that produce it, so the two
 * directions agree. The size calculation validates its input first, then picks a long edge, scales
 * both sides by one factor and checks the outcome against the limits.
 */
#include "utilities/UtilityImageOptions.h"

#include <algorithm>
#include <cmath>

namespace plenk {

QString rawValue(UtilityImageFormat format)
{
    switch (format) {
    case UtilityImageFormat::png:
        return QStringLiteral("png");
    case UtilityImageFormat::jpeg:
        return QStringLiteral("jpeg");
    case UtilityImageFormat::tiff:
        return QStringLiteral("tiff");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the
    // result is then a null string.
    return {};
}

QString rawValue(UtilityResizeMode mode)
{
    switch (mode) {
    case UtilityResizeMode::original:
        return QStringLiteral("original");
    case UtilityResizeMode::small:
        return QStringLiteral("small");
    case UtilityResizeMode::large:
        return QStringLiteral("large");
    case UtilityResizeMode::custom:
        return QStringLiteral("custom");
    }
    return {};
}

std::optional<UtilityImageFormat> utilityImageFormat(QStringView raw)
{
    // Formats are listed by hand, so a new enumerator must be added here too or its raw value will
    // not be recognised.
    for (auto format : {UtilityImageFormat::png, UtilityImageFormat::jpeg, UtilityImageFormat::tiff}) {
        if (raw == rawValue(format))
            return format;
    }
    return std::nullopt;
}

std::optional<UtilityResizeMode> utilityResizeMode(QStringView raw)
{
    for (auto mode :
        {UtilityResizeMode::original, UtilityResizeMode::small, UtilityResizeMode::large, UtilityResizeMode::custom}) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

QString suggestedExtension(UtilityImageFormat format)
{
    // JPEG is the one format whose extension differs from its raw value, "jpg" against "jpeg".
    return format == UtilityImageFormat::jpeg ? QStringLiteral("jpg") : rawValue(format);
}

QStringList acceptedExtensions(UtilityImageFormat format)
{
    // The suggested extension of each format must appear in its list here, as "jpg" and "tiff" do.
    switch (format) {
    case UtilityImageFormat::png:
        return {QStringLiteral("png")};
    case UtilityImageFormat::jpeg:
        return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    case UtilityImageFormat::tiff:
        return {QStringLiteral("tif"), QStringLiteral("tiff")};
    }
    return {};
}

QString displayName(UtilityImageFormat format)
{
    return rawValue(format).toUpper();
}

QString message(UtilityImageError error)
{
    // Several sentences spell out numbers kept in UtilityImageLimits: 50 MB is 52,428,800 bytes,
    // and the 8,192 pixel side and 40 million pixels appear as text. Changing a limit means
    // changing its sentence as well.
    switch (error) {
    case UtilityImageError::invalidSelection:
        return QStringLiteral(
            "Choose one local image file. Folders, packages, aliases and symbolic links are not supported.");
    case UtilityImageError::unavailableCloudFile:
        return QStringLiteral("Download this image in the file manager first, then choose it again.");
    case UtilityImageError::sourceTooLarge:
        return QStringLiteral("Choose an image smaller than 50 MB.");
    case UtilityImageError::invalidImage:
        return QStringLiteral("This image could not be read. Try another PNG, JPEG, TIFF or standard still image.");
    case UtilityImageError::multipleImages:
        return QStringLiteral("Choose a single still image. Animated images and files containing several images "
                              "are not supported yet.");
    case UtilityImageError::imageTooLarge:
        return QStringLiteral(
            "This image is too large to process here. Choose an image with no more than 40 million pixels.");
    case UtilityImageError::invalidSize:
        return QStringLiteral("Set the long edge to a whole number from 1 to 8,192 pixels.");
    case UtilityImageError::outputTooLarge:
        return QStringLiteral("Choose a smaller size. Copies can be up to 8,192 pixels on the long edge and 40 "
                              "million pixels in total.");
    case UtilityImageError::invalidQuality:
        return QStringLiteral("Choose a JPEG quality between 0 and 100 percent.");
    case UtilityImageError::noImage:
        return QStringLiteral("Choose an image first.");
    case UtilityImageError::sourceChanged:
        return QStringLiteral("The image changed while it was being read. Choose it again to make a fresh copy.");
    case UtilityImageError::wrongExtension:
        return QStringLiteral("Use the filename extension for the format you selected.");
    case UtilityImageError::existingDestination:
        return QStringLiteral("A file already exists there. Choose a different name or location to keep both copies.");
    case UtilityImageError::sameAsOriginal:
        return QStringLiteral("Choose a different name or location. Your original image is always kept untouched.");
    case UtilityImageError::writeFailed:
        return QStringLiteral("The new copy could not be saved. Check the chosen location and available storage, "
                              "then try again.");
    }
    return {};
}

std::expected<QSize, UtilityImageError> utilityTargetSize(
    const UtilityImageInfo &info, const UtilityImageOptions &options)
{
    using namespace UtilityImageLimits;
    const qint64 w = info.width;
    const qint64 h = info.height;
    // The product is taken in double because two large 64-bit sides could overflow an integer
    // multiplication.
    if (w < 1 || h < 1 || double(w) * double(h) > maxPixels)
        return std::unexpected(UtilityImageError::invalidImage);
    // Quality matters only for JPEG, so an out-of-range value does not stop a PNG or TIFF copy.
    // isfinite turns away NaN and the infinities.
    if (options.format == UtilityImageFormat::jpeg
        && !(std::isfinite(options.jpegQuality) && options.jpegQuality >= 0.0 && options.jpegQuality <= 1.0))
        return std::unexpected(UtilityImageError::invalidQuality);

    const qint64 longest = std::max(w, h);
    // With an 800 x 600 source and the small mode, the edge stays 800 unless enlarging is allowed,
    // when it becomes 1024.
    const auto capped = [&](qint64 edge) { return options.allowEnlarging ? edge : std::min(longest, edge); };
    qint64 edge = longest;
    switch (options.resizeMode) {
    case UtilityResizeMode::original:
        break;
    case UtilityResizeMode::small:
        edge = capped(smallLongEdge);
        break;
    case UtilityResizeMode::large:
        edge = capped(largeLongEdge);
        break;
    case UtilityResizeMode::custom:
        // The typed value is checked before capping, so 9000 is refused even for a 500 pixel
        // source where the cap would have brought it down to 500.
        if (options.customLongEdge < 1 || options.customLongEdge > maxSide)
            return std::unexpected(UtilityImageError::invalidSize);
        edge = capped(options.customLongEdge);
        break;
    }
    // Catches the original mode, where no preset bounds the edge: a 10000 x 100 source is well
    // within the pixel limit but too long on one side.
    if (edge > maxSide)
        return std::unexpected(UtilityImageError::outputTooLarge);

    // For 4000 x 3000 in the small mode the scale is 1024 / 4000 = 0.256, which gives 1024 x 768.
    const double scale = double(edge) / double(longest);
    // std::round takes halves away from zero.
    const double width = std::round(scale * double(w));
    const double height = std::round(scale * double(h));
    // Tested while still in double, before the conversions to int below.
    if (width > double(maxSide) || height > double(maxSide))
        return std::unexpected(UtilityImageError::outputTooLarge);
    // A very thin image can round to nothing: 5000 x 1 at edge 1024 has a height of 0.2048, which
    // becomes 0 and is raised to 1.
    const int outWidth = std::max(1, int(width));
    const int outHeight = std::max(1, int(height));
    // Both sides can be within range and the area still too big: a square enlarged to 8192 x 8192
    // has 67,108,864 pixels.
    if (double(outWidth) * double(outHeight) > maxPixels)
        return std::unexpected(UtilityImageError::outputTooLarge);
    return QSize(outWidth, outHeight);
}

} // namespace plenk
