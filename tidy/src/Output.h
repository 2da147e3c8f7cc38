#pragma once
// Writing the outputs: through a temporary file beside each target that
// replaces it only when everything went well, so a failed or cancelled run
// leaves an existing file as it was, and an output that is also a source
// is replaced only after every source was read.
//
// Every function here throws EFileError (EFCreateError, EWriteError) when
// an output cannot be written; Run turns it into RunStatus::WriteFailed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "RunContext.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/TextReader.h"

class TStringList;

namespace tidy::detail {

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

// Writes streamed lines, copying runs of lines that are already in the
// written form (ending with CR LF) and lie next to each other in the read
// buffer in one piece.
class PassThroughWriter {
public:
    explicit PassThroughWriter(TFileWriter* writer = nullptr) : writer_(writer) {}

    // Flushes the pending run to the old writer first.
    void SetWriter(TFileWriter* writer) {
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
    // Writes the pending run; call before the read buffer is reused.
    void Flush() {
        if (runBegin_ != runEnd_) writer_->Write(std::string_view(runBegin_, static_cast<std::size_t>(runEnd_ - runBegin_)));
        runBegin_ = runEnd_ = nullptr;
    }
    // Lines given so far.
    std::uint64_t Lines() const noexcept { return lines_; }

private:
    TFileWriter* writer_;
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
};

}  // namespace tidy::detail
