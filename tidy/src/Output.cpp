// The outputs of a run (Output.h).
#include "Output.h"

#include <sys/stat.h>

#include <memory>
#include <string>

#include "quillon/core/StringList.h"

namespace tidy::detail {

std::unique_ptr<TFileWriter> OpenOutput(const std::string& path, std::size_t bufferSize) {
    return std::make_unique<TFileWriter>(path, bufferSize);
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// A source that exists but could not be read was skipped; replacing it by
// the output would destroy the one copy of lines the run never saw.
void RefuseSkippedSource(RunContext& ctx, const TFileWriter& writer) {
    struct stat target;
    if (::stat(writer.Target().c_str(), &target) != 0) return;
    for (const SkippedSource& s : ctx.Result().skipped) {
        struct stat source;
        if (::stat(s.path.c_str(), &source) == 0 && SameFile(source, target))
            throw EFCreateError(writer.Target(), "it is a source that could not be read (" + s.reason + ")");
    }
}

void CommitOutput(RunContext& ctx, TFileWriter& writer, std::uint64_t lines) {
    RefuseSkippedSource(ctx, writer);
    writer.Commit();
    ctx.Result().linesWritten += lines;
    ctx.Result().filesWritten += 1;
}

namespace {

// After a sort the lines lie anywhere in memory: copying them out is a
// chain of cache misses. The bytes of the lines a little ahead are fetched
// while the current one is copied.
constexpr std::size_t kAhead = 16;

inline void Prefetch(const TStringList& list, std::size_t i, std::size_t n) {
    if (i + kAhead < n) {
        const TStringList::Line& ahead = list.Record(i + kAhead);
        __builtin_prefetch(ahead.data);
        __builtin_prefetch(ahead.data + ahead.len);
    }
}

}  // namespace

void WriteList(RunContext& ctx, TFileWriter& writer, const TStringList& list, bool pump, std::uint64_t first) {
    // (Two threads copying the lines out were tried: no faster, the copy
    // is bound by the memory system, the rest by the kernel's write.)
    const std::size_t n = list.Count();
    ctx.EnterPhase(Phase::Writing);
    if (ctx.Request().progress) ctx.Request().progress->totalLines.store(n, std::memory_order_relaxed);
    for (std::size_t i = 0; i < n; ++i) {
        if (pump && (first + i) % kPumpEvery == 0) ctx.Pump(Phase::Writing, first + i);
        if (i % kCancelEvery == 0) {
            ctx.CheckCancel();
            ctx.ReportLines(i);
        }
        Prefetch(list, i, n);
        writer.WriteLine(list[i]);
    }
}

}  // namespace tidy::detail
