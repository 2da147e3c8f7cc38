#pragma once
// A set of lines under the line comparison (whole lines, letter case
// ignored), holding views: the bytes stay where they were read and must
// outlive the set. Used by exclusion (the exclusion file's lines) and by
// dedupe --keep-order (the lines seen so far).
#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <string_view>
#include <vector>

#include "RunContext.h"
#include "quillon/core/Compare.h"
#include "quillon/core/HashFilter.h"

namespace tidy::detail {

// Sets bit 5 of every byte: A..Z become a..z, so texts that the line
// comparison finds equal give equal words (other bytes may meet too,
// '@' and '`' for one; the comparison after the hash tells them apart).
inline std::uint64_t FoldWord(std::uint64_t w) noexcept { return w | 0x2020202020202020ull; }

inline std::uint64_t Load8(const char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// A hash of the bytes, eight at a time, with bit 5 of each set: texts that
// the line comparison finds equal hash equally.
inline std::uint64_t FoldedLineHash(std::string_view s) noexcept {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = (n + 1) * 0xC2B2AE3D27D4EB4Full;
    if (n >= 8) {
        for (; n > 8; p += 8, n -= 8) {
            h = (h ^ FoldWord(Load8(p))) * kMul;
            h ^= h >> 32;
        }
        // The last 8 bytes, of which the first 8 - n were hashed already.
        const std::uint64_t last = Load8(p + n - 8) >> (8 * (8 - n));
        h = (h ^ FoldWord(last)) * kMul;
    } else if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ FoldWord(w)) * kMul;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

// The slots of a hash table, in zeroed pages straight from the system (all
// bits 0 is a free slot): a page costs only once it is used, and a large
// table asks for huge pages, as its slots are reached at random.
template <class Slot>
class SlotTable {
public:
    SlotTable() = default;
    explicit SlotTable(std::size_t n) : n_(n) {
        void* p = ::mmap(nullptr, n * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        if (n * sizeof(Slot) >= (std::size_t{2} << 20)) ::madvise(p, n * sizeof(Slot), MADV_HUGEPAGE);
        p_ = static_cast<Slot*>(p);
    }
    ~SlotTable() {
        if (p_) ::munmap(p_, n_ * sizeof(Slot));
    }
    SlotTable(SlotTable&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
    SlotTable& operator=(SlotTable&& o) noexcept {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
        return *this;
    }
    Slot& operator[](std::size_t i) noexcept { return p_[i]; }
    const Slot& operator[](std::size_t i) const noexcept { return p_[i]; }
    std::size_t size() const noexcept { return n_; }

private:
    Slot* p_ = nullptr;
    std::size_t n_ = 0;
};

// The slots for `expected` lines at most half full.
inline std::size_t SlotsFor(std::uint64_t expected) noexcept {
    std::size_t capacity = 16;
    while (capacity / 2 < expected) capacity *= 2;
    return capacity;
}

// An open-addressing table of views, keyed by the folded hash and compared
// with cmp::SameText. A slot is 16 bytes; the table is sized for the lines
// expected at most half full, and doubles when it passes three quarters.
class LineSet {
public:
    explicit LineSet(const RunContext& ctx, std::uint64_t expected = 0) : ctx_(ctx) {
        slots_ = SlotTable<Slot>(SlotsFor(expected));
        mask_ = slots_.size() - 1;
    }

    // True when no equal line was in the set: the line is added.
    bool Insert(std::string_view line) { return Insert(line, FoldedLineHash(line)); }

    // The same in two steps, for a caller that looks some lines ahead: the
    // hash, whose slot can be fetched into the cache (Prefetch) while other
    // lines are handled, then the insertion with it.
    static std::uint64_t Hash(std::string_view line) noexcept { return FoldedLineHash(line); }
    void Prefetch(std::uint64_t hash) const noexcept { __builtin_prefetch(&slots_[hash & mask_]); }
    bool Insert(std::string_view line, std::uint64_t h) {
        if (line.size() > kMaxLen) {
            if (ContainsLong(line)) return false;
            long_.push_back(line);
            return true;
        }
        const std::uint32_t check = Check(h);
        const auto len = static_cast<std::uint32_t>(line.size());
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.check == 0) {
                filter_.Drop();  // it would not know the new line
                s = Slot{line.data(), len, check};
                if (++count_ > slots_.size() / 4 * 3) Grow();
                return true;
            }
            if (s.check == check && s.len == len && cmp::SameText({s.data, s.len}, line)) return false;
        }
    }

    // For a set that is only looked into once it is filled (exclusion; an
    // insertion drops the filter): a filter in front of the slots, which
    // the nearest caches do not hold. A line not in the set then mostly
    // costs one read there.
    void BuildFilter() {
        filter_.Size(count_);
        for (std::size_t k = 0; k < slots_.size(); ++k) {
            const Slot& s = slots_[k];
            if (s.check != 0) filter_.Add(FilterHash(FoldedLineHash({s.data, s.len})));
        }
    }

    bool Contains(std::string_view line) const noexcept {
        if (line.size() > kMaxLen) return ContainsLong(line);
        const std::uint64_t h = FoldedLineHash(line);
        if (!filter_.Empty() && !filter_.MayHold(FilterHash(h))) return false;
        const std::uint32_t check = Check(h);
        const auto len = static_cast<std::uint32_t>(line.size());
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.check == 0) return false;
            if (s.check == check && s.len == len && cmp::SameText({s.data, s.len}, line)) return true;
        }
    }

private:
    struct Slot {
        const char* data = nullptr;
        std::uint32_t len = 0;
        std::uint32_t check = 0;  // 0: free; else high hash bits, never 0
    };

