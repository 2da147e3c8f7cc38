#include "DomainGrouping.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "BothAtOnce.h"
#include "LineSet.h"
#include "quillon/core/Compare.h"
#include "quillon/core/MemoryBlock.h"

namespace tidy::detail {

namespace {

// The distinct domains of a list under the line comparison, numbered in
// the order they were met. Each one's bytes are copied once into one
// string, and its first 20 in its slot: a lookup compares with bytes that
// the slot's fetch brought into the cache (the whole domain, for most),
// not with its first line, which lies anywhere. Refuses a new domain
// beyond its limits (kFull).
class DomainTable {
public:
    static constexpr std::uint32_t kFull = 0xFFFFFFFFu;

    DomainTable(std::size_t maxDomains, std::size_t maxBytes) : maxDomains_(maxDomains), maxBytes_(maxBytes) {
        slots_ = SlotTable<Slot>(SlotsFor(1024));
        mask_ = slots_.size() - 1;
    }

    // Raises the limits.
    void Allow(std::size_t maxDomains, std::size_t maxBytes) noexcept {
        maxDomains_ = maxDomains;
        maxBytes_ = maxBytes;
    }

    static std::uint64_t Hash(std::string_view domain) noexcept { return FoldedLineHash(domain); }
    void Prefetch(std::uint64_t hash) const noexcept { __builtin_prefetch(&slots_[hash & mask_]); }

    // The domain's number; new ones are added.
    std::uint32_t Find(std::string_view domain, std::uint64_t h) {
        const std::uint32_t check = Check(h);
        const std::string_view head = domain.substr(0, kHead);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.check == 0) return Add(s, check, domain);
            if (s.check == check && s.len == domain.size() && cmp::SameText({s.head, head.size()}, head) &&
                (domain.size() <= kHead || cmp::SameText(Text(s.id), domain)))
                return s.id;
        }
    }

    std::size_t Count() const noexcept { return entries_.size(); }
    std::string_view Text(std::uint32_t id) const noexcept {
        const Entry& e = entries_[id];
        return {bytes_.data() + e.offset, e.len};
    }

private:
    static constexpr std::size_t kHead = 20;
    struct Slot {
        std::uint32_t check = 0;  // 0: free; else high hash bits, never 0
        std::uint32_t id = 0;
        std::uint32_t len = 0;
        char head[kHead] = {};  // the domain's first bytes
    };
    static_assert(sizeof(Slot) == 32, "two slots a cache line");
    struct Entry {
        std::uint32_t offset, len;
    };

