#include "RecordSort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/MemoryBlock.h"

namespace {

constexpr std::size_t kPrefetchAhead = 16;  // lines

// The sort: an in-place most-significant-byte radix sort of the records
// themselves, moving each record together with an 8-byte key that holds
// the folded bytes of its sort key from `depth` on. Sorting works on the
// keys alone for 8 bytes before they are refilled from the lines, so the
// lines' bytes are read once per 8 bytes of shared prefix; short ranges
// finish with an insertion sort. Extra memory: the keys, 8 bytes a line.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// A..Z to a..z in each of 8 bytes.
inline std::uint64_t Fold8(std::uint64_t x) noexcept {
    const std::uint64_t low = x & (0x7F * kOnes);
    const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = atLeastA & ~aboveZ & ~x & (0x80 * kOnes);
    return x | (upper >> 2);
}

// The folded bytes of `s` from `depth` on, big-endian, padded with zeros.
inline std::uint64_t KeyBytes(std::string_view s, std::size_t depth) noexcept {
    if (depth >= s.size()) return 0;
    // Fewer than 8 bytes are read in loads that stay inside the text and
    // overlap, not copied: a copy of a variable size is a call (short keys,
    // such as most domains, take this way every time).
    const char* p = s.data() + depth;
    const std::size_t n = s.size() - depth;
    std::uint64_t v = 0;
    if (n >= 8) {
        std::memcpy(&v, p, 8);
    } else if (s.size() >= 8) {  // the last 8 bytes of the text, the earlier ones shifted out
        std::memcpy(&v, s.data() + s.size() - 8, 8);
        v >>= 8 * (8 - n);
    } else if (n >= 4) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        v = lo | (std::uint64_t{hi} << (8 * (n - 4)));
    } else {
        v = static_cast<unsigned char>(p[0]) | (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << (8 * (n / 2))) |
            (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << (8 * (n - 1)));
    }
    return __builtin_bswap64(Fold8(v));
}

class RecordSorter {
public:
    RecordSorter(TLineRecord* lines, std::uint64_t* keys, TLineKeyFn key, const std::atomic<bool>* abort,
                 TEqualOrder equal, std::atomic<std::uint64_t>* placed)
        : lines_(lines),
          keys_(keys),
          key_(key),
          abort_(abort),
          placed_(placed),
          byTag_(equal == TEqualOrder::ByTag) {}

    void Run(std::size_t n) {
        // The lines of a piece of a cut list lie far apart: each is asked
        // for ahead of its turn.
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kPrefetchAhead < n) __builtin_prefetch(lines_[i + kPrefetchAhead].data);
            keys_[i] = KeyBytes(KeyOf(lines_[i]), 0);
            Tick();
        }
        todo_.push_back({0, n, 0, 0, false});
        while (!todo_.empty()) {
            const Range r = todo_.back();
            todo_.pop_back();
            SortRange(r);
        }
        ResolveTies();
        ReportPlaced();
    }

