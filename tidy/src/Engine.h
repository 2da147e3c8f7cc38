#pragma once
// The engine's inner pieces, shared by the treatment files; not part of
// the public interface (Tidy.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Scan.h"
#include "quillon/core/Errors.h"
#include "quillon/core/LineReader.h"
#include "quillon/core/StringList.h"
#include "quillon/tidy/Tidy.h"

class TFileWriter;

namespace tidy::detail {

// The message pumping rule: before the line at index k of a
// loop, when k mod 2000 = 0 (k = 0 included).
constexpr std::uint64_t kPumpEvery = 2000;

// Thrown by the pump wrapper when the caller's pump returns false; Run
// turns it into RunStatus::Cancelled. Writers are RAII, so unwinding
// discards every uncommitted temporary file.
struct CancelRun {};

// One run's shared state: the request, the result being built, the pump.
class RunContext {
public:
    RunContext(const RunRequest& request, RunResult& result) : request_(request), result_(result) {}

    const RunRequest& Request() const noexcept { return request_; }
    RunResult& Result() noexcept { return result_; }

    // The pump of a loop: called before the line at `index`.
    void PumpAt(Phase phase, std::uint64_t index) {
        if (index % kPumpEvery == 0) Pump(phase, index);
    }
    // An unconditional pump (split's pump before each file save). The
    // pump hears the lines read so far: before the line for the reading
    // loop, with it for a streaming treatment's own loop.
    void Pump(Phase phase, std::uint64_t index) {
        if (request_.pump && !request_.pump(phase, index, result_.linesRead)) throw CancelRun{};
    }
    // The pumps of a loop over `count` lines that does no work per line of
    // its own (its work is one bulk operation of the line list).
    void PumpLoop(Phase phase, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; i += kPumpEvery) Pump(phase, i);
    }

    void Skip(const std::string& path, std::string reason) {
        result_.skipped.push_back(SkippedSource{path, std::move(reason)});
    }
    // Records a failure with its status; the caller returns.
    void Fail(RunStatus status, const EFileError& e) {
        result_.status = status;
        result_.failure = FileFailure{e.Path(), e.Reason(), e.what()};
    }

private:
    const RunRequest& request_;
    RunResult& result_;
};

// ---- Sources (Sources.cpp) ----

enum class SourceState { Blank, Readable, Skipped };
// What a source line names: a blank line, a regular file to read, or an
// entry to skip (missing, not a regular file; `reason` says why). Never
// opens the file (a FIFO must not block).
SourceState ProbeSource(const std::string& line, std::string& reason);

// Whether a source line names a file to read. Blank lines are skipped
// silently; a missing or non-regular file is recorded as skipped.
// Never opens the file (a FIFO must not block).
bool SourceIsReadable(RunContext& ctx, const std::string& line);

// ReadSources for the holding treatments: every line of every readable
// source, in order, with the reading loop's pumps; sources that cannot be
// read are recorded as skipped, in the order of the source field. The
// lines go to parts[0]; with a sort key and from kSplitFrom lines on, they
// are split in two halves by the first two folded bytes of their key:
// every line of parts[0] sorts before (or equal to none of) every line of
// parts[1] under that key, so the two parts sort apart, at the same time,
// and are written one after the other.
constexpr std::uint64_t kSplitFrom = 100000;
void LoadSources(RunContext& ctx, TStringList (&parts)[2], TStringList::KeyFn key);

// ReadSources for the streaming treatments. For every readable source in
// order: sink.FileStart(bytes), then sink.Line(line, raw, index) for each
// of its lines with the reading loop's pumps (per-file index) before the
// line, then sink.FileEnd(). `index` is the line's index in the merged
// list; `raw` is the line with its CR LF when it ends so, else empty (see
// Scan.h); `bytes` is the whole mapped file, which may be read past a
// line's end until FileEnd(), or empty when the file is not mapped. Memory
// stays constant whatever the size of the sources.
template <class Sink>
void StreamSources(RunContext& ctx, Sink& sink);

