#include "quillon/core/SameFile.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "quillon/core/PathUtil.h"

bool SameFile(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool NamesDescriptor(const std::string& path, int fd) noexcept {
    struct stat a, b;
    return ::stat(path.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && SameFile(a, b);
}

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit

// The path with every link of its last component followed, also a
// dangling one (the writer would create the file it names); nullopt on a
// loop or an unreadable link.
std::optional<std::string> FollowLastLinks(std::string path) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof buf) return std::nullopt;
        const std::string link(buf, static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : ExtractFilePath(path, PathStyle::Posix()) + link;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TOutputIdentity> OutputIdentity(const std::string& path) {
    const std::optional<std::string> real = FollowLastLinks(path);
    if (!real) return std::nullopt;
    struct stat st;
    if (::stat(real->c_str(), &st) == 0) return TOutputIdentity{st.st_dev, st.st_ino, {}};
    if (errno != ENOENT) return std::nullopt;
    const std::string folder = ExtractFilePath(*real, PathStyle::Posix());
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
    return TOutputIdentity{st.st_dev, st.st_ino, ExtractFileName(*real, PathStyle::Posix())};
}

bool NameSameOutput(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::optional<TOutputIdentity> x = OutputIdentity(a), y = OutputIdentity(b);
    return x && y && *x == *y;
}
