// Exclusion: every line that also stands in the exclusion file,
// compared whole, untrimmed and without regard to letter case, is left
// out. The exclusion file is held in a hash set; the sources stream.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LineSet.h"
#include "Output.h"
#include "Sources.h"
#include "Treatments.h"
#include "quillon/core/Compare.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/SourceFile.h"
#include "quillon/core/TextReader.h"

namespace tidy::detail {

namespace {

// The lines of the exclusion file, as views into its bytes, in a LineSet
// at most half full: at most 64 bytes a line (16 a slot), less than 4
// times the file for lines of 16 bytes or more.
class ExclusionSet {
public:
    // Throws EReadError when reading the file fails.
    ExclusionSet(TSourceFile& file, const RunContext& ctx)
        : text_(ReadFileText(file, ctx.CancelFlag())), set_(ctx, text_.lines) {
        std::uint64_t i = 0;
        for (std::string_view c : text_.chunks)
            ForEachLine(c, [&](std::string_view line) {
                if (++i % kCancelEvery == 0) ctx.CheckCancel();
                set_.Insert(line);
            });
    }

    bool Contains(std::string_view line) const noexcept { return set_.Contains(line); }

private:
    TFileText text_;  // the file's bytes, which the set views
    LineSet set_;
};

// The exclusion file opened as the sources are (ProbeSource); throws
// EFOpenError with the reason it is not read.
std::optional<TSourceFile> OpenExclusion(const RunRequest& request) {
    const std::string& path = request.exclusionPath;  // untrimmed, as typed
    std::optional<TSourceFile> file;
    std::string reason;
    switch (ProbeSource(request, path, reason)) {
        case SourceState::StandardInput:
            file.emplace(TSourceFile::FromDescriptor{}, request.standardInput, std::string(kStandardInput));
            break;
        case SourceState::Readable:
            file.emplace(path, request.allowStreams ? TSourceFile::Kinds::RegularOrPipe : TSourceFile::Kinds::Regular);
            break;
        case SourceState::Blank:
            throw EFOpenError(path, ENOENT);
        case SourceState::Skipped:
            throw EFOpenError(path, reason);
    }
    return file;
}

}  // namespace

void RunExclude(RunContext& ctx) {
    const RunRequest& request = ctx.Request();

    // The exclusion file first: when it cannot be read nothing is written
    // and the failure is reported. It is opened only when it is a regular
    // file, or where streams are allowed a pipe or standard input.
    std::unique_ptr<ExclusionSet> exclusion;
    try {
        std::optional<TSourceFile> file = OpenExclusion(request);
        exclusion = std::make_unique<ExclusionSet>(*file, ctx);
    } catch (const EFileError& e) {
        ctx.Fail(RunStatus::ExclusionUnreadable, e);
        return;
    }

    std::unique_ptr<TLineWriter> writer = OpenOutput(ctx, request.output);
    std::unique_ptr<TLineWriter> removedWriter;
    if (!request.removedPath.empty()) removedWriter = OpenOutput(ctx, request.removedPath);
    // The filter's pumps come before every 2000th line of the merged list,
    // in the order the lines stream.
    struct Sink : FilterSink {
        RunContext& ctx;
        const ExclusionSet& set;
        void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
            ctx.PumpAt(Phase::Transforming, i);
            Keep(!set.Contains(line), line, raw);
        }
    } sink{{PassThroughWriter(writer.get()), PassThroughWriter(removedWriter.get())}, ctx, *exclusion};
    ReadSources(ctx, sink);
    ctx.Result().linesRemoved = ctx.Result().linesRead - sink.out.Lines();
    CommitOutputs(ctx, *writer, sink.out.Lines(), {removedWriter.get()});
}

}  // namespace tidy::detail
