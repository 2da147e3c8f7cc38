#include "quillon/core/SameFile.h"

bool SameFile(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool NamesDescriptor(const std::string& path, int fd) noexcept {
    struct stat a, b;
    return ::stat(path.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && SameFile(a, b);
}