    static constexpr std::size_t kMaxLen = 0xFFFFFFFFu;

    static std::uint32_t Check(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h >> 32) | 1u; }
    // The filter takes its bits from the hash's low ones, which choose the
    // slot here: turned, they are other bits of the hash.
    static std::uint64_t FilterHash(std::uint64_t h) noexcept { return std::rotr(h, 20); }

    // Twice the slots; every line placed again.
    void Grow() {
        SlotTable<Slot> old(slots_.size() * 2);
        std::swap(old, slots_);
        mask_ = slots_.size() - 1;
        std::uint64_t moved = 0;
        for (std::size_t k = 0; k < old.size(); ++k) {
            const Slot& s = old[k];
            if (s.check == 0) continue;
            if (++moved % kCancelEvery == 0) ctx_.CheckCancel();
            std::size_t i = FoldedLineHash({s.data, s.len}) & mask_;
            while (slots_[i].check != 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    bool ContainsLong(std::string_view line) const noexcept {
        for (std::string_view l : long_)
            if (cmp::SameText(l, line)) return true;
        return false;
    }

    const RunContext& ctx_;
    SlotTable<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::vector<std::string_view> long_;  // lines of 4 GiB or more
    THashFilter filter_;  // BuildFilter's; empty without one
};

// A set like LineSet in slots of 8 bytes, for the many lines that dedupe
// --keep-order has seen: a slot packs a line's address (47 bits, where
// user space ends), its length (8 bits) and 9 more bits of its hash. Lines
// of 255 bytes or more, or at an address that does not fit, go to a LineSet
// of their own.
class CompactLineSet {
public:
    explicit CompactLineSet(const RunContext& ctx, std::uint64_t expected = 0) : ctx_(ctx), others_(ctx) {
        slots_ = SlotTable<std::uint64_t>(SlotsFor(expected));
        mask_ = slots_.size() - 1;
    }

    // True when no equal line was in the set: the line is added.
    bool Insert(std::string_view line) { return Insert(line, FoldedLineHash(line)); }
    // The same in two steps, as LineSet's.
    static std::uint64_t Hash(std::string_view line) noexcept { return FoldedLineHash(line); }
    void Prefetch(std::uint64_t hash) const noexcept { __builtin_prefetch(&slots_[hash & mask_]); }
    bool Insert(std::string_view line, std::uint64_t h) {
        const auto address = reinterpret_cast<std::uintptr_t>(line.data());
        if (line.size() >= kLongLen || address == 0 || (address & ~kAddressMask) != 0)
            return others_.Insert(line, h);
        const std::uint64_t rest = Rest(h, line.size());
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const std::uint64_t s = slots_[i];
            if (s == 0) {
                slots_[i] = rest | address;
                if (++count_ > slots_.size() / 4 * 3) Grow();
                return true;
            }
            if ((s & ~kAddressMask) == rest && cmp::SameText({Address(s), line.size()}, line)) return false;
        }
    }

private:
    static constexpr unsigned kAddressBits = 47;
    static constexpr std::uint64_t kAddressMask = (std::uint64_t{1} << kAddressBits) - 1;
    static constexpr std::size_t kLongLen = 0xFF;

    // The slot's bits above the address: 9 bits of the hash that its
    // place does not use, and the length.
    static std::uint64_t Rest(std::uint64_t h, std::size_t len) noexcept {
        return ((h >> 55) << 8 | len) << kAddressBits;
    }
    static const char* Address(std::uint64_t s) noexcept {
        return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(s & kAddressMask));
    }

    // Twice the slots; every line placed again.
    void Grow() {
        SlotTable<std::uint64_t> old(slots_.size() * 2);
        std::swap(old, slots_);
        mask_ = slots_.size() - 1;
        std::uint64_t moved = 0;
        for (std::size_t k = 0; k < old.size(); ++k) {
            const std::uint64_t s = old[k];
            if (s == 0) continue;
            if (++moved % kCancelEvery == 0) ctx_.CheckCancel();
            const std::size_t len = (s >> kAddressBits) & 0xFF;
            std::size_t i = FoldedLineHash({Address(s), len}) & mask_;
            while (slots_[i] != 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    const RunContext& ctx_;
    SlotTable<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    LineSet others_;
};

}  // namespace tidy::detail
