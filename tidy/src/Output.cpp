// The outputs of a run (Output.h).
#include "Output.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include "quillon/core/Compare.h"
#include "quillon/core/OutputPath.h"
#include "quillon/core/SameFile.h"
#include "quillon/core/StdDescriptors.h"
#include "quillon/core/StreamWriter.h"
#include "quillon/core/StringList.h"

namespace tidy::detail {

namespace {

// A path that is written in place: a pipe, a terminal, a character device.
bool IsStreamPath(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

std::unique_ptr<TLineWriter> OpenFile(RunContext& ctx, const std::string& path, std::size_t bufferSize) {
    ctx.ClaimOutput(path);
    auto writer = std::make_unique<TFileWriter>(path, bufferSize);
    writer->SetLineEnd(ctx.Request().lineEnd);
    return writer;
}

std::unique_ptr<TLineWriter> OpenOutput(RunContext& ctx, const std::string& path, std::size_t bufferSize,
                                        std::size_t holdInMemory) {
    const RunRequest& request = ctx.Request();
    if (!request.allowStreams) return OpenFile(ctx, path, bufferSize);
    std::unique_ptr<TLineWriter> writer;
    // What a stream holds past `holdInMemory` goes where the run's other
    // temporary files go.
    if (NamesStandardOutput(path, request.standardOutput))
        writer = std::make_unique<TStreamWriter>(request.standardOutput, std::string(kStandardOutput), bufferSize,
                                                 holdInMemory, request.spillFolder, ctx.CancelFlag());
    else if (IsStreamPath(path)) {
        ResolveOutputPath(path);  // refuses another user's FIFO in a shared folder, or a path through their link
        writer = std::make_unique<TStreamWriter>(path, ctx.CancelFlag(), bufferSize, holdInMemory,
                                                 request.spillFolder);
    } else
        return OpenFile(ctx, path, bufferSize);
    writer->SetLineEnd(request.lineEnd);
    static_cast<TStreamWriter&>(*writer).CountOutInto(&ctx.Result().bytesStreamed, &ctx.Result().linesStreamed);
    return writer;
}

std::unique_ptr<TLineWriter> OpenFlowingOutput(RunContext& ctx, const std::string& path) {
    std::unique_ptr<TLineWriter> writer = OpenOutput(ctx, path);
    if (writer->InPlace()) {
        static_cast<TStreamWriter&>(*writer).Release();  // nothing held: from now on it flows
        ctx.PushOutWhenIdle(writer.get());
    }
    return writer;
}

void RefuseUnreadSource(RunContext& ctx, const TLineWriter& writer) {
    if (writer.InPlace()) return;  // a stream replaces nothing
    struct stat target;
    if (::stat(writer.Target().c_str(), &target) != 0) return;
    const auto same = [&](const std::string& path) {
        struct stat source;
        return ::stat(path.c_str(), &source) == 0 && SameFile(source, target);
    };
    for (const SkippedSource& s : ctx.Result().skipped)
        if (same(s.path))
            throw EFCreateError(writer.Target(), "it is a source that could not be read (" + s.reason + ")");
    for (const NulSource& s : ctx.Result().nulSources)
        if (same(s.path))
            throw EFCreateError(writer.Target(), "it is a source whose text ended at the NUL byte at offset " +
                                                     std::to_string(s.offset) + "; the " + std::to_string(s.ignored) +
                                                     " bytes after it were not read");
}

void CommitOutput(RunContext& ctx, TLineWriter& writer, std::uint64_t lines) {
    writer.Commit();
    (writer.InPlace() ? ctx.Result().streamsWritten : ctx.Result().filesWritten) += 1;
    ctx.Result().linesWritten += lines;
}

void CommitOutputs(RunContext& ctx, TLineWriter& output, std::uint64_t lines, std::initializer_list<TLineWriter*> beside) {
    for (TLineWriter* w : beside)
        if (w) RefuseUnreadSource(ctx, *w);
    RefuseUnreadSource(ctx, output);
    // A file's bytes are written out and flushed here; a stream's wait: its
    // bytes, once out, cannot be taken back.
    for (TLineWriter* w : beside)
        if (w && !w->InPlace()) w->Finish();
    if (!output.InPlace()) output.Finish();
    ctx.CheckCancel();  // the last moment a cancel leaves every file as it was
    for (TLineWriter* w : beside)
        if (w) CommitOutput(ctx, *w, 0);
    CommitOutput(ctx, output, lines);
}

// After a sort the lines lie anywhere in memory: copying them out is a
// chain of cache misses. The bytes of the lines a little ahead are fetched
// while the current one is copied; in another order, their records twice
// as far ahead, since the records lie anywhere too.
namespace {
constexpr std::size_t kAhead = 16;
}  // namespace

inline const TLineRecord& SortedOutput::Record(std::size_t k) const noexcept {
    return list_.Record(order_ ? order_[k] : k);
}

SortedOutput::SortedOutput(RunContext& ctx, TLineWriter& writer, const TStringList& list, bool distinct,
                           TLineWriter* removed, bool pump, const std::uint32_t* order)
    : ctx_(ctx), writer_(writer), list_(list), removed_(removed), distinct_(distinct), pump_(pump), order_(order) {}

void SortedOutput::EnterWriting() {
    if (reporting_) return;
    reporting_ = true;
    ctx_.EnterPhase(Phase::Writing);
    if (ctx_.Request().progress) ctx_.Request().progress->totalLines.store(list_.Count(), std::memory_order_relaxed);
    ctx_.ReportLines(next_);
}

void SortedOutput::WriteTo(std::size_t end) {
    // (Two threads copying the lines out were tried: no faster, the copy
    // is bound by the memory system, the rest by the kernel's write.)
    // Nothing at or past `end` is read: those records may still be sorted.
    for (; next_ < end; ++next_) {
        const std::size_t i = next_;
        if (pump_ && i % kPumpEvery == 0) ctx_.Pump(Phase::Writing, i);
        if (i % kCancelEvery == 0) {
            ctx_.CheckCancel();
            if (reporting_) ctx_.ReportLines(i);
        }
        // (Here, not in a member function that only prefetches: GCC took
        // one for a function without effects and dropped its calls.)
        if (order_ && i + 2 * kAhead < end) __builtin_prefetch(&list_.Record(order_[i + 2 * kAhead]));
        if (i + kAhead < end) {
            const TLineRecord& ahead = Record(i + kAhead);
            __builtin_prefetch(ahead.data);
            __builtin_prefetch(ahead.data + ahead.len);
        }
        const std::string_view line = Record(i).View();
        // Dedupe: each line is compared as it is written, its bytes
        // fetched once for both.
        if (distinct_ && i > 0 && cmp::SameText(kept_, line)) {
            if (removed_) removed_->WriteLine(line);
            continue;
        }
        writer_.WriteLine(line);
        kept_ = line;
        ++written_;
    }
}

}  // namespace tidy::detail
