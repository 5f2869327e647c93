#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace plenk {

// Every failure of the Focus snapshot machinery; its message is shown to the user word for word.
enum class FocusRecoveryError {
    invalidSnapshot,
    unsupportedVersion,
    tooLarge,
    unavailable,
    changedStorage,
    storageFailure,
    preservationFailed,
};

[[nodiscard]] QString message(FocusRecoveryError error);

// The phase of a saved session; same case order as FocusSession::Phase.
enum class FocusRecoveryPhase { idle, running, paused, completed };

[[nodiscard]] QString rawValue(FocusRecoveryPhase phase);
[[nodiscard]] std::optional<FocusRecoveryPhase> focusRecoveryPhaseFromRawValue(QStringView text);

// The record of a focus session kept in "session.json": one compact JSON object.
struct FocusRecoverySnapshot {
    static constexpr qsizetype sizeLimit = 16384;
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    QUuid sessionID;
    QUuid generationID;
    FocusRecoveryPhase phase = FocusRecoveryPhase::idle;
    double duration = 0.0;
    double remaining = 0.0;
    double savedAt = 0.0; // seconds since 2001-01-01 UTC
    double continuousAtSave = 0.0; // sleep-inclusive clock reading at saving
    std::optional<QString> bootID;
    bool completionAcknowledged = true;

    // Checks the record's rules; the first broken rule decides the error.
    [[nodiscard]] std::expected<void, FocusRecoveryError> validate() const;
    // Validates, then writes compact JSON with the keys in declaration order (no "bootID" when absent).
    [[nodiscard]] std::expected<QByteArray, FocusRecoveryError> encode() const;
    // Strict about JSON types: "1" is not version 1, 1.0 is not an integer version.
    [[nodiscard]] static std::expected<FocusRecoverySnapshot, FocusRecoveryError> decode(const QByteArray &bytes);

    friend bool operator==(const FocusRecoverySnapshot &, const FocusRecoverySnapshot &) = default;
};

} // namespace plenk
