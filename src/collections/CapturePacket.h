#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace plenk {

// A capture file: one small thing the separate capture application saved for Pocket to take in,
// as one JSON object. Plenk reads capture files and never writes, moves or deletes them.

enum class CaptureKind { note, link, image, file };

[[nodiscard]] QString captureKindRawValue(CaptureKind kind);
[[nodiscard]] std::optional<CaptureKind> captureKindFromRawValue(QStringView raw);

enum class CaptureError {
    invalidPacket,
    unsupportedVersion,
    tooLarge,
    invalidText,
    invalidLink,
    invalidPayload,
    invalidSelection,
    unavailableFile,
    conflict,
    storageFailure,
};

[[nodiscard]] QString captureErrorSentence(CaptureError error);

namespace capture {
inline const QString fileSuffix = QStringLiteral("plenkcapture");
inline const QString formatName = QStringLiteral("plenk.capture");
inline constexpr qint64 maxFileBytes = 15728640;
inline constexpr qint64 maxPayloadBytes = 10485760;
inline constexpr qsizetype maxTextCharacters = 100000;
inline constexpr qsizetype maxFileNameCharacters = 180;
inline constexpr quint64 maxCreatedAtMilliseconds = 253402300799000;
inline constexpr qsizetype titleCharacters = 80;
} // namespace capture

struct CapturePacket {
    QString format;
    qint64 version = 0;
    QUuid id;
    qint64 createdAtMilliseconds = 0;
    CaptureKind kind = CaptureKind::note;
    std::optional<QString> text;
    std::optional<QString> fileName;
    std::optional<QByteArray> payload;

    friend bool operator==(const CapturePacket &, const CapturePacket &) = default;

    // A validated packet from the bytes of a capture file: tooLarge for an empty file or one
    // over 15 MiB (nothing is parsed), invalidPacket for anything the reader refuses, else the
    // first rule validate() finds broken.
    [[nodiscard]] static std::expected<CapturePacket, CaptureError> decode(const QByteArray &bytes);
    // The first broken rule, in the documented order; normalises nothing.
    [[nodiscard]] std::expected<void, CaptureError> validate() const;
    // The file name, else the first non-empty line of the text, else "A little capture"; at
    // most 80 characters.
    [[nodiscard]] QString title() const;
    // The same keys, absent fields left out, the payload as Base64.
    [[nodiscard]] QByteArray encode() const;
};

// A name a capture may carry for its file: 1 to 180 characters, not "." or "..", not hidden,
// without "/", "\", ":" or any control character (tabs and line breaks included).
[[nodiscard]] bool isSafeCaptureFileName(const QString &name);

// Standard Base64 (RFC 4648 alphabet, padded, nothing else); nullopt for any other text.
[[nodiscard]] std::optional<QByteArray> strictBase64Decoded(QStringView text);

} // namespace plenk
