#pragma once

#include "collections/CapturePacket.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <optional>
#include <stop_token>

namespace plenk {

class FileAccessProvider;
class PocketSecurityScope;

// The connected capture folder as kept under "plenk.capture.folder.v1": the UTF-8 bytes of one
// JSON object {"bookmark": Base64, "isEnabled": bool, "name": text}. The bookmark is read-only.
struct CaptureFolderConnection {
    QString name;
    QByteArray bookmark;
    bool isEnabled = true;

    friend bool operator==(const CaptureFolderConnection &, const CaptureFolderConnection &) = default;

    [[nodiscard]] QByteArray encode() const;
    // Nullopt for a value over 1 MiB, anything but such an object, a bookmark of 0 or more than
    // 512 KiB, or a name that is not its own Pocket title.
    [[nodiscard]] static std::optional<CaptureFolderConnection> decode(const QByteArray &bytes);
};

namespace capture {
inline const QString folderDefaultsKey = QStringLiteral("plenk.capture.folder.v1");
inline const QString savedAccessSentence
    = QStringLiteral("Saved capture-folder access could not be read. Choose the folder again to reconnect it.");
inline constexpr qsizetype maxConnectionBytes = 1048576;
inline constexpr qsizetype maxBookmarkBytes = 524288;
inline constexpr int maxScanEntries = 4096;
inline constexpr int maxScanFiles = 50;
inline constexpr qint64 maxScanBytes = 104857600;

namespace testing {
// Called by readCaptureFile after its read and before it checks the file again, so a test can
// change the file mid-read or cancel the scan.
inline void (*afterCaptureRead)(int fd) = nullptr;
} // namespace testing
} // namespace capture

// A capture shown for review before it is kept.
struct CaptureReview {
    CapturePacket packet;
    QString sourceName;
    std::optional<QByteArray> previewData;

    friend bool operator==(const CaptureReview &, const CaptureReview &) = default;
};

struct CaptureScanResult {
    QList<CapturePacket> packets; // newest createdAtMilliseconds first
    int skippedCount = 0; // capture files that could not be used
    int waitingCount = 0; // capture files that could not be opened (yet)
    bool isLimited = false; // stopped at a limit; more may be there
};

// A scan or connect ends with a capture error, or because it was cancelled.
struct CaptureFailure {
    std::optional<CaptureError> error; // nullopt: cancelled
    [[nodiscard]] static CaptureFailure cancelled() { return {}; }
    friend bool operator==(const CaptureFailure &, const CaptureFailure &) = default;
};

// Reads the capture file `name` inside the open folder `folderFd`: never through a link, never
// a second hard link, FIFO or device (opened non-blocking), 1 to 15 MiB, and refused
// (unavailableFile) when its size or modification time changed while it was read.
[[nodiscard]] std::expected<QByteArray, CaptureError> readCaptureFile(int folderFd, const QByteArray &name);

// Scans the folder at `path` (not through a final link): at most 4,096 entries, the 50 newest
// capture files by modification time, 100 MiB in all. Unusable files are counted, never fatal.
[[nodiscard]] std::expected<CaptureScanResult, CaptureFailure> scanCaptureFolder(
    const QString &path, std::stop_token stop = {});

// The connection and first scan of a folder the user just chose.
struct CaptureConnectResult {
    CaptureFolderConnection connection;
    CaptureScanResult scan;
};
[[nodiscard]] std::expected<CaptureConnectResult, CaptureFailure> connectCaptureFolder(
    FileAccessProvider &provider, const QString &path, std::stop_token stop = {});

// The review of a scanned packet: its source is the lower-case id and ".plenkcapture".
[[nodiscard]] std::expected<CaptureReview, CaptureError> makeCaptureReview(const CapturePacket &packet);

// One capture file the user chose: any name whose suffix is "plenkcapture" in any letter case.
[[nodiscard]] std::expected<CaptureReview, CaptureError> importCaptureFile(
    PocketSecurityScope &scope, const QString &path);

} // namespace plenk