    static std::uint32_t Check(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h >> 32) | 1u; }

    std::uint32_t Add(Slot& s, std::uint32_t check, std::string_view domain) {
        if (entries_.size() >= maxDomains_ || domain.size() > maxBytes_ - bytes_.size()) return kFull;
        const auto id = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(domain.size())});
        bytes_.append(domain);
        s.check = check;
        s.id = id;
        s.len = static_cast<std::uint32_t>(domain.size());
        domain.copy(s.head, kHead);
        if (entries_.size() > slots_.size() / 8 * 7) Grow();
        return id;
    }

    void Grow() {
        SlotTable<Slot> old(slots_.size() * 2);
        std::swap(old, slots_);
        mask_ = slots_.size() - 1;
        for (std::size_t k = 0; k < old.size(); ++k) {
            const Slot& s = old[k];
            if (s.check == 0) continue;
            std::size_t i = Hash(Text(s.id)) & mask_;
            while (slots_[i].check != 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::size_t maxDomains_, maxBytes_;
    SlotTable<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<Entry> entries_;
    std::string bytes_;
};

// Lines looked up ahead of their turn: their slots come into the cache
// meanwhile.
constexpr std::size_t kAhead = 16;

// Lists from this long are indexed and ordered in two halves side by side.
constexpr std::size_t kHalvesFrom = 100000;

// Tags the records of [first, last) with their domains' numbers in
// `table` and counts the lines of each domain; `counted` tells how many
// went to `placed`. Returns false when the table was full: the records'
// tags are then partly changed.
bool IndexRange(const RunContext& ctx, TStringList& list, std::size_t first, std::size_t last, DomainTable& table,
                std::vector<std::uint32_t>& lines, std::atomic<std::uint64_t>* placed, std::uint64_t& counted) {
    std::uint64_t hashes[kAhead];
    const auto view = [&list](std::size_t i) { return list.Record(i).View(); };
    for (std::size_t i = first; i < last && i < first + kAhead; ++i) {
        hashes[i % kAhead] = DomainTable::Hash(view(i));
        table.Prefetch(hashes[i % kAhead]);
    }
    for (std::size_t from = first; from < last; from += kCancelEvery) {
        ctx.CheckCancel();
        const std::size_t to = std::min(last, from + kCancelEvery);
        std::size_t i = from;
        bool full = false;
        list.EditRecords(from, to, [&](TStringList::Line& line) {
            if (full) return;
            const std::uint64_t h = hashes[i % kAhead];
            if (i + kAhead < last) {
                hashes[i % kAhead] = DomainTable::Hash(view(i + kAhead));
                table.Prefetch(hashes[i % kAhead]);
            }
            const std::uint32_t id = table.Find(line.View(), h);
            if (id == DomainTable::kFull) {
                full = true;
                return;
            }
            line.tag = static_cast<std::int32_t>(id);
            ++i;
        });
        if (full) return false;
        if (placed) placed->fetch_add(to - from, std::memory_order_relaxed);
        counted += to - from;
    }
    lines.assign(table.Count(), 0);
    for (std::size_t i = first; i < last; ++i) ++lines[static_cast<std::uint32_t>(list.Record(i).tag)];
    return true;
}

}  // namespace

bool DomainGrouping::Index(const RunContext& ctx, TStringList& list, std::atomic<std::uint64_t>* placed) {
    const std::size_t n = list.Count();
    mid_ = n < kHalvesFrom ? n : n / 2;
    // The tables stay within what the budget counts for a line's sort key
    // (8 bytes): at most a sixteenth of the lines as domains, of at most
    // a byte a line; each half's table half of that.
    const std::size_t maxDomains = n / 16 + 4096, maxBytes = n + 65536;
    DomainTable first(maxDomains / 2, maxBytes / 2), second(maxDomains / 2, maxBytes / 2);
    std::vector<std::uint32_t> firstLines, secondLines;
    bool firstFits = true, secondFits = true;
    std::uint64_t firstCounted = 0, secondCounted = 0;
    BothAtOnce([&] { secondFits = IndexRange(ctx, list, mid_, n, second, secondLines, placed, secondCounted); },
               [&] { firstFits = IndexRange(ctx, list, 0, mid_, first, firstLines, placed, firstCounted); });

    // The second half's domains join the first's.
    std::vector<std::uint32_t> joined(second.Count());
    first.Allow(maxDomains, maxBytes);
    for (std::uint32_t id = 0; firstFits && secondFits && id < second.Count(); ++id) {
        const std::string_view text = second.Text(id);
        joined[id] = first.Find(text, DomainTable::Hash(text));
        firstFits = joined[id] != DomainTable::kFull;
    }
    if (!firstFits || !secondFits) {
        // Every tag becomes its line's index again, as the sort needs it.
        std::uint32_t index = 0;
        list.EditRecords(0, n, [&index](TStringList::Line& line) { line.tag = static_cast<std::int32_t>(index++); });
        if (placed) placed->fetch_sub(firstCounted + secondCounted, std::memory_order_relaxed);
        return false;
    }

    // The domains in order, by the line sort; each begins where the lines
    // of the ones before it end, the first half's lines before the second's.
    const std::size_t domains = first.Count();
    firstLines.resize(domains, 0);
    std::vector<std::uint32_t> lines = firstLines;
    for (std::uint32_t id = 0; id < secondLines.size(); ++id) lines[joined[id]] += secondLines[id];
    TStringList sorted;
    sorted.Reserve(domains);
    for (std::uint32_t id = 0; id < domains; ++id) sorted.AppendView(first.Text(id), static_cast<std::int32_t>(id));
    sorted.SortRange(0, domains, &TStringList::WholeLine, ctx.CancelFlag());
    firstCursor_.assign(domains, 0);
    std::uint32_t start = 0;
    for (std::size_t k = 0; k < domains; ++k) {
        const auto id = static_cast<std::uint32_t>(sorted.Record(k).tag);
        firstCursor_[id] = start;
        start += lines[id];
    }
    secondCursor_.assign(second.Count(), 0);
    for (std::uint32_t id = 0; id < second.Count(); ++id)
        secondCursor_[id] = firstCursor_[joined[id]] + firstLines[joined[id]];
    return true;
}

const std::uint32_t* DomainGrouping::Order(const RunContext& ctx, TStringList& list,
                                          std::atomic<std::uint64_t>* placed) {
    const std::size_t n = list.Count();
    order_ = AllocateBlock(n * sizeof(std::uint32_t));
    auto* order = reinterpret_cast<std::uint32_t*>(order_.get());
    // Each line goes to its domain's next place; the halves' places differ.
    const auto place = [&](std::size_t first, std::size_t last, std::vector<std::uint32_t>& cursor) {
        ForEachIndex(ctx, first, last, placed, [&](std::size_t i) {
            order[cursor[static_cast<std::uint32_t>(list.Record(i).tag)]++] = static_cast<std::uint32_t>(i);
        });
    };
    BothAtOnce([&] { place(mid_, n, secondCursor_); }, [&] { place(0, mid_, firstCursor_); });
    return order;
}

}  // namespace tidy::detail
