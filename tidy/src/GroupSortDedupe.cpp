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
#include <string_view>

#include "Budget.h"
#include "DomainGrouping.h"
#include "HoldingSink.h"
#include "Output.h"
#include "Sources.h"
#include "SpilledParts.h"
#include "Treatments.h"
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

// What a stream output of group, sort or dedupe holds in memory at most
// until the commit (and no more than a sixteenth of the budget).
constexpr std::uint64_t kStreamHold = std::uint64_t{16} << 20;

TStringList::KeyFn SortKey(Treatment treatment) {
    return treatment == Treatment::Group ? &DomainKey : &TStringList::WholeLine;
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
