// Merge: the merged list written unchanged, streamed so that
// memory stays constant whatever the sources' size.
#include <memory>

#include "Engine.h"
#include "quillon/core/FileWriter.h"

namespace tidy::detail {

void RunMerge(RunContext& ctx) {
    std::unique_ptr<TFileWriter> writer = OpenOutput(ctx.Request().output);
    struct Sink : LineSink {
        RunWriter out;
        void Line(std::string_view line, std::string_view raw, std::uint64_t) { out.Line(line, raw); }
        void FileEnd() { out.Flush(); }
    } sink{{}, RunWriter(writer.get())};
    StreamSources(ctx, sink);
    CommitOutput(ctx, *writer, sink.out.Lines());
}

}  // namespace tidy::detail
