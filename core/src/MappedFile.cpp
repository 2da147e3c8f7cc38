/*
 * Presents a whole file as one block of read-only bytes, mapped where the file system allows it
 * and otherwise read into malloc memory. mapped_ records which of the two data_ is, so that the
 * destructor gives it back the right way. The descriptor is closed before the constructor ends, as
 * a mapping stays valid without it.
 */
#include "quillon/core/MappedFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "quillon/core/FileOpen.h"
#include "quillon/core/Errors.h"

TMappedFile::TMappedFile(const std::string& path) {
    long long size = 0;
    const int fd = OpenRegularForReading(path, &size);
    size_ = static_cast<std::size_t>(size);
    // mmap refuses a length of zero, so an empty file gets no block.
    if (size_ == 0) {
        ::close(fd);
        return;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
        mapped_ = true;
        data_ = static_cast<const char*>(p);
        ::madvise(p, size_, MADV_SEQUENTIAL);
        ::close(fd);
        return;
    }
    // Not mappable (some file systems): read it in one piece.
    char* buf = static_cast<char*>(std::malloc(size_));
    if (!buf) {
        ::close(fd);
        throw EFOpenError(path, ENOMEM);
    }
    std::size_t got = 0;
    while (got < size_) {
        const ssize_t n = ::read(fd, buf + got, size_ - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept first, since free and close may change errno.
            const int e = errno;
            std::free(buf);
            ::close(fd);
            throw EFOpenError(path, e);
        }
        if (n == 0) break;  // shrank meanwhile
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Covers just the bytes read; the rest of the block was never filled.
    size_ = got;
    data_ = buf;
}

TMappedFile::~TMappedFile() {
    if (!data_) return;
    if (mapped_)
        ::munmap(const_cast<char*>(data_), size_);
    else
        std::free(const_cast<char*>(data_));
}

void TMappedFile::Release(std::size_t upto) noexcept {
    if (!mapped_ || upto <= released_) return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down, so a page used in part stays: with pages of 4096 bytes, 10000 gives 8192.
    const std::size_t end = upto / page * page;
    if (end > released_) {
        ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
}
