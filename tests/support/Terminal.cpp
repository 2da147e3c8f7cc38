/*
 * Opens a pseudo-terminal pair on the first call and returns the same terminal-side descriptor
 * from later ones.
 */
#include "Terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace testsupport {

int Terminal() {
    // The static initializer runs once even with concurrent callers; if it throws, the next call
    // tries again.
    static const int side = [] {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The terminal side can be opened only after these grant and unlock steps.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            throw std::system_error(errno, std::generic_category(), "posix_openpt");
        const char* name = ::ptsname(master);
        const int fd = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "open the terminal side");
        return fd;  // the other side stays open with it, for the process's life
    }();
    return side;
}

}  // namespace testsupport
