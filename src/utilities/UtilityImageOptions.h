#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>

namespace plenk {

// The shared vocabulary of the image utility: options of a copy, the records of a chosen image
// and of a saved copy, the errors with their sentences, the limits and the target-size rule.
// Plain values; nothing here touches a file.

enum class UtilityImageFormat { png, jpeg, tiff };
enum class UtilityResizeMode { original, small, large, custom };

[[nodiscard]] QString rawValue(UtilityImageFormat format);
[[nodiscard]] QString rawValue(UtilityResizeMode mode);
// Exact, case-sensitive match of the raw value; anything else is none.
[[nodiscard]] std::optional<UtilityImageFormat> utilityImageFormat(QStringView raw);
[[nodiscard]] std::optional<UtilityResizeMode> utilityResizeMode(QStringView raw);
// "png", "jpg", "tiff": the extension of a suggested file name.
[[nodiscard]] QString suggestedExtension(UtilityImageFormat format);
// The lower-case destination extensions accepted for the format.
[[nodiscard]] QStringList acceptedExtensions(UtilityImageFormat format);
// "PNG", "JPEG", "TIFF".
[[nodiscard]] QString displayName(UtilityImageFormat format);

struct UtilityImageOptions {
    UtilityImageFormat format = UtilityImageFormat::png;
    UtilityResizeMode resizeMode = UtilityResizeMode::original;
    qint64 customLongEdge = 1600; // kept as typed: the range is checked by utilityTargetSize
    double jpegQuality = 0.85;
    bool allowEnlarging = false;
    friend bool operator==(const UtilityImageOptions &, const UtilityImageOptions &) = default;
};

enum class UtilityImageError {
    invalidSelection,
    unavailableCloudFile, // kept for completeness; Linux files are always present
    sourceTooLarge,
    invalidImage,
    multipleImages,
    imageTooLarge,
    invalidSize,
    outputTooLarge,
    invalidQuality,
    noImage,
    sourceChanged,
    wrongExtension,
    existingDestination,
    sameAsOriginal,
    writeFailed,
};

[[nodiscard]] QString message(UtilityImageError error);

// What a successful select reports.
struct UtilityImageInfo {
    QString name; // last path component, extension included
    QUrl sourceURL;
    qint64 width = 0; // as displayed: orientation applied
    qint64 height = 0;
    qint64 byteCount = 0;
    bool hasAlpha = false;
    QByteArray previewData; // PNG, at most 512 px on its long edge
};

// What a successful export reports.
struct UtilityImageExport {
    QUrl url;
    qint64 width = 0;
    qint64 height = 0;
    qint64 byteCount = 0;
};

namespace UtilityImageLimits {
inline constexpr qint64 maxSourceBytes = 52'428'800;
inline constexpr double maxPixels = 40'000'000.0;
inline constexpr qint64 maxSide = 8192;
inline constexpr qint64 smallLongEdge = 1024;
inline constexpr qint64 largeLongEdge = 1920;
inline constexpr qsizetype maxSuggestedNameCharacters = 160;
inline constexpr int previewLongEdge = 512;
} // namespace UtilityImageLimits

// The size of a copy: the source's proportions with the long edge the options choose, or the
// reason there is none. Reads only the info's width and height.
[[nodiscard]] std::expected<QSize, UtilityImageError> utilityTargetSize(
    const UtilityImageInfo &info, const UtilityImageOptions &options);

} // namespace plenk
