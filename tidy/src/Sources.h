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

enum class SourceState { Blank, Readable, Skipped };
// What a source line names: a blank line, a regular file to read, or an
// entry to skip (missing, not a regular file; `reason` says why). Never
// opens the file (a FIFO must not block).
SourceState ProbeSource(const std::string& line, std::string& reason);

// Whether a source line names a file to read. Blank lines are passed over
// without a word; a missing or non-regular file is recorded as skipped.
bool SourceIsReadable(RunContext& ctx, const std::string& line);

// The bytes of the regular files among the source lines, as they are now.
std::uint64_t SourceBytes(const std::vector<std::string>& sources);

// A sink without per-chunk work. A sink also says how the bytes are held:
// Reuse streams them through one buffer, Keep leaves every line where it
// was read (for the treatments that hold the whole list).
struct LineSink {
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Reuse;
    void ChunkStart(std::string_view, const TTextReader&) {}
    void ChunkEnd() {}
};

// Reads every readable source in the order of the source field and calls
// sink.Line(line, raw, index) for each of its lines, the reading loop's
// pump before it (the index restarting at 0 with every file). `index` is
// the line's index in the merged list; `raw` is the line with its CR LF
// when it ends so, else empty (see WalkLines). Around the lines of each
// chunk: sink.ChunkStart(chunk, reader) and sink.ChunkEnd(); every chunk is
// followed by TTextReader::kPadding readable bytes.
//
// A source that cannot be opened is skipped and recorded; one whose reading
// fails once it was opened (an I/O error, a file that shrank) ends the run:
// the EReadError goes up to Run, and nothing is written, since a list with
// part of a file's lines would pass for the whole.
template <class Sink>
void ReadSources(RunContext& ctx, Sink& sink) {
    RunResult& result = ctx.Result();
    ctx.EnterPhase(Phase::Reading);
    ctx.ReportTotalBytes(SourceBytes(ctx.Request().sources));
    std::uint64_t opened = 0;
    std::uint64_t bytesBefore = 0;  // of the sources read before this one
    for (const std::string& source : ctx.Request().sources) {
        if (!SourceIsReadable(ctx, source)) continue;
        std::optional<TSourceFile> file;
        try {
            file.emplace(source);
        } catch (const EFOpenError& e) {
            ctx.Skip(source, e.Reason());
            continue;
        }
        ++opened;
        TTextReader reader(*file, Sink::kBlocks);
        std::uint64_t j = 0;
        std::uint64_t nextPump = 0;  // the next per-file index that pumps
        std::string_view chunk;
        while (reader.Next(chunk)) {
            ctx.CheckCancel();
            ctx.ReportBytes(bytesBefore + file->BytesRead());
            sink.ChunkStart(chunk, reader);
            const std::size_t nul = WalkLines(chunk, [&](std::string_view line, std::string_view raw) {
                if (j == nextPump) {
                    ctx.Pump(Phase::Reading, j);
                    ctx.ReportLines(result.linesRead);
                    nextPump += kPumpEvery;
                }
                const std::uint64_t index = result.linesRead;
                ++result.linesRead;
                ++j;
                sink.Line(line, raw, index);
            });
            sink.ChunkEnd();
            if (nul != kNoNul) break;  // a NUL byte ends the text
        }
        bytesBefore += file->BytesRead();
    }
    ctx.ReportLines(result.linesRead);
    // Every listed source was skipped: writing would replace an output with
    // nothing, and the run would pass for one that read its sources.
    if (opened == 0) throw NothingRead{};
}

}  // namespace tidy::detail
