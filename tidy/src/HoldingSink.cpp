#include "HoldingSink.h"

#include <algorithm>
#include <span>
#include <utility>

#include "BothAtOnce.h"
#include "Output.h"
#include "SortedPieces.h"
#include "quillon/core/MemoryBlock.h"

namespace tidy::detail {

namespace {

// Pieces sorted side by side are worth their thread from this many lines
// on. Measured with quillon-cli sort on generated addresses (2 cores,
// other work running), when the list was cut in two halves: at 10,000,000
// lines the halves took 0.90 times the wall time of one sort of the whole;
// at 30,000, 100,000 and 1,000,000 lines the two were within the noise
// (0.95 to 1.06).
constexpr std::uint64_t kSplitFrom = 100000;

// A long list is cut into pieces by key prefix (HoldingSink::Cut), which
// two threads sort side by side, each taking the next piece and reusing
// its room for sort keys: keys for the longest piece rather than for the
// whole list, fewer fresh pages to clear. Thirty-two rather than sixteen:
// what is written after the last piece is sorted, while the other thread
// waits, is shorter (10M lines: sort 0.95 times the wall time; 64 pieces
// were no faster than 32).
constexpr std::size_t kPieces = 32;

}  // namespace

HoldingSink::HoldingSink(RunContext& ctx, TStringList& list, TStringList::KeyFn key, std::uint64_t bytes,
                         const MemoryPlan& plan, SpilledParts& parts)
    : ctx_(ctx),
      list_(list),
      key_(key),
      narrow_(key != &TStringList::WholeLine),
      limit_(plan.HoldLimit()),
      readBlock_(plan.readBlock),
      parts_(parts) {
    histogram_.assign(std::size_t{1} << 16, 0);
    // Room for a line every 8 bytes, or as many as the budget holds:
    // pages of records that are never filled are never touched, so
    // they cost no memory, and the list is not copied as it grows
    // (for lines of 8 bytes or more).
    const std::size_t room =
        static_cast<std::size_t>(std::min(bytes / 8, limit_ / (kRecordBytes + kKeyBytes)) + 16);
    list_.Reserve(room);
    if (narrow_) offsets_.reserve(room);
}

void HoldingSink::Widen(std::size_t first, std::size_t last) const {
    if (!narrow_) return;
    list_.EditRecords(first, last,
                      [this](TStringList::Line& line) { WidenLine(line, static_cast<std::uint32_t>(line.tag)); });
}

void HoldingSink::WidenInReadingOrder() {
    if (!narrow_) return;
    std::uint32_t tag = 0;
    list_.EditRecords(0, list_.Count(), [this, &tag](TStringList::Line& line) { WidenLine(line, tag++); });
    std::vector<std::uint8_t>().swap(offsets_);
    std::vector<WholeLine>().swap(wholeLines_);
}

void HoldingSink::Spill() {
    if (list_.Empty()) return;
    const std::size_t n = list_.Count();
    ctx_.EnterPhase(Phase::Sorting);
    SortHeld(ctx_, list_, *this, nullptr);  // a part: its share is the reading's
    // Dedupe keeps the first line of each run of equal lines; when the
    // removed lines are written too, the merge drops them.
    if (ctx_.Request().treatment == Treatment::Dedupe && ctx_.Request().removedPath.empty())
        list_.RemoveAdjacentDuplicates(ctx_.CancelFlag());
    ctx_.EnterPhase(Phase::Spilling);
    parts_.Add(ctx_, list_);
    touched_ = std::max(touched_, n);
    list_.Clear();
    offsets_.clear();
    wholeLines_.clear();
    std::fill(histogram_.begin(), histogram_.end(), 0);
    lastBlock_.reset();
    blockBytes_ = 0;
    if (reader_) Keep(*reader_);
    ctx_.EnterPhase(Phase::Reading);
    ctx_.ReportLines(ctx_.Result().linesRead);
}

void HoldingSink::SpillLast() {
    reader_ = nullptr;  // gone with its source
    Spill();
    lastBlock_.reset();
}

std::vector<std::size_t> HoldingSink::Cut(const RunContext& ctx, std::size_t pieces, std::atomic<std::uint64_t>* cut) {
    const std::size_t n = list_.Count();
    std::vector<std::size_t> ends;
    std::vector<std::uint8_t> pieceOf(std::size_t{1} << 16);
    std::size_t below = 0;  // lines before the prefix
    std::size_t start = 0;  // where the piece being filled begins
    for (std::uint32_t prefix = 0; prefix < (1u << 16); ++prefix) {
        // A piece ends where the next prefix would take it further past
        // its share of the lines left than it falls short without it.
        const std::size_t left = pieces - ends.size();
        const std::size_t share = start + (n - start) / left;
        if (left > 1 && below > start && below + histogram_[prefix] / 2 > share) {
            ends.push_back(below);
            start = below;
        }
        pieceOf[prefix] = static_cast<std::uint8_t>(ends.size());
        below += histogram_[prefix];
    }
    ends.push_back(n);
    // Each line's piece, found in the order the lines were read (their
    // bytes lie one after the other), a half on each thread; then the
    // lines go to their pieces. The pieces' bytes are fresh pages, which
    // come cleared: a vector would clear them once more.
    const std::shared_ptr<char> pieceBytes = AllocateBlock(n);
    const std::span<std::uint8_t> piece(reinterpret_cast<std::uint8_t*>(pieceBytes.get()), n);
    const auto findPieces = [&](std::size_t from, std::size_t to) {
        ForEachIndex(ctx, from, to, cut, [&](std::size_t i) { piece[i] = pieceOf[Prefix(list_[i])]; });
    };
    const std::size_t half = n / 2;
    BothAtOnce([&] { findPieces(half, n); }, [&] { findPieces(0, half); });
    list_.Distribute(piece, ends, ctx.CancelFlag());
    return ends;
}

bool HoldingSink::Grow() {
    const std::size_t n = list_.Count();
    const std::size_t more = std::min<std::size_t>(std::max<std::size_t>(n, 16), kMaxPartLines - n);
    if (Held(n) + n * kRecordBytes > limit_) return false;
    list_.Reserve(n + more);
    touched_ = n;  // the old records are gone, the copies fill the new ones
    return true;
}

void HoldingSink::WidenLine(TStringList::Line& line, std::uint32_t tag) const {
    const std::uint32_t offset = offsets_[tag];
    if (offset != kLongOffset) {
        line.data -= offset;
        line.len += offset;
        return;
    }
    const auto whole = std::lower_bound(wholeLines_.begin(), wholeLines_.end(), tag,
                                        [](const WholeLine& w, std::uint32_t t) { return w.tag < t; });
    line.data = whole->line.data();
    line.len = static_cast<std::uint32_t>(whole->line.size());
}

void SortHeld(const RunContext& ctx, TStringList& list, HoldingSink& sink, std::atomic<std::uint64_t>* placed,
              SortedOutput* output) {
    const TStringList::KeyFn key = &TStringList::WholeLine;
    const std::size_t count = list.Count();
    if (count < kSplitFrom) {
        if (placed) placed->fetch_add(count, std::memory_order_relaxed);
        list.SortRange(0, count, key, ctx.CancelFlag(), TEqualOrder::ByTag, nullptr, placed);
        sink.Widen(0, count);
        return;
    }
    const std::vector<std::size_t> ends = sink.Cut(ctx, kPieces, placed);
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // [first, last)
    std::size_t longest = 0;
    for (std::size_t p = 0; p < ends.size(); ++p) {
        const std::size_t first = p == 0 ? 0 : ends[p - 1];
        if (ends[p] - first > 1) {
            pieces.emplace_back(first, ends[p]);
        } else {  // a piece of one line is in place
            sink.Widen(first, ends[p]);
            if (placed) placed->fetch_add(ends[p] - first, std::memory_order_relaxed);
        }
        longest = std::max(longest, ends[p] - first);
    }
    if (!output)
        std::sort(pieces.begin(), pieces.end(),
                  [](const auto& x, const auto& y) { return x.second - x.first > y.second - y.first; });
    std::vector<std::size_t> pieceEnds;
    for (const auto& piece : pieces) pieceEnds.push_back(piece.second);
    SortPieces(pieceEnds, longest,
               [&](std::size_t i, std::uint64_t* keys) {
                   list.SortRange(pieces[i].first, pieces[i].second, key, ctx.CancelFlag(), TEqualOrder::ByTag, keys,
                                  placed);
                   sink.Widen(pieces[i].first, pieces[i].second);
               },
               output);
}

}  // namespace tidy::detail
