#pragma once
// The line list's sort: records ordered by a key of their line under the
// line comparison, in place.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "quillon/core/LineRecord.h"

// Sorts lines[0, n) ascending by key(line); lines whose keys compare equal
// end up in no particular order, or with TEqualOrder::ByTag in ascending
// order of their tags read as unsigned numbers. Extra memory: 8 bytes a
// line, in `keys` when given (room for n keys). Throws EAbort, leaving the
// records in some order, when `abort` becomes true. `placed`, when given,
// grows as lines reach their place, by n in all, some tenths of a
// millisecond apart: a progress count that several sorts may share.
void SortLineRecords(TLineRecord* lines, std::size_t n, TLineKeyFn key, const std::atomic<bool>* abort,
                     TEqualOrder equal = TEqualOrder::Any, std::uint64_t* keys = nullptr,
                     std::atomic<std::uint64_t>* placed = nullptr);
