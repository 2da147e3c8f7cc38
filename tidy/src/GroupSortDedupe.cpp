// The treatments that hold the whole list: group by domain, sort and sort
// without duplicates. The sources are read into blocks that stay where
// they were read; the lines are 16-byte records viewing them, and sorting
// moves records only. Each line is tagged with its place in the list and
// the sort keeps equal lines in that order, so the result is defined to
// the byte: the same whether the list is sorted whole in memory or, when
// it is longer than the memory budget, in parts that are spilled to
// temporary files and merged (SpilledParts.h).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "BothAtOnce.h"
#include "Budget.h"
#include "DomainGrouping.h"
#include "SortedPieces.h"
#include "Output.h"
#include "Sources.h"
#include "SpilledParts.h"
#include "Treatments.h"
#include "quillon/core/Compare.h"
#include "quillon/core/MemoryBlock.h"
#include "quillon/core/StringList.h"

namespace tidy::detail {

namespace {

// The domain key: the text after the first "@", or the whole line when it
// holds none. Upper-casing the key changes nothing under the list's
// case-insensitive comparison, so the key is a view into the line.
std::string_view DomainKey(std::string_view line) {
    const void* at = line.empty() ? nullptr : std::memchr(line.data(), '@', line.size());
    if (!at) return line;
    return line.substr(static_cast<std::size_t>(static_cast<const char*>(at) - line.data()) + 1);
}


// Pieces sorted side by side are worth their thread from this many lines
// on. Measured with quillon-cli sort on generated addresses (2 cores,
// other work running), when the list was cut in two halves: at 10,000,000
// lines the halves took 0.90 times the wall time of one sort of the whole;
// at 30,000, 100,000 and 1,000,000 lines the two were within the noise
// (0.95 to 1.06).
constexpr std::uint64_t kSplitFrom = 100000;

// A part holds at most this many lines: the tags that keep its equal lines
// in order are 32-bit numbers.
constexpr std::size_t kMaxPartLines = 0xFFFFFFFFu;

// What a line costs beside its bytes: its record, and its sort key while
// the list is sorted.
constexpr std::uint64_t kRecordBytes = sizeof(TStringList::Line);
constexpr std::uint64_t kKeyBytes = 8;
// What a stream output of group, sort or dedupe holds in memory at most
// until the commit (and no more than a sixteenth of the budget).
constexpr std::uint64_t kStreamHold = std::uint64_t{16} << 20;

class HoldingSink;
void SortHeld(const RunContext& ctx, TStringList& list, HoldingSink& sink, std::atomic<std::uint64_t>* placed,
              SortedOutput* output = nullptr);

// The reading loop's sink: every line becomes a record of the list, tagged
// with its place, and the first two folded bytes of its sort key are
// counted, so that the list can then be cut into pieces that sort apart
// (Cut). The memory the lines hold is counted against the budget;
// before it would go over, the lines held so far are sorted and spilled as
// a part, and the list starts again empty.
//
// A key that is a part of its line (group's domain) is found once, while the
// line is read and in the cache: the record then views the key alone, so
// that the sort orders whole records and never searches a line that has
// left the cache, and the key's offset in its line waits, by the line's tag,
// until the sort has put it in place (Widen).
class HoldingSink : public LineSink {
public:
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Keep;

