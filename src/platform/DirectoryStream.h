#pragma once

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace plenk::platform {

using DirectoryStream = std::unique_ptr<DIR, int (*)(DIR *)>;

// A directory stream over a copy of `folderFd`, so the caller's descriptor (the one it checked,
// and goes on using with the *at calls) stays open when the stream closes. Null on failure, with
// errno set.
inline DirectoryStream openDirectoryStream(int folderFd)
{
    const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR *stream = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!stream && copy >= 0) {
        const int error = errno;
        ::close(copy);
        errno = error;
    }
    return {stream, ::closedir};
}

} // namespace plenk::platform
