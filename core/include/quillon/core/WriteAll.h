#pragma once
// The one loop that writes a run of bytes to a descriptor until all are out.
#include <cstddef>
#include <string_view>

#include "quillon/core/Seams.h"

struct TWriteOutcome {
    std::size_t written = 0;  // the bytes that went out, also when it failed
    int error = 0;            // 0, or the errno value of the write that failed
};

// Writes all of `bytes` to `fd`. Goes on after EINTR, and after EAGAIN
// once the descriptor takes more (one that another program set
// non-blocking, a shared standard output). A write that takes nothing
// fails with ENOSPC, as a full file system. `fault`, a test's (Seams.h), is
// asked before every write(2).
TWriteOutcome WriteAll(int fd, std::string_view bytes, core::seams::WriteFault fault = nullptr) noexcept;