    HoldingSink(RunContext& ctx, TStringList& list, TStringList::KeyFn key, std::uint64_t bytes,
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

    // Read blocks hold at most this (less their padding), so that a part
    // holds several.
    std::size_t BlockLimit() const noexcept { return readBlock_ - TTextReader::kPadding; }

    void ChunkStart(std::string_view, const TTextReader& reader) {
        reader_ = &reader;
        if (reader.Block() != lastBlock_) Keep(reader);
    }
    void Line(std::string_view line, std::string_view, std::uint64_t) {
        // A line list's line holds at most 4 GiB.
        if (line.size() > 0xFFFFFFFFu) throw EReadError(reader_->Path(), std::string("a line is longer than 4 GiB"));
        const std::size_t n = list_.Count();
        if (Held(n + 1) > limit_ || n == kMaxPartLines || (n == list_.Capacity() && !Grow())) Spill();
        const std::uint32_t tag = static_cast<std::uint32_t>(list_.Count());
        std::string_view kept = line;
        if (narrow_) {
            kept = key_(line);  // a view that ends where the line ends
            const std::size_t offset = static_cast<std::size_t>(kept.data() - line.data());
            // An empty key's record views no bytes of its line.
            if (offset < kLongOffset && (!kept.empty() || line.empty())) {
                offsets_.push_back(static_cast<std::uint8_t>(offset));
            } else {
                offsets_.push_back(kLongOffset);
                wholeLines_.push_back({tag, line});
            }
        }
        list_.AppendView(kept, static_cast<std::int32_t>(tag));
        ++histogram_[Prefix(kept)];
    }

    // Makes the records of [first, last) view their whole lines again.
    void Widen(std::size_t first, std::size_t last) const {
        if (!narrow_) return;
        list_.EditRecords(first, last,
                          [this](TStringList::Line& line) { WidenLine(line, static_cast<std::uint32_t>(line.tag)); });
    }
    // The same for the whole list, the last time, while its records are in
    // reading order, their tags put to other use. The offsets go.
    void WidenInReadingOrder() {
        if (!narrow_) return;
        std::uint32_t tag = 0;
        list_.EditRecords(0, list_.Count(), [this, &tag](TStringList::Line& line) { WidenLine(line, tag++); });
        std::vector<std::uint8_t>().swap(offsets_);
        std::vector<WholeLine>().swap(wholeLines_);
    }

    // Sorts the lines held and writes them out as the next part; the list
    // starts again with the block that is being read.
    void Spill() {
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
    // Spills the last lines once the sources are read.
    void SpillLast() {
        reader_ = nullptr;  // gone with its source
        Spill();
        lastBlock_.reset();
    }

    // Cuts the list into at most `pieces` pieces of about equal size by
    // the first two bytes of their keys, every line of a piece sorting
    // before (or equal to none of) every line of a later one; returns
    // where each piece ends. A prefix that many lines share stays one piece.
    // `cut`, when given, counts the lines as their pieces are found.
    std::vector<std::size_t> Cut(const RunContext& ctx, std::size_t pieces, std::atomic<std::uint64_t>* cut) {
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
            for (std::size_t i = from; i < to; ++i) {
                if ((i - from) % kCancelEvery == 0) {
                    ctx.CheckCancel();
                    if (cut && i > from) cut->fetch_add(kCancelEvery, std::memory_order_relaxed);
                }
                piece[i] = pieceOf[Prefix(list_[i])];
            }
            if (cut && to > from) cut->fetch_add((to - from - 1) % kCancelEvery + 1, std::memory_order_relaxed);
        };
        const std::size_t half = n / 2;
        BothAtOnce([&] { findPieces(half, n); }, [&] { findPieces(0, half); });
        list_.Distribute(piece, ends, ctx.CancelFlag());
        return ends;
    }

private:
    // The first two folded bytes of a record's key (the record itself),
    // zero-padded like FoldedPrefix: a line that sorts before another never
    // has a greater prefix.
    static std::uint32_t Prefix(std::string_view key) noexcept {
        return static_cast<std::uint32_t>(cmp::FoldedPrefix(key) >> 48);
    }

    void Keep(const TTextReader& reader) {
        lastBlock_ = reader.Block();
        list_.KeepAlive(lastBlock_);
        blockBytes_ += reader.BlockSize();
    }

    // The memory held with `lines` lines: their blocks, the records touched
    // so far (a cleared list keeps its pages), the keys of their sort and
    // the offsets of narrowed records.
    std::uint64_t Held(std::size_t lines) const noexcept {
        return blockBytes_ + std::max(lines, touched_) * kRecordBytes + lines * (kKeyBytes + (narrow_ ? 1 : 0));
    }

    // A full list of records grows to twice its size when the budget
    // holds the old records and their copies at once; false when it does
    // not. (The new records' pages count once they are filled.)
    bool Grow() {
        const std::size_t n = list_.Count();
        const std::size_t more = std::min<std::size_t>(std::max<std::size_t>(n, 16), kMaxPartLines - n);
        if (Held(n) + n * kRecordBytes > limit_) return false;
        list_.Reserve(n + more);
        touched_ = n;  // the old records are gone, the copies fill the new ones
        return true;
    }

    // The record of the line tagged `tag` views its whole line again.
    void WidenLine(TStringList::Line& line, std::uint32_t tag) const {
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

    // The offset of a key at this offset or further, or of an empty key:
    // the line waits whole in wholeLines_.
    static constexpr std::uint8_t kLongOffset = 0xFF;
    struct WholeLine {
        std::uint32_t tag;
        std::string_view line;
    };

    RunContext& ctx_;
    TStringList& list_;
    TStringList::KeyFn key_;
    const bool narrow_;  // the records view their keys
    const std::uint64_t limit_;
    const std::size_t readBlock_;
    SpilledParts& parts_;
    const TTextReader* reader_ = nullptr;
    std::shared_ptr<char> lastBlock_;
    std::uint64_t blockBytes_ = 0;  // the blocks the list keeps alive
    std::size_t touched_ = 0;       // records of an earlier part still in memory
    std::vector<std::uint32_t> histogram_;  // lines per prefix
    std::vector<std::uint8_t> offsets_;     // of the key in each line, by tag
    std::vector<WholeLine> wholeLines_;     // tags ascending
};

TStringList::KeyFn SortKey(Treatment treatment) {
    return treatment == Treatment::Group ? &DomainKey : &TStringList::WholeLine;
}

// A long list is cut into pieces by key prefix (HoldingSink::Cut), which
// two threads sort side by side, each taking the next piece and reusing
// its room for sort keys: keys for the longest piece rather than for the
// whole list, fewer fresh pages to clear. Thirty-two rather than sixteen:
// what is written after the last piece is sorted, while the other thread
// waits, is shorter (10M lines: sort 0.95 times the wall time; 64 pieces
// were no faster than 32).
constexpr std::size_t kPieces = 32;

// Sorts the lines held by the treatment's key, equal ones in the order of
// their tags: the same result as one sort of the whole list. The records
// view their keys while they are sorted (HoldingSink), and their whole
// lines again once sorted. `placed`, when given, counts every line twice:
// once cut into its piece (a large list; a small one is counted at once),
// once put in its place.
// With an output, the pieces are written as they are sorted
// (SortedPieces.h); without one (a part before it is spilled), the longest
// pieces go first, for the two threads to end together.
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

}  // namespace

void RunHolding(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    const Treatment treatment = request.treatment;
    // Created first so that an output that cannot be written is reported
    // before the sources are read; the target itself is replaced only by
    // the commit at the end.
    // A stream output holds its bytes until the commit: in memory only a
    // share that the budget's slack covers, the rest in a file.
    const MemoryPlan plan = PlanMemory(request.memoryBudget);
    const std::size_t hold = static_cast<std::size_t>(std::min<std::uint64_t>(kStreamHold, plan.budget / 16));
    std::unique_ptr<TLineWriter> writer = OpenOutput(ctx, request.output, std::size_t{1} << 20, hold);
    std::unique_ptr<TLineWriter> removed;
    if (treatment == Treatment::Dedupe && !request.removedPath.empty())
        removed = OpenOutput(ctx, request.removedPath, std::size_t{1} << 20, hold);

    SpilledParts parts(request.spillFolder.empty() ? DefaultSpillFolder() : request.spillFolder, plan,
                       SortKey(treatment), treatment == Treatment::Dedupe);
    TStringList list;
    HoldingSink sink(ctx, list, SortKey(treatment), SourceBytes(request.sources), plan, parts);
    ReadSources(ctx, sink, sink.BlockLimit());
    const std::uint64_t count = ctx.Result().linesRead;

    // Group pumps once per 2000 keys before its sort, as a loop that made
    // the keys would; the keys are views that the sort computes itself.
    // Sort and dedupe pump only while reading.
    if (treatment == Treatment::Group) ctx.PumpLoop(Phase::Transforming, count);

    std::uint64_t written = 0;
    if (parts.Empty()) {
        ctx.EnterPhase(Phase::Sorting);
        // The progress counts the lines cut into pieces and put in place,
        // each line twice (group: its domain found, its place found).
        RunProgress* progress = request.progress;
        if (progress) progress->totalLines.store(2 * list.Count(), std::memory_order_relaxed);
        std::atomic<std::uint64_t>* placed = progress ? &progress->lines : nullptr;
        // Group places the lines by a table of their domains, unless the
        // list holds too many (DomainGrouping.h).
        DomainGrouping grouping;
        const std::uint32_t* order = nullptr;
        const bool grouped = treatment == Treatment::Group && grouping.Index(ctx, list, placed);
        if (grouped) {
            sink.WidenInReadingOrder();
            order = grouping.Order(ctx, list, placed);
        }
        // Dedupe writes the first line of each run of equal lines; group's
        // output loop pumps.
        SortedOutput output(ctx, *writer, list, treatment == Treatment::Dedupe, removed.get(),
                            treatment == Treatment::Group, order);
        if (!grouped) SortHeld(ctx, list, sink, placed, &output);
        output.EnterWriting();
        output.WriteTo(list.Count());
        written = output.Written();
    } else {
        sink.SpillLast();
        list = TStringList();  // the records' memory goes back before the merge takes its buffers
        written = parts.MergeInto(ctx, *writer, treatment == Treatment::Group, removed.get());
    }
    if (treatment == Treatment::Dedupe) ctx.Result().linesRemoved = count - written;
    CommitOutputs(ctx, *writer, written, {removed.get()});
}

}  // namespace tidy::detail
