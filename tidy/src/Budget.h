#pragma once
// How group, sort and dedupe share out their memory budget.
#include <cstddef>
#include <cstdint>

namespace tidy::detail {

struct MemoryPlan {
    std::uint64_t budget = 0;
    std::size_t readBlock = 0;    // the largest block the sources are read into, padding included
    std::size_t spillBuffer = 0;  // the write buffer of a spill file
    std::size_t mergeBuffer = 0;  // the read buffer of each part a merge reads
    std::size_t mergeWidth = 0;   // the most parts one merge pass reads (2 or more)

    // What the lines held in memory may take (their blocks, 16-byte
    // records and 8-byte sort keys): the budget less room for one more
    // read block and the spill file's buffer.
    std::uint64_t HoldLimit() const noexcept { return budget - readBlock - spillBuffer; }
};

// The plan for a budget of `budget` bytes; 0 means the default.
MemoryPlan PlanMemory(std::uint64_t budget);

}  // namespace tidy::detail
