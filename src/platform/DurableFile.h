#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace plenk::platform {

// Outcome of a durable write: 0 on success, otherwise the errno of the step that failed.
struct DurableWriteResult {
    int error = 0;
    enum class Step {
        none,
        openFolder,
        createTemporary,
        write,
        syncFile,
        lastCheck,
        rename,
        syncFolder
    } step
        = Step::none;
    [[nodiscard]] bool ok() const { return error == 0; }
};

enum class ReplaceMode { replace, noReplace };

// Writes `bytes` to `folder`/`fileName` so that a crash leaves either the old or the new file:
// an exclusive temporary file (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600) named
// `tempPrefix` + random + ".tmp" in the same folder, full write, fsync, rename into place
// (RENAME_NOREPLACE when asked), fsync of the folder. The temporary file is removed on every
// failure path. The folder is opened with O_NOFOLLOW|O_DIRECTORY.
//
// `lastCheck`, when given, runs after the temporary file is synced and just before the rename,
// so a caller can make sure the file it replaces is still the one it expects; returning false
// stops the write with Step::lastCheck (error ECANCELED) and leaves the file untouched.
// `fileMode` is set on the new file whatever the umask (0600 unless asked otherwise).
DurableWriteResult writeFileDurably(const QString &folder, const QString &fileName, const QByteArray &bytes,
    ReplaceMode mode = ReplaceMode::replace, const QString &tempPrefix = QStringLiteral(".plenk-"),
    const std::function<bool()> &lastCheck = {}, mode_t fileMode = 0600);

// Renames within one folder descriptor without replacing: renameat2(RENAME_NOREPLACE), or
// link + unlink where the file system refuses the flag. Returns 0 or an errno value.
int renameNoReplace(int folderFd, const char *from, const char *to);
// The same between two folder descriptors (which may be O_PATH descriptors).
int renameNoReplace(int fromFolderFd, const char *from, int toFolderFd, const char *to);

} // namespace plenk::platform
