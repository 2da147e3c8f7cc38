/*
 * Hands out zeroed memory: small blocks come from calloc, those of kHugePage bytes or more from an
 * anonymous mapping aligned for huge pages. AllocateBlock() ties each block to the deleter that
 * fits its source; a block taken straight from MapHuge() must go to UnmapHuge() with the same byte
 * count.
 */
#include "quillon/core/MemoryBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* MapHuge(std::size_t bytes) {
    const std::size_t size = Rounded(bytes);
    void* p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // Aligned to a huge page; what lies outside is given back.
    auto* raw = static_cast<char*>(p);
    // With raw three quarters of a huge page past a boundary, one quarter is cut off in front and
    // three quarters behind.
    char* block = raw + (kHugePage - reinterpret_cast<std::uintptr_t>(raw) % kHugePage) % kHugePage;
    if (block > raw) ::munmap(raw, static_cast<std::size_t>(block - raw));
    const auto tail = static_cast<std::size_t>(raw + size + kHugePage - (block + size));
    if (tail > 0) ::munmap(block + size, tail);
    ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void UnmapHuge(void* block, std::size_t bytes) noexcept { ::munmap(block, Rounded(bytes)); }

std::shared_ptr<char> AllocateBlock(std::size_t bytes) {
    // Thus a null from calloc can only mean that memory ran out.
    if (bytes == 0) bytes = 1;
    if (bytes < kHugePage) {
        void* p = std::calloc(bytes, 1);
        if (!p) throw std::bad_alloc();
        return std::shared_ptr<char>(static_cast<char*>(p), [](char* b) { std::free(b); });
    }
    char* block = static_cast<char*>(MapHuge(bytes));
    return std::shared_ptr<char>(block, [bytes](char* b) { UnmapHuge(b, bytes); });
}
