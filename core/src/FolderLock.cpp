#include "quillon/core/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "quillon/core/Errors.h"

TFolderLock::TFolderLock(const std::string& folder) {
    const std::string path = folder.empty() ? std::string(".") : folder;
    fd_.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) throw EFCreateError(path, errno);
    while (::flock(fd_.Get(), LOCK_EX) != 0)
        if (errno != EINTR) throw EFCreateError(path, errno);
}
