#pragma once
// The pieces of a cut list (lines of a piece sort before those of the next
// one), sorted by two threads side by side, each taking the next piece.
// With an output, the pieces are taken in their order and this thread
// writes each one as soon as it and the ones before it are sorted, so that
// the writing, which waits on the memory for every line, runs while the
// other thread still sorts; the output enters its phase once every piece
// is sorted.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Output.h"

namespace tidy::detail {

// Sorts piece i, with room for the sort keys of `keyRoom` lines.
using PieceSorter = std::function<void(std::size_t i, std::uint64_t* keys)>;

// `ends[i]` is where piece i ends in the list; what lies between the pieces
// is in place already. Rethrows the first failure of either thread once
// both have stopped.
void SortPieces(const std::vector<std::size_t>& ends, std::size_t keyRoom, const PieceSorter& sortPiece,
                SortedOutput* output);

}  // namespace tidy::detail
