#include "quillon/core/StdDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quillon/core/SameFile.h"

TClosedStd EnsureStdDescriptors() noexcept {
    TClosedStd closed;
    bool* const flags[] = {&closed.in, &closed.out, &closed.err};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        *flags[fd] = true;
        // open() takes the lowest free descriptor: this one, as the lower
        // ones are open by now. Without /dev/null (a bare chroot) the root
        // folder holds the place: reading it fails, writing it too.
        int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got < 0) got = ::open("/", O_RDONLY | O_DIRECTORY);
        if (got != fd) {
            if (got >= 0) ::close(got);
            closed.filled = false;
            return closed;
        }
    }
    return closed;
}

bool NamesStandardOutput(const std::string& path, int standardOutput) noexcept {
    return path == "-" || NamesDescriptor(path, standardOutput);
}

bool IsPipeOrTerminal(int fd) noexcept {
    struct stat st;
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::isatty(fd) == 1);
}
