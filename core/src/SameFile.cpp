#include "quillon/core/SameFile.h"

#include <cerrno>

#include "quillon/core/Errors.h"
#include "quillon/core/OutputPath.h"
#include "quillon/core/PathUtil.h"

bool SameFile(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool NamesDescriptor(const std::string& path, int fd) noexcept {
    struct stat a, b;
    return ::stat(path.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && SameFile(a, b);
}

std::optional<TOutputIdentity> OutputIdentity(const std::string& path) {
    // The file the writer would write: the path resolved as the writer
    // resolves it. A path it refuses (a loop, another user's link) names
    // nothing here; writing it fails with its own reason.
    std::string real;
    try {
        real = ResolveOutputPath(path);
    } catch (const EFileError&) {
        return std::nullopt;
    }
    struct stat st;
    if (::stat(real.c_str(), &st) == 0) return TOutputIdentity{st.st_dev, st.st_ino, {}};
    if (errno != ENOENT) return std::nullopt;
    const std::string folder = ExtractFilePath(real, PathStyle::Posix());
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
    return TOutputIdentity{st.st_dev, st.st_ino, ExtractFileName(real, PathStyle::Posix())};
}

bool NameSameOutput(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::optional<TOutputIdentity> x = OutputIdentity(a), y = OutputIdentity(b);
    return x && y && *x == *y;
}
