#pragma once
// Clean's quick path: most lines of a list are plain ASCII addresses, and
// one look at 64 bytes at once tells whether a line is one (SSE2). What it
// does not take goes through the full checks, which give the same answer
// for every line it takes.
#include <cstddef>

namespace tidy::detail {

// A plain address: letters, digits, ".", "-", "_" and "+" before its one
// "@", letters, digits, inner hyphens and single dots after it, two labels
// or more, a top-level label not all digits, no "--" in the domain (an
// A-label, maybe), 63 bytes at most.
struct QuickAddress {
    std::size_t at = 0;          // where the "@" stands
    std::size_t domainEnd = 0;   // where the domain ends, before a trailing dot
    bool upperDomain = false;    // the domain holds A..Z
};

// Whether the `len` bytes at `p` are a plain address; `p` must be followed
// by readable bytes up to p + 64.
bool ReadQuickAddress(const char* p, std::size_t len, QuickAddress& out) noexcept;

inline constexpr std::size_t kQuickBytes = 64;

}  // namespace tidy::detail
