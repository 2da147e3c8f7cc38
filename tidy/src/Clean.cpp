// Clean: every line through the line function (Clean.h), the sources
// streamed; the kept lines in their cleaned form, the dropped ones to the
// removed-lines file as they were read, and a report of both.
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CleanReport.h"
#include "Output.h"
#include "Sources.h"
#include "Treatments.h"
#include "quillon/core/TextReader.h"
#include "quillon/tidy/Clean.h"

namespace tidy::detail {

namespace {

// One's own disposable domains; records the failure and gives nothing when
// the file cannot be read. Only a regular file is opened.
std::optional<TDomainSet> ReadOwnList(RunContext& ctx, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        ctx.Fail(RunStatus::ReadFailed, EReadError(path, errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        ctx.Fail(RunStatus::ReadFailed, EReadError(path, std::string("not a regular file")));
        return std::nullopt;
    }
    try {
        const TFileText text = ReadFileText(path, ctx.CancelFlag());
        return TDomainSet::FromList(text.chunks, ctx.CancelFlag());
    } catch (const EFOpenError& e) {
        ctx.Fail(RunStatus::ReadFailed, EReadError(path, e.Reason()));
    } catch (const EReadError& e) {
        ctx.Fail(RunStatus::ReadFailed, e);
    }
    return std::nullopt;
}

struct CleanSink : FilterSink {
    RunContext& ctx;
    TLineCleaner& cleaner;
    CleanReport* report;
    std::uint64_t number = 0;  // of the line in its source
    std::uint64_t changed = 0;
    std::array<std::uint64_t, kCleanReasonCount> counts{};

    void ChunkStart(std::string_view chunk, const TTextReader&) {
        cleaner.SetReadableEnd(chunk.data() + chunk.size() + TTextReader::kPadding);
    }
    void SourceStart(std::string_view name) {
        number = 0;
        if (report) report->StartSource(name);
    }
    void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
        ctx.PumpAt(Phase::Transforming, i);
        ++number;
        const CleanedLine c = cleaner.Clean(line);
        if (c.reasons == 0) {  // kept as it was read
            out.Line(line, raw);
            return;
        }
        if (c.kept) {
            out.Line(c.text, std::string_view());
            ++changed;
        } else if (removed.HasWriter()) {
            removed.Line(line, raw);
        }
        for (CleanReasons rest = c.reasons; rest != 0; rest &= rest - 1) ++counts[std::countr_zero(rest)];
        if (report) report->Row(number, line, c.kept ? c.text : std::string_view(), c.reasons);
    }
};

}  // namespace

void RunClean(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    RunResult& result = ctx.Result();
    // One's own list first: when it cannot be read nothing is written.
    std::optional<TDomainSet> own;
    if (!request.disposableListPath.empty()) {
        own = ReadOwnList(ctx, request.disposableListPath);
        if (!own) return;
    }
    CleanOptions options;
    options.fixDomains = request.fixDomains;
    options.dropRoles = request.dropRoles;
    options.dropDisposable = request.dropDisposable;
    options.ownDisposable = own ? &*own : nullptr;
    TLineCleaner cleaner(options);

    // Also when every line goes, an (empty) output file is written so that
    // an earlier run's output never passes for this one's.
    std::unique_ptr<TLineWriter> writer = OpenOutput(ctx, request.output);
    std::unique_ptr<TLineWriter> removedWriter;
    if (!request.removedPath.empty()) removedWriter = OpenOutput(ctx, request.removedPath);
    std::unique_ptr<TLineWriter> reportWriter;
    std::optional<CleanReport> report;
    if (!request.reportPath.empty()) {
        reportWriter = OpenOutput(ctx, request.reportPath);
        report.emplace(*reportWriter);
    }
    CleanSink sink{{PassThroughWriter(writer.get()), PassThroughWriter(removedWriter.get())},
                   ctx,
                   cleaner,
                   report ? &*report : nullptr};
    ReadSources(ctx, sink);
    result.linesRemoved = result.linesRead - sink.out.Lines();
    result.linesChanged = sink.changed;
    result.cleanReasons = sink.counts;
    ctx.CheckCancel();
    CommitOutput(ctx, *writer, sink.out.Lines());
    if (removedWriter) CommitRemoved(ctx, *removedWriter);
    if (reportWriter) CommitRemoved(ctx, *reportWriter);
}

}  // namespace tidy::detail
