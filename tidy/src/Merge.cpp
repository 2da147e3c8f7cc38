// Merge: the merged list written unchanged, streamed so that memory stays
// constant whatever the sources' size.
#include <memory>

#include "Output.h"
#include "Sources.h"
#include "Treatments.h"

namespace tidy::detail {

void RunMerge(RunContext& ctx) {
    std::unique_ptr<TLineWriter> writer = OpenFlowingOutput(ctx, ctx.Request().output);
    struct Sink : WritingSink {
        void Line(std::string_view line, std::string_view raw, std::uint64_t) { out.Line(line, raw); }
    } sink{{PassThroughWriter(writer.get())}};
    ReadSources(ctx, sink);
    CommitOutputs(ctx, *writer, sink.out.Lines());
}

}  // namespace tidy::detail
