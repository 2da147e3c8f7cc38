#pragma once
// A filter in front of a hash set whose slots are too many for the nearest
// caches: two bits of each member's hash, both in one 64-bit word, in a
// table of 16 bits a member that stays in the cache where the slots do
// not. A value that is no member finds one of its bits clear some 98 times
// in 100, at the cost of one read.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class THashFilter {
public:
    // Room for `members`, every bit clear.
    void Size(std::size_t members) {
        const std::size_t bits = std::bit_ceil(std::max<std::size_t>(64, 16 * members));
        words_.assign(bits / 64, 0);
        mask_ = bits / 64 - 1;
    }
    // No filter: MayHold is not to be asked.
    void Drop() noexcept { words_.clear(); }
    bool Empty() const noexcept { return words_.empty(); }

    void Add(std::uint64_t hash) noexcept { words_[Word(hash)] |= Bits(hash); }
    // False when the value of this hash is surely no member.
    bool MayHold(std::uint64_t hash) const noexcept { return (words_[Word(hash)] & Bits(hash)) == Bits(hash); }
    void Prefetch(std::uint64_t hash) const noexcept { __builtin_prefetch(&words_[Word(hash)]); }
    std::size_t Bytes() const noexcept { return words_.capacity() * sizeof(std::uint64_t); }

private:
    std::size_t Word(std::uint64_t hash) const noexcept { return static_cast<std::size_t>((hash >> 6) & mask_); }
    static std::uint64_t Bits(std::uint64_t hash) noexcept {
        return (std::uint64_t{1} << (hash & 63)) | (std::uint64_t{1} << ((hash >> 34) & 63));
    }

    std::vector<std::uint64_t> words_;
    std::uint64_t mask_ = 0;  // the words less one
};
