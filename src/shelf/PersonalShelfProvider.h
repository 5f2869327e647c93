#pragma once

#include "shelf/PersonalShelfApp.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <expected>

namespace plenk {

// Where a bookmark leads now. `isStale`: it resolved, but should be made again.
struct PersonalShelfBookmarkResolution {
    QString path;
    bool isStale = false;
};

// The shelf worker's file-system side: synchronous calls made on the worker's thread.
class PersonalShelfProvider {
public:
    virtual ~PersonalShelfProvider() = default;

    // Access brackets every use of a chosen or resolved path, even where nothing is sandboxed.
    virtual bool startAccess(const QString &path) = 0;
    virtual void stopAccess(const QString &path) = 0;
    virtual std::expected<QByteArray, PersonalShelfError> createBookmark(const QString &path) = 0;
    // `bundleIdentifier` finds the entry again when nothing is left at the bookmark's path.
    virtual std::expected<PersonalShelfBookmarkResolution, PersonalShelfError> resolveBookmark(
        const QByteArray &bookmark, const QString &bundleIdentifier)
        = 0;
    virtual std::expected<AppBundleInspection, PersonalShelfError> inspect(const QString &path) = 0;
};

// Over the bookmark record and desktop entries. A bookmark resolves wherever something is still
// at its path, whatever its inode or birth time: package upgrades replace entry files. When the
// path is gone the entry is looked for by its desktop-file id in the applications folders.
class SystemPersonalShelfProvider final : public PersonalShelfProvider {
public:
    bool startAccess(const QString &path) override;
    void stopAccess(const QString &path) override;
    std::expected<QByteArray, PersonalShelfError> createBookmark(const QString &path) override;
    std::expected<PersonalShelfBookmarkResolution, PersonalShelfError> resolveBookmark(
        const QByteArray &bookmark, const QString &bundleIdentifier) override;
    std::expected<AppBundleInspection, PersonalShelfError> inspect(const QString &path) override;
};

// Opens an application; called on the main thread. The future gives false when it could not.
class PersonalShelfLaunching {
public:
    virtual ~PersonalShelfLaunching() = default;
    virtual QFuture<bool> open(const QString &path) = 0;
};

class SystemPersonalShelfLauncher final : public PersonalShelfLaunching {
public:
    QFuture<bool> open(const QString &path) override;
};

} // namespace plenk
