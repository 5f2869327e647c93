#pragma once

#include "focus/FocusRecoverySnapshot.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace plenk {

// A store of snapshot bytes. Every write is a compare-and-swap against the bytes the caller
// last saw, so that a file changed by someone else is never overwritten.
class FocusRecoveryStorage {
public:
    virtual ~FocusRecoveryStorage() = default;

    // Where the snapshot lives, for the sentences that tell the user what to move; empty when
    // it is nowhere the user could look.
    [[nodiscard]] virtual QString location() const { return {}; }

    // The stored bytes, or nullopt when there is no file.
    [[nodiscard]] virtual std::expected<std::optional<QByteArray>, FocusRecoveryError> read() = 0;
    // Writes `bytes` only when the file still holds `expected` (nullopt: no file expected).
    [[nodiscard]] virtual std::expected<void, FocusRecoveryError> compareAndWrite(
        const QByteArray &bytes, const std::optional<QByteArray> &expected)
        = 0;
    // Copies the existing file aside, verifies the copy, then replaces the file with `bytes`.
    // Returns where the copy went, or nullopt when there was no file to keep.
    [[nodiscard]] virtual std::expected<std::optional<QString>, FocusRecoveryError> preserveAndReplace(
        const QByteArray &bytes)
        = 0;
};

} // namespace plenk