// A sink without per-file work.
struct LineSink {
    void FileStart(std::string_view) {}
    void FileEnd() {}
};

// ---- Output (Output.cpp) ----

// Every function here throws EFileError (EFCreateError, EWriteError) when
// an output cannot be written; Run turns it into RunStatus::WriteFailed.
// Reading errors never leave the functions that read.

// Creates the writer (a temporary file beside the target).
std::unique_ptr<TFileWriter> OpenOutput(const std::string& path, std::size_t bufferSize = std::size_t{1} << 20);
// Finishes and commits a writer of `lines` lines, then adds to the
// written counts.
void CommitOutput(RunContext& ctx, TFileWriter& writer, std::uint64_t lines);
// Throws EFCreateError when the writer would replace a skipped source.
void RefuseSkippedSource(RunContext& ctx, const TFileWriter& writer);
// Writes a whole list to the writer; when `pump` is set, pumps (Writing)
// as the output loop over lines first, first + 1, ... does.
void WriteList(RunContext& ctx, TFileWriter& writer, const TStringList& list, bool pump, std::uint64_t first = 0);

// ---- Treatments ----
void RunHolding(RunContext& ctx);  // group, sort, dedupe (Holding.cpp)
void RunMerge(RunContext& ctx);    // Merge.cpp
void RunSplit(RunContext& ctx);    // Split.cpp
void RunExclude(RunContext& ctx);  // Exclude.cpp
void RunDelete(RunContext& ctx);   // Delete.cpp

// ---- The streaming source loop, inline for speed ----

// Pages of a mapped source are given back every this many bytes.
constexpr std::size_t kReleaseEvery = std::size_t{8} << 20;

template <class Sink>
void StreamSources(RunContext& ctx, Sink& sink) {
    RunResult& result = ctx.Result();
    for (const std::string& source : ctx.Request().sources) {
        if (!SourceIsReadable(ctx, source)) continue;
        std::unique_ptr<MappedSource> mapped;
        try {
            mapped = std::make_unique<MappedSource>(source);
        } catch (const EFileError& e) {
            ctx.Skip(source, e.Reason());
            continue;
        }
        std::uint64_t j = 0;
        std::uint64_t nextPump = 0;  // the next per-file index that pumps
        auto handle = [&](std::string_view line, std::string_view raw) {
            if (j == nextPump) {
                ctx.Pump(Phase::Reading, j);
                nextPump += kPumpEvery;
            }
            const std::uint64_t index = result.linesRead;
            ++result.linesRead;
            ++j;
            sink.Line(line, raw, index);
        };
        if (mapped->Mapped()) {
            const std::string_view bytes = mapped->Bytes();
            std::size_t releaseAt = kReleaseEvery;
            sink.FileStart(bytes);
            WalkLines(bytes, [&](std::string_view line, std::string_view raw) {
                handle(line, raw);
                if (static_cast<std::size_t>(line.data() - bytes.data()) >= releaseAt) {
                    // A pending run of the writer may still point before
                    // this: dropped pages of a read-only mapping are read
                    // again when touched, so its bytes stay valid.
                    mapped->Release(releaseAt - kReleaseEvery);
                    releaseAt += kReleaseEvery;
                }
                return true;
            });
            sink.FileEnd();
            continue;
        }
        // Not mappable: the streaming reader, one reused buffer.
        mapped.reset();
        std::unique_ptr<TLineReader> reader;
        try {
            reader = std::make_unique<TLineReader>(source);
        } catch (const EFileError& e) {
            ctx.Skip(source, e.Reason());
            continue;
        }
        sink.FileStart(std::string_view());
        std::string_view line;
        for (;;) {
            try {
                if (!reader->Next(line)) break;
            } catch (const EFileError& e) {
                // Reading failed after the file was opened: the lines
                // handed on so far stay; the source is reported.
                ctx.Skip(source, e.Reason());
                break;
            }
            handle(line, std::string_view());
        }
        sink.FileEnd();
    }
}

}  // namespace tidy::detail
