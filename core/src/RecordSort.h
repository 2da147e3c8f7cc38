#pragma once
// The line list's sort: records ordered by a key of their line under the
// line comparison, in place.
#include <atomic>
#include <cstddef>

#include "quillon/core/StringList.h"

// Sorts lines[0, n) ascending by key(line); lines whose keys compare equal
// end up in no particular order. Extra memory: 8 bytes a line. Throws
// EAbort, leaving the records in some order, when `abort` becomes true.
void SortLineRecords(TStringList::Line* lines, std::size_t n, TStringList::KeyFn key,
                     const std::atomic<bool>* abort);
