/*
 * Keeps the drafts in one file and reports failures as DraftError values. Reading, matching and
 * writing each ask for the file's attributes first, which separates an absent file from one that
 * cannot be examined, and then refuse anything but a plain regular file. The object remembers the
 * path but not the contents, so the caller must pass in the bytes it last read or wrote for match
 * and write to compare against.
 */
#include "collections/DraftStorage.h"

#include "collections/DraftEnvelope.h"
#include "platform/AppPaths.h"
#include "platform/CompareAndWrite.h"
#include "platform/LocalFiles.h"

#include <cerrno>

namespace plenk {

using namespace Qt::StringLiterals;

namespace {

// The unexpected value converts to whichever std::expected the calling method returns.
std::unexpected<DraftError> fail(DraftError error)
{
    return std::unexpected(error);
}

// Other errors, such as EACCES, give false, and the callers report them as storageFailure.
bool isAbsent(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

} // namespace

DraftFileStorage::DraftFileStorage(QString path)
    : m_path(std::move(path))
{
}

QString DraftFileStorage::draftsDirectoryPath(const platform::AppPaths &paths)
{
    return paths.dataRoot + u"/Drafts"_s;
}

QString DraftFileStorage::defaultPath(const platform::AppPaths &paths)
{
    return draftsDirectoryPath(paths) + u"/drafts.json"_s;
}

std::expected<std::optional<QByteArray>, DraftError> DraftFileStorage::read()
{
    const auto attributes = platform::fileAttributes(m_path);
    if (!attributes) {
        // Absence is a success holding nullopt, which callers must keep apart from an error.
        if (isAbsent(attributes.error()))
            return std::optional<QByteArray>();
        return fail(DraftError::storageFailure);
    }
    if (!platform::isPlainRegularFile(m_path))
        return fail(DraftError::unavailable);
    auto bytes = platform::readBoundedFile(m_path, drafts::maxFileBytes);
    if (!bytes)
        return fail(DraftError::storageFailure);
    return std::optional<QByteArray>(std::move(*bytes));
}

std::expected<DraftFileMatch, DraftError> DraftFileStorage::match(
    const std::optional<QByteArray> &stored, const QByteArray &next)
{
    const auto attributes = platform::fileAttributes(m_path);
    if (!attributes) {
        // With no file, stored is true only if none was expected, and next stays false.
        if (isAbsent(attributes.error()))
            return DraftFileMatch {.stored = !stored};
        return fail(DraftError::storageFailure);
    }
    if (!platform::isPlainRegularFile(m_path))
        return fail(DraftError::unavailable);
    // With no stored bytes no file was expected: only the next bytes are compared.
    if (!stored) {
        // Next is the only candidate here, so any set bit means it matched.
        const auto matched = platform::boundedFileMatch(m_path, {next}, drafts::maxFileBytes);
        if (!matched)
            return fail(DraftError::storageFailure);
        return DraftFileMatch {.next = *matched != 0};
    }
    const auto matched = platform::boundedFileMatch(m_path, {*stored, next}, drafts::maxFileBytes);
    if (!matched)
        return fail(DraftError::storageFailure);
    // Bits follow the order of the candidates: 1 for stored, 2 for next. A result of 3 sets both
    // flags.
    return DraftFileMatch {.stored = (*matched & 1) != 0, .next = (*matched & 2) != 0};
}

std::expected<void, DraftError> DraftFileStorage::write(
    const QByteArray &bytes, const std::optional<QByteArray> &expected)
{
    // Tested before anything on disk is touched, so an oversized envelope does not even create the
    // folder.
    if (bytes.size() > drafts::maxFileBytes)
        return fail(DraftError::tooLarge);
    const qsizetype slash = m_path.lastIndexOf(u'/');
    // Refuses a path without a slash (-1) and a file directly under the root (0). For
    // "/a/drafts.json" the index is 2 and the folder "/a".
    if (slash <= 0)
        return fail(DraftError::storageFailure);
    if (!platform::ensureFolder(m_path.left(slash)))
        return fail(DraftError::storageFailure);
    if (const auto attributes = platform::fileAttributes(m_path)) {
        // Unlike in read(), this is changedStorage: what lies at the path is not the file the
        // caller expects to replace.
        if (!platform::isPlainRegularFile(m_path))
            return fail(DraftError::changedStorage);
    } else if (!isAbsent(attributes.error())) {
        return fail(DraftError::storageFailure);
    }

    platform::CompareAndWriteOptions options;
    // The same read options serve the check after the write, so both apply one size limit and the
    // single-link rule.
    options.read = {.limit = drafts::maxFileBytes, .singleLink = true};
    options.tempPrefix = QString::fromLatin1(temporaryPrefix);
    // Lets a repeated write succeed when the file already holds these bytes, even if they differ
    // from the expected ones.
    options.acceptIdentical = true;
    options.checkBeforeRename = true;
    // LocalDrafts compared the file a moment ago; the comparison before the rename decides.
    options.checkBeforeWriting = false;
    options.readBack = false; // verified below, with the file's own checks
    options.beforeLastCheck = beforeLastCheck;
    const auto written = platform::compareAndWriteFile(m_path, bytes, expected, options);
    if (!written) {
        switch (written.error().error) {
        case platform::StoredFileError::writeFailed:
            return fail(DraftError::storageFailure);
        case platform::StoredFileError::unreadable:
        case platform::StoredFileError::tooLarge:
        case platform::StoredFileError::changed:
            // Whatever is there now is not what was last read or written.
            return fail(DraftError::changedStorage);
        }
    }

    // After a write, absence is a failure too, so isAbsent is not asked here.
    const auto attributes = platform::fileAttributes(m_path);
    if (!attributes)
        return fail(DraftError::storageFailure);
    if (!platform::isPlainRegularFile(m_path))
        return fail(DraftError::unavailable);
    // Compared as it is read back, without a second copy of 8 MiB on the main thread.
    const auto readBack = platform::storedFileEquals(m_path, options.read, bytes);
    // Fails both when the comparison could not be made and when it found different bytes.
    if (!readBack || !*readBack)
        return fail(DraftError::storageFailure);
    return {};
}

} // namespace plenk