private:
    using Line = TLineRecord;

    // The abort flag is read once per kPollEvery steps of work (a step
    // being a record read or moved): some tenths of a millisecond.
    static constexpr std::uint32_t kPollEvery = 1u << 16;
    void Tick(std::uint32_t steps = 1) {
        if (untilPoll_ > steps) {
            untilPoll_ -= steps;
            return;
        }
        untilPoll_ = kPollEvery;
        if (abort_ && abort_->load(std::memory_order_relaxed)) throw EAbort();
        ReportPlaced();
    }
    // Lines in their place, up to the order of equal keys (ResolveTies):
    // counted here as their ranges leave the work, told at each poll.
    void Placed(std::size_t lines) noexcept { placedSinceReport_ += lines; }
    void ReportPlaced() noexcept {
        if (placed_ && placedSinceReport_ > 0) placed_->fetch_add(placedSinceReport_, std::memory_order_relaxed);
        placedSinceReport_ = 0;
    }
    // Every line of [a, b) agrees, folded and padded with zeros, on the
    // bytes before depth + byte; the keys hold the bytes from `depth` on.
    // In a range of tags the lines are equal and the keys hold their tags
    // in their first four bytes.
    struct Range {
        std::size_t a, b, depth;
        unsigned byte;
        bool tags;
    };
    // Runs of equal keys in finished short ranges; their order needs the
    // lines' bytes. They wait in batches, so that the lines of the next runs
    // are fetched from memory while a run is sorted.
    struct Tie {
        std::size_t a, b, depth;
    };
    static constexpr std::size_t kSmall = 24;
    static constexpr std::size_t kDistributeAhead = 8;  // records
    static constexpr std::size_t kTieBatch = 512;
    static constexpr std::size_t kTieAhead = 8;

    std::string_view KeyOf(const Line& l) const { return key_(l.View()); }

    void SortRange(Range r) {
        std::size_t a = r.a, depth = r.depth;
        const std::size_t b = r.b;
        unsigned byte = r.byte;
        const bool tags = r.tags;
        for (;;) {
            if (b - a <= kSmall) {
                InsertionSort(a, b, depth, tags);
                Placed(b - a);
                return;
            }
            if (byte == 8) {
                if (tags) {  // equal tags: any order
                    Placed(b - a);
                    return;
                }
                depth += 8;
                byte = 0;
                for (std::size_t i = a; i < b; ++i) {
                    if (i + kPrefetchAhead < b) __builtin_prefetch(lines_[i + kPrefetchAhead].data + depth);
                    keys_[i] = KeyBytes(KeyOf(lines_[i]), depth);
                    Tick();
                }
            }
            // Key bytes that every line shares are passed over at once (a
            // domain shared by millions of lines), up to a zero byte, which
            // may be the end of some lines.
            const std::uint64_t k0 = keys_[a];
            std::uint64_t diff = 0;
            for (std::size_t i = a; i < b;) {
                const std::size_t end = std::min<std::size_t>(b, i + kPollEvery);
                Tick(static_cast<std::uint32_t>(end - i));
                for (; i < end; ++i) diff |= keys_[i] ^ k0;
            }
            const unsigned shared = diff == 0 ? 8 : static_cast<unsigned>(__builtin_clzll(diff)) / 8;
            while (byte < shared && (tags || ((k0 >> (56 - 8 * byte)) & 0xFF) != 0)) ++byte;
            if (byte == 8) continue;
            const unsigned shift = 56 - 8 * byte;
            std::size_t count[256] = {};
            for (std::size_t i = a; i < b;) {
                const std::size_t end = std::min<std::size_t>(b, i + kPollEvery);
                Tick(static_cast<std::uint32_t>(end - i));
                for (; i < end; ++i) ++count[(keys_[i] >> shift) & 0xFF];
            }
            const unsigned first = (k0 >> shift) & 0xFF;
            if (count[first] == b - a) {  // one byte value: nothing moves
                if (first == 0 && !tags) a = SplitEnded(a, b, depth + byte);
                ++byte;
                continue;
            }
            Distribute(a, b, shift, count);
            std::size_t pos = a;
            for (unsigned d = 0; d < 256; ++d) {
                std::size_t start = pos;
                pos += count[d];
                if (d == 0 && count[d] > 1 && !tags) start = SplitEnded(start, pos, depth + byte);
                if (pos - start > 1)
                    todo_.push_back({start, pos, depth, byte + 1, tags});
                else
                    Placed(pos - start);
            }
            return;
        }
    }

    // American flag sort of [a, b) by the key byte at `shift`.
    void Distribute(std::size_t a, std::size_t b, unsigned shift, const std::size_t* count) {
        std::size_t head[256], tail[256];
        std::size_t pos = a;
        for (unsigned d = 0; d < 256; ++d) {
            head[d] = pos;
            pos += count[d];
            tail[d] = pos;
        }
        (void)b;
        for (unsigned d = 0; d < 256; ++d) {
            while (head[d] < tail[d]) {
                std::uint64_t k = keys_[head[d]];
                unsigned dk = (k >> shift) & 0xFF;
                if (dk == d) {
                    ++head[d];
                    continue;
                }
                Line l = lines_[head[d]];
                do {
                    const std::size_t h = head[dk]++;
                    // Each bucket fills from its front: the slots it fills
                    // next come into the cache meanwhile.
                    __builtin_prefetch(&keys_[h + kDistributeAhead], 1);
                    __builtin_prefetch(&lines_[h + kDistributeAhead], 1);
                    std::swap(k, keys_[h]);
                    std::swap(l, lines_[h]);
                    dk = (k >> shift) & 0xFF;
                    Tick();
                } while (dk != d);
                keys_[head[d]] = k;
                lines_[head[d]] = l;
                ++head[d];
            }
        }
    }

    // Lines of [a, b) whose zero byte at `at` is padding end exactly there
    // (a shorter one would have been split off at its own end): they are
    // equal and go first; when asked, they are then sorted by the bytes of
    // their tags as by four more key bytes (one domain may hold millions of
    // lines). Returns where the lines that go on begin.
    std::size_t SplitEnded(std::size_t a, std::size_t b, std::size_t at) {
        std::size_t mid = a;
        for (std::size_t i = a; i < b; ++i) {
            if (KeyOf(lines_[i]).size() > at) continue;
            std::swap(keys_[i], keys_[mid]);
            std::swap(lines_[i], lines_[mid]);
            ++mid;
        }
        if (byTag_ && mid - a > 1)
            TagKeys(a, mid, at);
        else
            Placed(mid - a);
        return mid;
    }

    // Equal lines go on as a range of tags: their keys become their tags
    // less the least of them, shifted up so that the first key byte is the
    // first that tells them apart.
    void TagKeys(std::size_t a, std::size_t b, std::size_t depth) {
        std::uint32_t lo = TagOrder(lines_[a]), hi = lo;
        for (std::size_t i = a; i < b; ++i) {
            lo = std::min(lo, TagOrder(lines_[i]));
            hi = std::max(hi, TagOrder(lines_[i]));
            Tick();
        }
        const int shift = hi == lo ? 32 : __builtin_clzll(std::uint64_t{hi} - lo);
        for (std::size_t i = a; i < b; ++i) {
            keys_[i] = (std::uint64_t{TagOrder(lines_[i])} - lo) << shift;
            Tick();
        }
        todo_.push_back({a, b, depth, 0, true});
    }

    static std::uint32_t TagOrder(const Line& l) noexcept { return static_cast<std::uint32_t>(l.tag); }

    // Lines whose keys agree, zero-padded, up to depth + 8: compare on from
    // where the shorter one may end.
    bool Less(std::string_view sx, const Line& x, std::string_view sy, const Line& y, std::size_t depth) const {
        const std::size_t from = std::min({depth + 8, sx.size(), sy.size()});
        const int c = cmp::CompareText(sx.substr(from), sy.substr(from));
        return c < 0 || (c == 0 && byTag_ && TagOrder(x) < TagOrder(y));
    }

    // Lines whose keys agree up to depth + 8: equal, compared from there.
    static bool SameFrom(std::string_view sx, std::string_view sy, std::size_t depth) noexcept {
        if (sx.size() != sy.size()) return false;
        const std::size_t from = std::min(depth + 8, sx.size());
        return cmp::CompareText(sx.substr(from), sy.substr(from)) == 0;
    }

    // Sorts a short range by its keys; runs of equal keys of lines are left
    // for ResolveTies(), equal tags stay as they are.
    void InsertionSort(std::size_t a, std::size_t b, std::size_t depth, bool tags) {
        for (std::size_t i = a + 1; i < b; ++i) {
            const std::uint64_t k = keys_[i];
            const Line l = lines_[i];
            std::size_t j = i;
            while (j > a && k < keys_[j - 1]) {
                keys_[j] = keys_[j - 1];
                lines_[j] = lines_[j - 1];
                --j;
            }
            keys_[j] = k;
            lines_[j] = l;
        }
        if (tags) return;
        for (std::size_t s = a; s < b;) {
            std::size_t e = s + 1;
            while (e < b && keys_[e] == keys_[s]) ++e;
            if (e - s > 1) {
                ties_.push_back({s, e, depth});
                if (ties_.size() == kTieBatch) ResolveTies();
            }
            s = e;
        }
    }

    void Prefetch(const Tie& t) const {
        for (std::size_t i = t.a; i < t.b; ++i) {
            __builtin_prefetch(lines_[i].data);
            if (lines_[i].len > 0) __builtin_prefetch(lines_[i].data + lines_[i].len - 1);
        }
    }

    static void SortByTag(Line* run, std::size_t m) noexcept {
        for (std::size_t i = 1; i < m; ++i) {
            const Line l = run[i];
            std::size_t j = i;
            for (; j > 0 && TagOrder(l) < TagOrder(run[j - 1]); --j) run[j] = run[j - 1];
            run[j] = l;
        }
    }

    void ResolveTies() {
        const std::size_t n = ties_.size();
        for (std::size_t t = 0; t < n && t < kTieAhead; ++t) Prefetch(ties_[t]);
        for (std::size_t t = 0; t < n; ++t) {
            if (t + kTieAhead < n) Prefetch(ties_[t + kTieAhead]);
            const Tie& tie = ties_[t];
            Tick();
            // The keys of the run, found once (a key function may search
            // its line).
            Line* run = lines_ + tie.a;
            const std::size_t m = tie.b - tie.a;
            std::string_view keyOf[kSmall];
            for (std::size_t i = 0; i < m; ++i) keyOf[i] = KeyOf(run[i]);
            // A run of equal lines (a list that holds each line many times)
            // is ordered by its tags alone: one comparison a line instead of
            // some m / 4, and the text is not read again.
            std::size_t same = 1;
            while (same < m && SameFrom(keyOf[same], keyOf[0], tie.depth)) ++same;
            if (same == m) {
                if (byTag_) SortByTag(run, m);
                continue;
            }
            for (std::size_t i = 1; i < m; ++i) {
                const Line l = run[i];
                const std::string_view k = keyOf[i];
                std::size_t j = i;
                while (j > 0 && Less(k, l, keyOf[j - 1], run[j - 1], tie.depth)) {
                    run[j] = run[j - 1];
                    keyOf[j] = keyOf[j - 1];
                    --j;
                }
                run[j] = l;
                keyOf[j] = k;
            }
        }
        ties_.clear();
    }

    Line* lines_;
    std::uint64_t* keys_;
    TLineKeyFn key_;
    const std::atomic<bool>* abort_;
    std::atomic<std::uint64_t>* placed_;
    std::uint64_t placedSinceReport_ = 0;
    const bool byTag_;
    std::uint32_t untilPoll_ = kPollEvery;
    std::vector<Range> todo_;
    std::vector<Tie> ties_;
};

}  // namespace

void SortLineRecords(TLineRecord* lines, std::size_t n, TLineKeyFn key, const std::atomic<bool>* abort,
                     TEqualOrder equal, std::uint64_t* keys, std::atomic<std::uint64_t>* placed) {
    if (n < 2) {
        if (placed) placed->fetch_add(n, std::memory_order_relaxed);
        return;
    }
    // Keys of its own take fresh pages of the system, huge ones for a long
    // list, which come cleared: a vector would clear them once more.
    std::shared_ptr<char> own;
    if (!keys) {
        own = AllocateBlock(n * sizeof(std::uint64_t));
        keys = reinterpret_cast<std::uint64_t*>(own.get());
    }
    RecordSorter(lines, keys, key, abort, equal, placed).Run(n);
}
