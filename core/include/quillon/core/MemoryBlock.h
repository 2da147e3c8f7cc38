#pragma once
// Large blocks of fresh memory straight from the system, for the bytes of
// long lists: pages that are never touched cost nothing, and blocks of
// some megabytes sit on huge pages where the kernel offers them (the sort
// and the output visit the lines in any order and miss the address cache
// less, and a fresh huge page costs one fault where 512 small ones cost
// 512). The contents start as zero bytes.
#include <cstddef>
#include <memory>
#include <new>

// Throws std::bad_alloc.
std::shared_ptr<char> AllocateBlock(std::size_t bytes);

// From this size on a block is mapped on its own, on huge pages.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
// A mapping of `bytes` (kHugePage or more), aligned to a huge page, and
// its release with the same size. MapHuge throws std::bad_alloc.
void* MapHuge(std::size_t bytes);
void UnmapHuge(void* block, std::size_t bytes) noexcept;

// An allocator for long arrays (a list's line records): arrays of a huge
// page or more are mappings of their own (MapHuge), smaller ones come from
// the heap.
template <class T>
struct TBlockAllocator {
    using value_type = T;
    TBlockAllocator() noexcept = default;
    template <class U>
    TBlockAllocator(const TBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kHugePage ? MapHuge(bytes) : ::operator new(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kHugePage)
            UnmapHuge(p, bytes);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const TBlockAllocator<U>&) const noexcept { return true; }
};
