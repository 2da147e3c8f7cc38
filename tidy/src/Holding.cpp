// The treatments that hold the whole list: group by domain, sort and sort
// without duplicates. The sources are read into blocks that stay where
// they were read; the lines are 16-byte records viewing them, and sorting
// moves records only.
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <string_view>

#include "Output.h"
#include "Sources.h"
#include "Treatments.h"
#include "quillon/core/Compare.h"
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


// Two halves sorted side by side are worth their thread from this many
// lines on. Measured with quillon-cli sort on generated addresses (2 cores,
// other work running): at 10,000,000 lines the halves took 0.90 times the
// wall time of one sort of the whole; at 30,000, 100,000 and 1,000,000
// lines the two were within the noise (0.95 to 1.06).
constexpr std::uint64_t kSplitFrom = 100000;

// The reading loop's sink: every line becomes a record of the list, and
// the first two folded bytes of its sort key are counted, so that the list
// can then be cut into two halves that sort apart (Halve).
class HoldingSink : public LineSink {
public:
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Keep;

    HoldingSink(TStringList& list, TStringList::KeyFn key, std::uint64_t bytes) : list_(list), key_(key) {
        histogram_.assign(std::size_t{1} << 16, 0);
        // Room for a line every 8 bytes: pages of records that are never
        // filled are never touched, so they cost no memory, and the list
        // is not copied as it grows (for lines of 8 bytes or more).
        list_.Reserve(static_cast<std::size_t>(bytes / 8 + 16));
    }

    void ChunkStart(std::string_view, const TTextReader& reader) {
        if (reader.Block() != lastBlock_) {
            lastBlock_ = reader.Block();
            list_.KeepAlive(lastBlock_);
        }
        reader_ = &reader;
    }
    void Line(std::string_view line, std::string_view, std::uint64_t) {
        // A line list's line holds at most 4 GiB.
        if (line.size() > 0xFFFFFFFFu) throw EReadError(reader_->Path(), std::string("a line is longer than 4 GiB"));
        list_.AppendView(line);
        ++histogram_[Prefix(line)];
    }

    // Moves every line whose key sorts before a bound that halves the list
    // to the front; returns their count. Every line before the cut sorts
    // before (or equal to none of) every line after it.
    std::size_t Halve(const RunContext& ctx) {
        const std::size_t n = list_.Count();
        std::size_t below = 0;
        std::uint32_t bound = 0;
        for (; bound < (1u << 16) && below + histogram_[bound] <= n / 2; ++bound) below += histogram_[bound];
        // The prefix where the half falls goes where it leaves the halves
        // closer in size.
        const std::size_t half = n / 2;
        if (bound < (1u << 16) && below + histogram_[bound] - half < half - below) ++bound;
        std::uint64_t seen = 0;
        return list_.Partition([&](std::string_view line) {
            if (++seen % kCancelEvery == 0) ctx.CheckCancel();
            return Prefix(line) < bound;
        });
    }

private:
    // The first two folded bytes of the key, zero-padded like FoldedPrefix:
    // a line that sorts before another never has a greater prefix.
    std::uint32_t Prefix(std::string_view line) const noexcept {
        return static_cast<std::uint32_t>(cmp::FoldedPrefix(key_(line)) >> 48);
    }

    TStringList& list_;
    TStringList::KeyFn key_;
    std::shared_ptr<char> lastBlock_;
    std::vector<std::uint32_t> histogram_;  // lines per prefix
    const TTextReader* reader_ = nullptr;
};

// Sorts the lines [first, last) by the treatment's key.
void SortPart(const RunContext& ctx, TStringList& list, std::size_t first, std::size_t last) {
    const TStringList::KeyFn key = ctx.Request().treatment == Treatment::Group ? &DomainKey : &TStringList::WholeLine;
    list.SortRange(first, last, key, ctx.CancelFlag());
}

}  // namespace

void RunHolding(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    const Treatment treatment = request.treatment;
    // Created first so that an output that cannot be written is reported
    // before the sources are read; the target itself is replaced only by
    // the commit at the end.
    std::unique_ptr<TLineWriter> writer = OpenOutput(ctx, request.output);
    std::unique_ptr<TLineWriter> removed;
    if (treatment == Treatment::Dedupe && !request.removedPath.empty()) removed = OpenOutput(ctx, request.removedPath);

    TStringList list;
    HoldingSink sink(list, treatment == Treatment::Group ? &DomainKey : &TStringList::WholeLine,
                     SourceBytes(request.sources));
    ReadSources(ctx, sink);
    const std::size_t count = list.Count();

    // Group pumps once per 2000 keys before its sort, as a loop that made
    // the keys would; the keys are views that the sort computes itself.
    // Sort and dedupe pump only while reading.
    if (treatment == Treatment::Group) ctx.PumpLoop(Phase::Transforming, count);

    // A long list is cut into two halves that sort apart; the second is
    // sorted on a thread of its own while this one sorts the first. The
    // result is the same as one sort of the whole list.
    ctx.EnterPhase(Phase::Sorting);
    const std::size_t cut = count >= kSplitFrom ? sink.Halve(ctx) : count;
    if (cut < count) {
        std::exception_ptr failed;
        std::thread helper;
        try {
            helper = std::thread([&] {
                try {
                    SortPart(ctx, list, cut, count);
                } catch (...) {
                    failed = std::current_exception();  // handed on to this thread below
                }
            });
        } catch (const std::system_error&) {
            SortPart(ctx, list, cut, count);  // no thread to be had: one after the other
        }
        try {
            SortPart(ctx, list, 0, cut);
        } catch (...) {
            if (helper.joinable()) helper.join();  // the helper's list must outlive it
            throw;
        }
        if (helper.joinable()) helper.join();
        if (failed) std::rethrow_exception(failed);
    } else {
        SortPart(ctx, list, 0, count);
    }
    // Dedupe keeps the first line of each run of equal lines.
    if (treatment == Treatment::Dedupe) {
        if (removed) WriteRepeats(ctx, *removed, list);
        list.RemoveAdjacentDuplicates(ctx.CancelFlag());
        ctx.Result().linesRemoved = count - list.Count();
    }

    // Group's output loop pumps.
    WriteList(ctx, *writer, list, treatment == Treatment::Group, 0);
    ctx.CheckCancel();
    CommitOutput(ctx, *writer, list.Count());
    if (removed) CommitRemoved(ctx, *removed);
}

}  // namespace tidy::detail
