/*
 * Answers the shelf worker's file questions through bookmark records and desktop entries, and
 * starts an entry for the launcher. File errors become shelf errors here, and an entry whose path
 * has gone is searched for by its id.
 */
#include "shelf/PersonalShelfProvider.h"

#include "platform/FileBookmark.h"
#include "shelf/AppBundleInspection.h"

#include <cerrno>

namespace plenk {

bool SystemPersonalShelfProvider::startAccess(const QString &)
{
    return true; // no sandbox: nothing to start
}

void SystemPersonalShelfProvider::stopAccess(const QString &)
{
}

std::expected<QByteArray, PersonalShelfError> SystemPersonalShelfProvider::createBookmark(const QString &path)
{
    const auto bookmark = platform::FileBookmark::create(path, platform::FileBookmark::Access::readOnly);
    // ENOENT and ENOTDIR both mean that nothing is at the path; any other error counts as refused
    // access.
    if (!bookmark)
        return std::unexpected(bookmark.error() == ENOENT || bookmark.error() == ENOTDIR
                ? PersonalShelfError::missing
                : PersonalShelfError::needsAccess);
    return bookmark->encode();
}

std::expected<PersonalShelfBookmarkResolution, PersonalShelfError> SystemPersonalShelfProvider::resolveBookmark(
    const QByteArray &bytes, const QString &bundleIdentifier)
{
    const auto bookmark = platform::FileBookmark::decode(bytes);
    if (!bookmark)
        return std::unexpected(PersonalShelfError::needsAccess);
    // Only `missing` leaves the switch for the search; an unreadable entry fails at once, so
    // another with the same id cannot replace it.
    switch (bookmark->checkIdentity()) {
    case platform::FileBookmark::Identity::same:
    case platform::FileBookmark::Identity::changed:
        return PersonalShelfBookmarkResolution {bookmark->path, false};
    case platform::FileBookmark::Identity::unreadable:
        return std::unexpected(PersonalShelfError::needsAccess);
    case platform::FileBookmark::Identity::missing:
        break;
    }
    const QString found = findDesktopEntry(bundleIdentifier);
    if (found.isEmpty())
        return std::unexpected(PersonalShelfError::missing);
    // The found path usually differs from the saved one, which the worker's inspect then reports
    // as movedApp.
    return PersonalShelfBookmarkResolution {found, false};
}

std::expected<AppBundleInspection, PersonalShelfError> SystemPersonalShelfProvider::inspect(const QString &path)
{
    return inspectAppBundle(path);
}

QFuture<bool> SystemPersonalShelfLauncher::open(const QString &path)
{
    // The launch finishes before the future is made, so the caller's thread is held for its
    // length.
    return QtFuture::makeReadyFuture(launchDesktopEntry(path));
}

} // namespace plenk
