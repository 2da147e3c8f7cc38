#pragma once
// Test seams of the engine: switches that tests set to reach paths that
// real inputs reach only at sizes too large for a test. Every switch is off
// (0) until a test sets it; Reset() sets them all off again. Each is read
// where the code it steers runs, from any thread.
#include <atomic>
#include <cstddef>

namespace tidy::seams {

struct Switches {
    // The most sorted parts one merge pass reads, in place of what the
    // memory budget allows (at least 2).
    std::atomic<std::size_t> mergeWidth{0};
    // What split --by-domain's buffers may hold before they are spilled, in
    // place of the real allowance.
    std::atomic<std::size_t> domainBuffers{0};

    void Reset() noexcept {
        mergeWidth = 0;
        domainBuffers = 0;
    }
};

// The one set of switches of the process.
inline Switches& Get() noexcept {
    static Switches switches;
    return switches;
}

}  // namespace tidy::seams
