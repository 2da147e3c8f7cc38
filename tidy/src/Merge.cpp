// Merge: the merged list written unchanged, streamed so that memory stays
// constant whatever the sources' size.
#include <memory>
#include <optional>
#include <system_error>

#include "Output.h"
#include "Sources.h"
#include "Treatments.h"
#include "WriteBehind.h"

namespace tidy::detail {

namespace {

// Chunks taken whole go to a file through a thread of its own, which writes
// one from the reader's block while the next is read into the other; lines
// one by one go here, once that thread wrote all it was given.
struct MergeSink : WritingSink {
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Alternate;
    std::optional<WriteBehind> behind;
    void Line(std::string_view line, std::string_view raw, std::uint64_t) {
        if (behind) behind->Drain();
        out.Line(line, raw);
    }
    void WholeChunk(std::string_view chunk, std::uint64_t lines, const TTextReader& reader) {
        if (!behind) return WritingSink::WholeChunk(chunk, lines, reader);
        behind->Hand(chunk, reader.Block());
        out.Count(lines);
    }
};

}  // namespace

void RunMerge(RunContext& ctx) {
    std::unique_ptr<TLineWriter> writer = OpenFlowingOutput(ctx, ctx.Request().output);
    MergeSink sink{{PassThroughWriter(writer.get())}, std::nullopt};
    if (!writer->InPlace()) {
        try {
            sink.behind.emplace(*writer);
        } catch (const std::system_error&) {
            // No thread to be had: this one writes.
        }
    }
    ReadSources(ctx, sink);
    if (sink.behind) sink.behind->Drain();
    CommitOutputs(ctx, *writer, sink.out.Lines());
}

}  // namespace tidy::detail
