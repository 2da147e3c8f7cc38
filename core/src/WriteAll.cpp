/*
 * Writes a whole byte string to a descriptor, resuming after short writes, interruptions and a
 * full non-blocking descriptor, and reports the bytes written together with the error that stopped
 * it.
 */
#include "quillon/core/WriteAll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Waits until `fd` takes more bytes: its reader lags.
void WaitWritable(int fd) {
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

TWriteOutcome WriteAll(int fd, std::string_view bytes, core::seams::WriteFault fault) noexcept {
    TWriteOutcome outcome;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n;
        // An injected errno value replaces the write and takes the same paths below as a real
        // failure.
        if (const int injected = fault ? fault(left) : 0; injected != 0) {
            errno = injected;
            n = -1;
        } else {
            n = ::write(fd, p, left);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitWritable(fd);
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno; ending with ENOSPC keeps the loop from spinning.
            outcome.error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        outcome.written += static_cast<std::size_t>(n);
    }
    return outcome;
}
