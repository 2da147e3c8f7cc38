/*
 * Raises the process's soft limit on open descriptors as far as it may go, and tells how many can
 * still be opened. Both take the kernel's own maximum from /proc where the limit they read is
 * unlimited.
 */
#include "quillon/core/DescriptorLimit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "quillon/core/FileDescriptor.h"

namespace {

// The kernel's most descriptors per process; 0 when unknown.
rlim_t KernelMost() noexcept {
    TFd fd(::open("/proc/sys/fs/nr_open", O_RDONLY | O_CLOEXEC));
    if (!fd) return 0;
    char buf[32];
    const ssize_t n = ::read(fd.Get(), buf, sizeof buf - 1);
    if (n <= 0) return 0;
    buf[n] = '\0';
    return static_cast<rlim_t>(std::strtoull(buf, nullptr, 10));
}

// Descriptors open now, or -1 without /proc.
long OpenDescriptors() noexcept {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    // With ".", "..", 0, 1, 2 and the folder's own 3 listed, four names are counted and 3 is
    // returned.
    long n = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') ++n;
    ::closedir(dir);
    return n - 1;  // the folder's own descriptor
}

}  // namespace

void RaiseDescriptorLimit() noexcept {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    rlim_t want = lim.rlim_max;
    if (want == RLIM_INFINITY) {
        want = KernelMost();
        if (want == 0) return;
    }
    // The limit is only ever raised. If setrlimit fails, the old one stays in force.
    if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur >= want) return;
    lim.rlim_cur = want;
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

std::size_t FreeDescriptors() noexcept {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
    rlim_t limit = lim.rlim_cur;
    if (limit == RLIM_INFINITY) {
        limit = KernelMost();
        if (limit == 0) limit = rlim_t{1} << 20;
    }
    // Without /proc each number below the limit is probed; F_GETFD fails on one that is not open.
    long open = OpenDescriptors();
    if (open < 0) {
        open = 0;
        for (rlim_t fd = 0; fd < limit; ++fd)
            if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
    }
    const auto used = static_cast<rlim_t>(open);
    // A limit lowered after the files were opened can lie below the count, and the unsigned
    // difference would then wrap round. With a limit of 1024 and 3 open, 1021 are free.
    return used >= limit ? 0 : static_cast<std::size_t>(limit - used);
}
