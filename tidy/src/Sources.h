#pragma once
// Reading the sources: which source lines are read, and the one loop that
// reads them, shared by every treatment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RunContext.h"
#include "quillon/core/Errors.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/SourceFile.h"
#include "quillon/core/TextReader.h"

namespace tidy::detail {

enum class SourceState { Blank, Readable, StandardInput, Skipped };
// What a source line names: a blank line, a file to read (a regular file,
// or a pipe where the request allows streams), standard input ("-", or a
// path that names it when it is a pipe or a terminal; streams only), or an
// entry to skip (missing, of another kind; `reason` says why). Never opens
// the file (a FIFO must not block, nor lose its writer).
SourceState ProbeSource(const RunRequest& request, const std::string& line, std::string& reason);

// Whether a source line names something to read. Blank lines are passed
// over without a word; a missing or unfit entry is recorded as skipped,
// or, with strict sources, ends the run (EReadError).
SourceState CheckSource(RunContext& ctx, const std::string& line);

// With strict sources: every listed source is looked at before any is
// read, so that one that cannot be read ends the run at once. Throws
// EReadError.
void CheckStrictSources(RunContext& ctx);

// The bytes of a file after offset `at`: from its size, or by reading it to
// its end when the size is not known.
std::uint64_t BytesAfter(TSourceFile& file, std::uint64_t at);

// The bytes of the regular files among the source lines, as they are now.
std::uint64_t SourceBytes(const std::vector<std::string>& sources);

// What a sink that takes whole chunks (LinesOfChunk) went through: the
// lines, and the offset of the NUL byte that ended the text, or kNoNul.
struct ChunkLines {
    std::uint64_t lines = 0;
    std::size_t nul = kNoNul;
};

// A sink without per-chunk work. A sink also says how the bytes are held:
// Reuse streams them through one buffer, Alternate through two in turn
// (for a sink that writes a chunk while the next is read), Keep leaves
// every line where it was read (for the treatments that hold the whole
// list).
struct LineSink {
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Reuse;
    void ChunkStart(std::string_view, const TTextReader&) {}
    void ChunkEnd() {}
};

// Opens a source that CheckSource found readable; nullopt when it was
// skipped (recorded). Throws EReadError with strict sources.
void OpenSource(RunContext& ctx, const std::string& source, SourceState state, std::optional<TSourceFile>& file);

// Reads every readable source in the order of the source field and calls
// sink.Line(line, raw, index) for each of its lines, the reading loop's
// pump before it (the index restarting at 0 with every file). `index` is
// the line's index in the merged list; `raw` is the line with its line end
// when that end is the one written (see WalkLines), else empty. Around the
// lines of each chunk: sink.ChunkStart(chunk, reader) and sink.ChunkEnd(),
// or sink.ChunkAbandoned() when it has one and the chunk's lines end in an
// exception; every chunk is followed by TTextReader::kPadding readable
// bytes. A sink with LinesOfChunk(chunk, reader) (returning ChunkLines) is
// given each chunk whole instead, unless the request has a pump. A sink
// that has SourceStart(name) hears it before the lines of each source read,
// with the source line as given or kStandardInput.
//
// `blockLimit` caps the blocks of a sink that keeps them (TTextReader).
//
// A source that cannot be opened is skipped and recorded (with strict
// sources it ends the run); one whose reading fails once it was opened (an
// I/O error, a file that shrank) ends the run: the EReadError goes up to
// Run, and nothing is written, since a list with part of a file's lines
// would pass for the whole. Standard input is read at its first listing;
// later listings add nothing.
template <class Sink>
void ReadSources(RunContext& ctx, Sink& sink, std::size_t blockLimit = 0) {
    RunResult& result = ctx.Result();
    const bool lf = ctx.Request().lineEnd == LineEnd::Lf;
    CheckStrictSources(ctx);
    ctx.EnterPhase(Phase::Reading);
    ctx.ReportTotalBytes(SourceBytes(ctx.Request().sources));
    std::uint64_t opened = 0;
    std::uint64_t bytesBefore = 0;  // of the sources read before this one
    bool standardInputRead = false;
    for (const std::string& source : ctx.Request().sources) {
        const SourceState state = CheckSource(ctx, source);
        if (state == SourceState::Blank || state == SourceState::Skipped) continue;
        if (state == SourceState::StandardInput && standardInputRead) {
            ++opened;
            continue;
        }
        std::optional<TSourceFile> file;
        OpenSource(ctx, source, state, file);
        if (!file) continue;
        standardInputRead = standardInputRead || state == SourceState::StandardInput;
        ++opened;
        if constexpr (requires { sink.SourceStart(std::string_view()); })
            sink.SourceStart(state == SourceState::StandardInput ? kStandardInput : std::string_view(source));
        file->SetAbort(ctx.CancelFlag());
        if (ctx.HasIdleWork()) file->SetOnIdle([&ctx] { ctx.OnSourceIdle(); });
        // A sink that reuses its buffers reads in steps of 1 MiB: fewer fresh
        // pages to clear than 8 MiB ones, and the system calls are as few.
        constexpr std::size_t kStep = Sink::kBlocks != TTextReader::Blocks::Keep ? std::size_t{1} << 20
                                                                                    : TTextReader::kDefaultStep;
        // A sink that keeps its blocks has the next step of a file read
        // while it goes through a chunk (not a stream's: its waits call
        // back into the run).
        const bool readAhead = Sink::kBlocks == TTextReader::Blocks::Keep && !file->IsStream() && !ctx.HasIdleWork();
        TTextReader reader(*file, Sink::kBlocks, kStep, blockLimit, readAhead);
        std::uint64_t j = 0;
        std::uint64_t nextPump = 0;  // the next per-file index that pumps
        auto onLine = [&](std::string_view line, std::string_view raw) {
            if (j == nextPump) {
                ctx.Pump(Phase::Reading, j);
                ctx.ReportLines(result.linesRead);
                nextPump += kPumpEvery;
            }
            const std::uint64_t index = result.linesRead;
            ++result.linesRead;
            ++j;
            sink.Line(line, raw, index);
        };
        // The lines of a chunk that a sink took whole: counted as if they
        // had gone one by one, the next pump where it would have come.
        auto countWhole = [&](std::uint64_t lines) {
            result.linesRead += lines;
            j += lines;
            nextPump = (j + kPumpEvery - 1) / kPumpEvery * kPumpEvery;
            ctx.ReportLines(result.linesRead);
        };
        // A NUL byte ends the text; the run says so.
        auto noteNul = [&](std::size_t nul) {
            reader.Settle();
            const std::uint64_t at = reader.ChunkOffset() + nul;
            const std::string name = state == SourceState::StandardInput ? std::string(kStandardInput) : source;
            result.nulSources.push_back(NulSource{name, at, BytesAfter(*file, at)});
        };
        std::string_view chunk;
        while (reader.Next(chunk)) {
            ctx.CheckCancel();
            ctx.ReportBytes(bytesBefore + reader.BytesRead());
            // A sink that goes through a chunk's lines itself (on more than
            // one thread) takes the chunk whole; where a caller pumps at
            // every 2000th line, lines go one by one.
            if constexpr (requires { sink.LinesOfChunk(chunk, reader); }) {
                if (!ctx.Request().pump) {
                    const ChunkLines got = sink.LinesOfChunk(chunk, reader);
                    countWhole(got.lines);
                    if (got.nul != kNoNul) {
                        noteNul(got.nul);
                        break;
                    }
                    continue;
                }
            }
            // A sink that writes every line as read takes a chunk of lines
            // already in their written form whole (no callback a line);
            // where a caller pumps at every 2000th line, lines go one by one.
            if constexpr (requires { sink.WholeChunk(chunk, std::uint64_t{0}, reader); }) {
                if (lf && !ctx.Request().pump) {
                    if (const std::optional<std::uint64_t> lines = LfOnlyLines(chunk)) {
                        sink.WholeChunk(chunk, *lines, reader);
                        countWhole(*lines);
                        continue;
                    }
                }
            }
            sink.ChunkStart(chunk, reader);
            std::size_t nul = kNoNul;
            try {
                nul = lf ? WalkLines<LineEnd::Lf>(chunk, onLine) : WalkLines<LineEnd::CrLf>(chunk, onLine);
                sink.ChunkEnd();
            } catch (...) {
                // A sink that has other threads on the chunk's lines lets
                // them finish before the buffer goes.
                if constexpr (requires { sink.ChunkAbandoned(); }) sink.ChunkAbandoned();
                throw;
            }
            if (nul != kNoNul) {
                noteNul(nul);
                break;
            }
        }
        bytesBefore += file->BytesRead();
    }
    ctx.ReportLines(result.linesRead);
    // Every listed source was skipped: writing would replace an output with
    // nothing, and the run would pass for one that read its sources.
    if (opened == 0) throw NothingRead{};
}

}  // namespace tidy::detail
