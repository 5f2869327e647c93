#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace plenk {

// Saved desks: named groups of up to 12 items (desktop entries, folders, documents and web
// links) kept together with a note. Plain values; their checks have no shared state and run on
// any thread.

enum class DeskResourceKind { app, folder, file, link };

[[nodiscard]] QString deskResourceKindText(DeskResourceKind kind);
[[nodiscard]] std::optional<DeskResourceKind> deskResourceKindFromText(const QString &text);

// Every failure a desk can show, each one fixed sentence.
enum class DeskResourceError {
    invalidSelection,
    unsupportedFile,
    missing,
    notDownloaded,
    needsAccess,
    staleBookmark,
    moved,
    wrongApp,
    invalidLink,
    invalidDesk,
    duplicateResource,
    full,
    busy,
    openFailed,
};

[[nodiscard]] QString deskResourceErrorMessage(DeskResourceError error);

struct DeskResource {
    QUuid id;
    QString name;
    DeskResourceKind kind = DeskResourceKind::link;
    // An absolute clean path for app, folder and file; the normalised address for a link.
    QString location;
    std::optional<QByteArray> bookmarkData; // absent for links
    std::optional<QString> bundleIdentifier; // the desktop-file id; apps only

    [[nodiscard]] bool isValid() const;
    [[nodiscard]] QCborMap toJsonObject() const;
    [[nodiscard]] static std::optional<DeskResource> fromJsonObject(const QCborMap &object);

    friend bool operator==(const DeskResource &, const DeskResource &) = default;
};

struct SavedDesk {
    QUuid id;
    QString name;
    std::optional<QString> spaceID;
    QString note;
    QList<DeskResource> resources;
    std::optional<double> lastOpenedAt; // seconds since 2001-01-01T00:00:00Z

    [[nodiscard]] bool isValid() const;
    [[nodiscard]] QCborMap toJsonObject() const;
    [[nodiscard]] static std::optional<SavedDesk> fromJsonObject(const QCborMap &object);

    friend bool operator==(const SavedDesk &, const SavedDesk &) = default;
};

inline constexpr int maximumDeskCount = 12;
inline constexpr int maximumDeskResourceCount = 12;
inline constexpr qsizetype maximumBookmarkBytes = 65'536;
inline constexpr qsizetype maximumDeskPathBytes = 4'096;

// The http or https address with its scheme and host in lower case and a default port dropped;
// invalidLink for anything else (credentials, hidden characters, backslashes, bad escapes).
[[nodiscard]] std::expected<QString, DeskResourceError> normalizedWebAddress(const QString &text);

// An absolute path with no ".", ".." or empty component and no trailing slash ("/" passes),
// at most 4,096 UTF-8 bytes and free of control characters.
[[nodiscard]] bool isNormalizedAbsolutePath(const QString &path);

// For notes: tabs and line feeds are allowed, every other control or format scalar is not.
[[nodiscard]] bool containsControlCharacterExceptTabOrLineFeed(QStringView text);

// The number of user-perceived characters.
[[nodiscard]] qsizetype deskCharacterCount(const QString &text);

} // namespace plenk
