/*
 * Opens a file for reading and checks the open descriptor, not the path, so the file checked is
 * the one returned.
 */
#include "quillon/core/FileOpen.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "quillon/core/Errors.h"

TFd OpenRegularForReading(const std::string& path, long long& size) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) throw EFOpenError(path, errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) throw EFOpenError(path, errno);
    if (!S_ISREG(st.st_mode)) {
        // Opening a folder read-only succeeds, so it has to be refused here.
        if (S_ISDIR(st.st_mode)) throw EFOpenError(path, EISDIR);
        throw EFOpenError(path, "Not a regular file");
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    // Cleared again, as the flag was needed only for the open.
    if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    size = static_cast<long long>(st.st_size);
    return fd;
}

TFd OpenRegularForReading(const std::string& path) {
    long long size = 0;
    return OpenRegularForReading(path, size);
}
