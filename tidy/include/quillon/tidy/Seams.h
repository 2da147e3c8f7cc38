#pragma once
// Test seams of the engine: settings that tests change to reach paths that
// real inputs reach only at sizes too large for a test.
#include <cstddef>

namespace tidy::seams {

// The most sorted parts one merge pass reads, in place of what the memory
// budget allows (at least 2); 0 goes back to the budget's.
void SetMergeWidth(std::size_t width) noexcept;

}  // namespace tidy::seams
