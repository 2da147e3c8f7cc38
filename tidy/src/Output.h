#pragma once
// Writing the outputs: through a temporary file beside each target that
// replaces it only when everything went well, so a failed or cancelled run
// leaves an existing file as it was, and an output that is also a source
// is replaced only after every source was read. A stream output (where the
// request allows streams) is written in place and holds its bytes until
// the commit, with the same effect.
//
// Every function here throws EFileError (EFCreateError, EWriteError) when
// an output cannot be written; Run turns it into RunStatus::WriteFailed.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "RunContext.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/LineRecord.h"
#include "quillon/core/LineWriter.h"
#include "quillon/core/StreamWriter.h"
#include "quillon/core/TextReader.h"

class TStringList;

namespace tidy::detail {

// Creates the writer of an output path: a stream written in place when
// the request allows streams and the path is "-", names standard output,
// or is a pipe, a terminal or a character device; else a temporary file
// beside the target. Its line end is the request's. A stream holds up to
// `holdInMemory` bytes in memory until the commit, the rest in a file in
// the request's spill folder.
std::unique_ptr<TLineWriter> OpenOutput(RunContext& ctx, const std::string& path,
                                        std::size_t bufferSize = std::size_t{1} << 20,
                                        std::size_t holdInMemory = TStreamWriter::kHoldInMemory);
// OpenOutput for a treatment that writes as it reads: a stream holds
// nothing and gets what is buffered whenever a stream source waits for
// input; a file is replaced at the end as ever.
std::unique_ptr<TLineWriter> OpenFlowingOutput(RunContext& ctx, const std::string& path);
// A file writer whatever the path (split's files).
std::unique_ptr<TLineWriter> OpenFile(RunContext& ctx, const std::string& path,
                                      std::size_t bufferSize = std::size_t{1} << 20);
// Commits a run's outputs: the output's writer of `lines` lines and the
// writers beside it (removed lines, a report; null ones are left out).
// Every writer is finished and checked first, the cancel flag looked at
// last, then the ones beside the output replace their targets and the
// output last of all: a failure before its commit leaves the output, which
// may be a source, as it was, and the lines it no longer holds are in the
// files beside it by then. Adds to the written counts.
void CommitOutputs(RunContext& ctx, TLineWriter& output, std::uint64_t lines,
                   std::initializer_list<TLineWriter*> beside = {});
// Commits one of a set of files that were finished and checked (split's
// files) and adds it to the written counts.
void CommitOutput(RunContext& ctx, TLineWriter& writer, std::uint64_t lines);
// Throws EFCreateError when the writer would replace a source that was not
// read to its end: one that was skipped, or whose text ended at a NUL byte.
// Its replacement would destroy the one copy of lines the run never saw.
void RefuseUnreadSource(RunContext& ctx, const TLineWriter& writer);
// Writes a list to `writer`, from its start, in the list's order or, when
// `order` is given, with order[k] the index of the k-th line written; in
// stretches as they become ready (the pieces of a sort): every line, or
// when `distinct` (a list in ascending order), the first line of each run
// of equal lines, the others to `removed` when given (what dedupe keeps
// and removes). Pumps (Writing) when `pump` is set, as the output loop
// over lines 0, 1, ... does. Progress is told from EnterWriting() on,
// which enters the phase.
class SortedOutput {
public:
    SortedOutput(RunContext& ctx, TLineWriter& writer, const TStringList& list, bool distinct, TLineWriter* removed,
                 bool pump, const std::uint32_t* order = nullptr);
    void EnterWriting();
    // Writes the lines before `end` not written yet; their records are in
    // their final place and view their whole lines.
    void WriteTo(std::size_t end);
    // Lines given to `writer`.
    std::uint64_t Written() const noexcept { return written_; }

private:
    // The record of the k-th line written.
    const TLineRecord& Record(std::size_t k) const noexcept;

    RunContext& ctx_;
    TLineWriter& writer_;
    const TStringList& list_;
    TLineWriter* const removed_;
    const bool distinct_, pump_;
    const std::uint32_t* const order_;
    bool reporting_ = false;
    std::size_t next_ = 0;
    std::string_view kept_;  // the first line of the current run of equal lines
    std::uint64_t written_ = 0;
};

// Writes streamed lines, copying runs of lines that are already in the
// written form (ending with the writer's line end, as the reading loop
// gives them in `raw`) and lie next to each other in the read buffer in
// one piece.
class PassThroughWriter {
public:
    explicit PassThroughWriter(TLineWriter* writer = nullptr) : writer_(writer) {}

    // Flushes the pending run to the old writer first.
    void SetWriter(TLineWriter* writer) {
        Flush();
        writer_ = writer;
    }
    void Line(std::string_view line, std::string_view raw) {
        ++lines_;
        if (!raw.empty()) {
            if (raw.data() != runEnd_) {
                Flush();
                runBegin_ = raw.data();
            }
            runEnd_ = raw.data() + raw.size();
            return;
        }
        Flush();
        writer_->WriteLine(line);
    }
    // Whole lines in their written form, `lines` of them, after the
    // pending run.
    void Lines(std::string_view bytes, std::uint64_t lines) {
        Flush();
        writer_->Write(bytes);
        lines_ += lines;
    }
    // Lines that someone else writes, counted as given.
    void Count(std::uint64_t lines) noexcept { lines_ += lines; }
    // Writes the pending run; call before the read buffer is reused.
    void Flush() {
        if (runBegin_ != runEnd_) writer_->Write(std::string_view(runBegin_, static_cast<std::size_t>(runEnd_ - runBegin_)));
        runBegin_ = runEnd_ = nullptr;
    }
    // Lines given so far.
    std::uint64_t Lines() const noexcept { return lines_; }
    bool HasWriter() const noexcept { return writer_ != nullptr; }

private:
    TLineWriter* writer_;
    const char* runBegin_ = nullptr;
    const char* runEnd_ = nullptr;
    std::uint64_t lines_ = 0;
};

// A source sink that writes every line it is given.
struct WritingSink {
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Reuse;
    PassThroughWriter out;
    void ChunkStart(std::string_view, const TTextReader&) {}
    void ChunkEnd() { out.Flush(); }
    void WholeChunk(std::string_view chunk, std::uint64_t lines, const TTextReader&) { out.Lines(chunk, lines); }
};

// A source sink of a filter: the lines it keeps go to the output, the
// ones it removes to the removed-lines writer when there is one.
struct FilterSink {
    static constexpr TTextReader::Blocks kBlocks = TTextReader::Blocks::Reuse;
    PassThroughWriter out;
    PassThroughWriter removed;  // its writer may be null
    void ChunkStart(std::string_view, const TTextReader&) {}
    void ChunkEnd() {
        out.Flush();
        if (removed.HasWriter()) removed.Flush();
    }
    void Keep(bool keep, std::string_view line, std::string_view raw) {
        if (keep)
            out.Line(line, raw);
        else if (removed.HasWriter())
            removed.Line(line, raw);
    }
};

}  // namespace tidy::detail
