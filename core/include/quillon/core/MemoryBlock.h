#pragma once
// Large blocks of fresh memory straight from the system, for the bytes of
// long lists: pages that are never touched cost nothing, and blocks of
// some megabytes sit on huge pages where the kernel offers them (the sort
// and the output visit the lines in any order and miss the address cache
// less). The contents start as zero bytes.
#include <cstddef>
#include <memory>

// Throws std::bad_alloc.
std::shared_ptr<char> AllocateBlock(std::size_t bytes);
