#pragma once

#include "focus/FocusRecoveryStorage.h"

#include <QString>

namespace plenk {

namespace platform {
struct AppPaths;
}

// The snapshot file "session.json". It assumes nothing about the disk: writes go through an
// exclusive temporary file that is synced, checked once more against the expected bytes,
// renamed over the file and read back; an unusable file is copied aside under
// "Preserved Sessions" and the copy verified before it is replaced. Symbolic links and anything
// but a plain file are refused. Synchronous; keeps no descriptor open between calls.
class FocusRecoveryFileStorage final : public FocusRecoveryStorage {
public:
    static constexpr qint64 preservationLimit = qint64(64) * 1024 * 1024;

    // `filePath` is the absolute path of "session.json"; nothing is touched on disk here.
    explicit FocusRecoveryFileStorage(QString filePath);

    // <data root>/Focus
    [[nodiscard]] static QString defaultDirectory(const platform::AppPaths &paths);
    [[nodiscard]] static QString defaultFilePath(const platform::AppPaths &paths);

    [[nodiscard]] QString filePath() const { return m_path; }
    [[nodiscard]] QString location() const override { return m_path; }

    [[nodiscard]] std::expected<std::optional<QByteArray>, FocusRecoveryError> read() override;
    [[nodiscard]] std::expected<void, FocusRecoveryError> compareAndWrite(
        const QByteArray &bytes, const std::optional<QByteArray> &expected) override;
    [[nodiscard]] std::expected<std::optional<QString>, FocusRecoveryError> preserveAndReplace(
        const QByteArray &bytes) override;

private:
    class Descriptor;

    [[nodiscard]] std::expected<std::optional<Descriptor>, FocusRecoveryError> openForReading() const;
    [[nodiscard]] std::expected<void, FocusRecoveryError> verifyUnchanged(const std::optional<QByteArray> &expected);
    // Replaces the file with `bytes` after `lastCheck` (the final comparison before the rename) passes.
    template<typename Check>
    [[nodiscard]] std::expected<void, FocusRecoveryError> replace(const QByteArray &bytes, Check lastCheck);

    QString m_path;
    QString m_folder;
};

namespace testing {
// Called just before the last check that precedes the rename, so a test can change the file there.
inline void (*beforeFocusSnapshotRename)(const QString &filePath) = nullptr;
} // namespace testing

} // namespace plenk
