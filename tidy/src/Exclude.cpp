// Exclusion: every line that also stands in the exclusion file (or in
// any of several), compared whole, untrimmed and without regard to letter
// case, is left out. The exclusion files are held in one hash set; the
// sources stream.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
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

// How an exclusion file is read, looked at as the sources are
// (ProbeSource): a file or pipe, or standard input. Throws EFOpenError
// with the reason it is not read.
SourceState ProbeExclusion(const RunRequest& request, const std::string& path) {
    std::string reason;
    const SourceState state = ProbeSource(request, path, reason);
    if (state == SourceState::Blank) throw EFOpenError(path, ENOENT);
    if (state == SourceState::Skipped) throw EFOpenError(path, reason);
    return state;
}

TSourceFile OpenExclusion(const RunRequest& request, const std::string& path, SourceState state) {
    if (state == SourceState::StandardInput)
        return TSourceFile(TSourceFile::FromDescriptor{}, request.standardInput, std::string(kStandardInput));
    return TSourceFile(path, request.allowStreams ? TSourceFile::Kinds::RegularOrPipe : TSourceFile::Kinds::Regular);
}

// The lines of the exclusion file, as views into its bytes, in a LineSet
// at most half full: at most 64 bytes a line (16 a slot), less than 4
// times the file for lines of 16 bytes or more.
class ExclusionSet {
public:
    // Throws EFOpenError when a file cannot be opened, EReadError when
    // reading it fails.
    ExclusionSet(const RunRequest& request, const std::vector<std::string>& paths,
                 const std::vector<SourceState>& states, const RunContext& ctx)
        : texts_(ReadTexts(request, paths, states, ctx)), set_(ctx, LineCount(texts_)) {
        std::uint64_t i = 0;
        for (const TFileText& text : texts_)
            for (std::string_view c : text.chunks)
                ForEachLine(c, [&](std::string_view line) {
                    if (++i % kCancelEvery == 0) ctx.CheckCancel();
                    set_.Insert(line);
                });
        set_.BuildFilter();
    }

    bool Contains(std::string_view line) const noexcept { return set_.Contains(line); }

private:
    static std::vector<TFileText> ReadTexts(const RunRequest& request, const std::vector<std::string>& paths,
                                            const std::vector<SourceState>& states, const RunContext& ctx) {
        std::vector<TFileText> texts;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TSourceFile file = OpenExclusion(request, paths[i], states[i]);
            texts.push_back(ReadFileText(file, ctx.CancelFlag()));
        }
        return texts;
    }
    static std::uint64_t LineCount(const std::vector<TFileText>& texts) {
        std::uint64_t lines = 0;
        for (const TFileText& t : texts) lines += t.lines;
        return lines;
    }

    std::vector<TFileText> texts_;  // the files' bytes, which the set views
    LineSet set_;
};

// The run's exclusion files: the command line's list, or the window's one.
std::vector<std::string> ExclusionPaths(const RunRequest& request) {
    if (!request.exclusionPaths.empty()) return request.exclusionPaths;
    return {request.exclusionPath};
}

}  // namespace

void RunExclude(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    const std::vector<std::string> paths = ExclusionPaths(request);  // untrimmed, as typed

    // The exclusion files first: when one cannot be read nothing is written
    // and the failure is reported. Each is looked at before any is read,
    // and opened only when it is a regular file, or where streams are
    // allowed a pipe or standard input.
    std::unique_ptr<ExclusionSet> exclusion;
    try {
        std::vector<SourceState> states;
        for (const std::string& path : paths) states.push_back(ProbeExclusion(request, path));
        exclusion = std::make_unique<ExclusionSet>(request, paths, states, ctx);
    } catch (const EFileError& e) {
        ctx.Fail(RunStatus::ExclusionUnreadable, e);
        return;
    }

    std::unique_ptr<TLineWriter> writer = OpenFlowingOutput(ctx, request.output);
    std::unique_ptr<TLineWriter> removedWriter;
    if (!request.removedPath.empty()) removedWriter = OpenFlowingOutput(ctx, request.removedPath);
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
