// Split into numbered files: every file holds N lines, the last one the
// rest. The chunks stream into temporary
// files; they replace their targets only when every source was read and
// every chunk written, so on any failure or cancel no file is touched.
#include <memory>
#include <string>
#include <vector>

#include "Output.h"
#include "Sources.h"
#include "SplitLeftovers.h"
#include "Treatments.h"
#include "quillon/core/FolderLock.h"
#include "quillon/core/PathUtil.h"
#include "quillon/core/TextUtil.h"

namespace tidy::detail {

namespace {

// D + stem + k + ".txt", the parts taken from the output path; k padded
// with zeros to the request's digits.
class ChunkNames {
public:
    ChunkNames(const std::string& output, int digits) : digits_(digits) {
        const std::string name = ExtractFileName(output);
        const std::string ext = ExtractFileExt(name);
        prefix_ = ExtractFilePath(output);
        prefix_ += TPubText::TextBeforeView(name, ext);
    }
    std::string operator()(std::uint64_t k) const {
        std::string number = IntToStr(static_cast<std::int64_t>(k));
        if (static_cast<int>(number.size()) < digits_) number.insert(0, static_cast<std::size_t>(digits_) - number.size(), '0');
        return prefix_ + number + ".txt";
    }
    const std::string& Prefix() const noexcept { return prefix_; }
    int Digits() const noexcept { return digits_; }

private:
    std::string prefix_;
    int digits_;
};

// The write buffer of the chunk being filled; a finished chunk waits for
// the commit at the end without one (TFileWriter::Finish gives it back).
constexpr std::size_t kChunkBuffer = std::size_t{1} << 20;

// The split loop fed by the sources: a pump before every 2000th line, a
// chunk file opened at its first line and finished at its N-th.
class SplitSink : public LineSink {
public:
    SplitSink(RunContext& ctx, std::uint64_t size)
        : ctx_(ctx), size_(size), names_(ctx.Request().output, ctx.Request().splitDigits) {}

    void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
        ctx_.PumpAt(Phase::Writing, i);
        if (!chunk_) {
            // Every chunk is held open, unnamed, until the last is written:
            // a split that needs more descriptors than are free fails.
            const std::uint64_t k = finished_.size() + 1;
            if (k == 1) room_ = FinishedFilesRoom(ExtractFilePath(ctx_.Request().output));
            RequireFinishedFilesRoom(names_(k), static_cast<std::size_t>(k), room_);
            chunk_ = OpenFile(ctx_, names_(k), kChunkBuffer);
            out_.SetWriter(chunk_.get());
        }
        out_.Line(line, raw);
        if (++inChunk_ == size_) {
            // One more pump before a full chunk is saved.
            ctx_.Pump(Phase::Writing, i);
            Finish();
        }
    }
    void ChunkEnd() { out_.Flush(); }

    // After the loop: the rest (saved without a pump before it), then
    // every chunk replaces its target, in order.
    void CommitAll() {
        if (chunk_) Finish();
        ctx_.CheckCancel();  // before the wait for the lock; the last cancel point follows it
        for (const Chunk& c : finished_) RefuseUnreadSource(ctx_, *c.file);
        // The renames follow each other under the folder's lock: two runs
        // into one folder never mix their sets. Its wait ends at a cancel;
        // a cancel that came meanwhile is seen once it is taken.
        if (finished_.empty()) return;
        const TFolderLock lock(ExtractFilePath(ctx_.Request().output), ctx_.CancelFlag());
        ctx_.CheckCancel();  // the last moment a cancel leaves every file as it was
        for (Chunk& c : finished_) CommitOutput(ctx_, *c.file, c.lines);
    }

    // Numbered files beside the new ones that this run did not write: an
    // earlier split's, which a reader might take for part of this one.
    std::optional<LeftoverParts> Leftovers() const {
        return FindLeftoverParts(names_.Prefix(), names_.Digits(), finished_.size());
    }

private:
    struct Chunk {
        std::unique_ptr<TLineWriter> file;
        std::uint64_t lines;
    };

    void Finish() {
        out_.SetWriter(nullptr);  // flushes into the chunk
        chunk_->Finish();
        finished_.push_back(Chunk{std::move(chunk_), inChunk_});
        inChunk_ = 0;
    }

    RunContext& ctx_;
    const std::uint64_t size_;
    const ChunkNames names_;
    PassThroughWriter out_;
    std::unique_ptr<TLineWriter> chunk_;
    std::uint64_t inChunk_ = 0;
    std::vector<Chunk> finished_;
    std::size_t room_ = 0;  // finished chunks the descriptors free can hold
};

}  // namespace

void RunSplit(RunContext& ctx) {
    // A size of 0 or less ends the run silently before it starts.
    if (ctx.Request().splitSize <= 0) return;
    SplitSink sink(ctx, static_cast<std::uint64_t>(ctx.Request().splitSize));
    ReadSources(ctx, sink);
    sink.CommitAll();
    ctx.Result().leftoverParts = sink.Leftovers();
}

}  // namespace tidy::detail
