// dedupe --keep-order: each line once, equal as dedupe compares them
// (whole lines, letter case ignored), the first occurrence kept, in input
// order. One pass: the sources are read into blocks that stay where they
// were read, and a set of views holds the lines seen so far, so no line is
// copied; the lines kept stream to the output as they come.
#include <memory>
#include <string_view>
#include <vector>

#include "LineSet.h"
#include "Output.h"
#include "Sources.h"
#include "Treatments.h"

namespace tidy::detail {

namespace {

class KeepOrderSink {
public:
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Keep;

    KeepOrderSink(RunContext& ctx, TLineWriter* out, TLineWriter* removed, std::uint64_t bytes)
        : ctx_(ctx), filter_{PassThroughWriter(out), PassThroughWriter(removed)},
          // A guess of the lines to come (a line of 32 bytes), so that the
          // set seldom has to grow; it grows when the guess was short.
          seen_(ctx, bytes / 32) {}

    void ChunkStart(std::string_view, const TTextReader& reader) {
        if (blocks_.empty() || blocks_.back() != reader.Block()) blocks_.push_back(reader.Block());
    }
    // The lines wait in a small batch whose slots are fetched into the
    // cache meanwhile: a slot of a large set is a cache miss, and a batch
    // lets those misses overlap.
    void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
        if (i % kCancelEvery == 0) ctx_.CheckCancel();
        const std::uint64_t h = CompactLineSet::Hash(line);
        seen_.Prefetch(h);
        batch_[waiting_++] = Waiting{line, raw, h};
        if (waiting_ == kBatch) Drain();
    }
    void ChunkEnd() {
        Drain();
        filter_.ChunkEnd();
    }

    std::uint64_t Kept() const noexcept { return filter_.out.Lines(); }

private:
    // Lines whose slots are fetched ahead. 16 lines cover the latency of
    // memory while the lines before them are handled.
    static constexpr std::size_t kBatch = 16;
    struct Waiting {
        std::string_view line, raw;
        std::uint64_t hash;
    };

    void Drain() {
        for (std::size_t k = 0; k < waiting_; ++k)
            filter_.Keep(seen_.Insert(batch_[k].line, batch_[k].hash), batch_[k].line, batch_[k].raw);
        waiting_ = 0;
    }

    RunContext& ctx_;
    Waiting batch_[kBatch];
    std::size_t waiting_ = 0;
    FilterSink filter_;
    CompactLineSet seen_;
    std::vector<std::shared_ptr<char>> blocks_;  // what the set views
};

}  // namespace

void RunKeepOrder(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    std::unique_ptr<TLineWriter> writer = OpenFlowingOutput(ctx, request.output);
    std::unique_ptr<TLineWriter> removed;
    if (!request.removedPath.empty()) removed = OpenFlowingOutput(ctx, request.removedPath);
    KeepOrderSink sink(ctx, writer.get(), removed.get(), SourceBytes(request.sources));
    ReadSources(ctx, sink);
    ctx.Result().linesRemoved = ctx.Result().linesRead - sink.Kept();
    CommitOutputs(ctx, *writer, sink.Kept(), {removed.get()});
}

}  // namespace tidy::detail
