#pragma once
// The list that group, sort and dedupe hold: the reading loop's sink that
// makes every line a record of the list and spills parts when the budget
// would go over, and the sort of the lines held.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Budget.h"
#include "RunContext.h"
#include "Sources.h"
#include "SpilledParts.h"
#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/StringList.h"
#include "quillon/core/TextReader.h"

namespace tidy::detail {

class SortedOutput;

// A part holds at most this many lines: the tags that keep its equal lines
// in order are 32-bit numbers.
constexpr std::size_t kMaxPartLines = 0xFFFFFFFFu;

// What a line costs beside its bytes: its record, and its sort key while
// the list is sorted.
constexpr std::uint64_t kRecordBytes = sizeof(TStringList::Line);
constexpr std::uint64_t kKeyBytes = 8;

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
                const MemoryPlan& plan, SpilledParts& parts);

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
    void Widen(std::size_t first, std::size_t last) const;
    // The same for the whole list, the last time, while its records are in
    // reading order, their tags put to other use. The offsets go.
    void WidenInReadingOrder();

    // Sorts the lines held and writes them out as the next part; the list
    // starts again with the block that is being read.
    void Spill();
    // Spills the last lines once the sources are read.
    void SpillLast();

    // Cuts the list into at most `pieces` pieces of about equal size by
    // the first two bytes of their keys, every line of a piece sorting
    // before (or equal to none of) every line of a later one; returns
    // where each piece ends. A prefix that many lines share stays one piece.
    // `cut`, when given, counts the lines as their pieces are found.
    std::vector<std::size_t> Cut(const RunContext& ctx, std::size_t pieces, std::atomic<std::uint64_t>* cut);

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
    bool Grow();

    // The record of the line tagged `tag` views its whole line again.
    void WidenLine(TStringList::Line& line, std::uint32_t tag) const;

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
              SortedOutput* output = nullptr);

}  // namespace tidy::detail
