#include "quillon/core/TempFileMaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "TempName.h"
#include "quillon/core/Seams.h"

namespace {

int AccessFlags(TempAccess access) { return access == TempAccess::ReadWrite ? O_RDWR : O_WRONLY; }

// Opens a new file under `name`; 0 or the errno value.
int CreateNew(const std::string& name, TempAccess access, TFd& into) {
    const int fd = ::open(name.c_str(), AccessFlags(access) | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    into.Reset(fd);
    return 0;
}

const char* OrCurrent(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

// The folder as the start of a name in it: "" or ending with a slash.
std::string Prefix(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

std::string DefaultTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? std::string(tmp) : std::string("/tmp");
}

int OpenUnnamedTempFile(const std::string& folder, TempAccess access, TFd& into) {
    into.Reset();
    if (core::seams::Get().namedTempFiles.load(std::memory_order_relaxed)) return 0;
    const int fd = ::open(OrCurrent(folder), O_TMPFILE | AccessFlags(access) | O_CLOEXEC, 0600);
    if (fd >= 0) {
        into.Reset(fd);
        return 0;
    }
    // Without support for unnamed files: EOPNOTSUPP, or EISDIR from a
    // kernel that does not know the flag.
    const int e = errno;
    return e == EOPNOTSUPP || e == EISDIR || e == EINVAL ? 0 : e;
}

int CreateNamedTempFile(const std::string& folder, TempAccess access, TTempFile& into) {
    return UnderFreshName(Prefix(folder), "quillon", into.path, into.entry,
                          [&](const std::string& name) { return CreateNew(name, access, into.fd); });
}

int MakeUnnamedTempFile(const std::string& folder, TempAccess access, TFd& into) {
    if (const int e = OpenUnnamedTempFile(folder, access, into); e != 0 || into) return e;
    // The name is needed only for the instant of the creation.
    std::string path;
    TTempFileEntry entry;
    const int e = UnderFreshName(Prefix(folder), "quillon-spill", path, entry,
                                 [&](const std::string& name) { return CreateNew(name, access, into); });
    if (e == 0) ::unlink(path.c_str());
    return e;
}
