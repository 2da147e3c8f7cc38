// Sorted parts in the spill folder and their merge (SpilledParts.h).
#include "SpilledParts.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/LineWriter.h"
#include "quillon/core/RawBuffer.h"
#include "quillon/core/SpillFile.h"

namespace tidy::detail {

namespace {

using Part = SpilledParts::Part;

// A spill file's failure, told as one of the folder: the user chose
// neither the file nor its name, only the folder (or left it to $TMPDIR).
constexpr const char* kWhy = "; the folder holds the temporary files of a list larger than the memory budget";

[[noreturn]] void SpillFailed(const EFileError& e) {
    // The folder as it was given, so that a relative one stays relative.
    const std::string& folder = e.GivenPath();
    if (dynamic_cast<const EReadError*>(&e)) throw EReadError(folder, e.Reason() + kWhy);
    if (dynamic_cast<const EFCreateError*>(&e)) throw EFCreateError(folder, e.Reason() + kWhy);
    throw EWriteError(folder, e.Reason() + kWhy, e.Code());
}

// Reads the lines of one part back, each ended by LF in the file.
class PartReader {
public:
    PartReader(const Part& part, std::size_t bufferSize)
        : file_(*part.file), offset_(part.offset), left_(part.bytes) {
        buf_.Allocate(bufferSize);
    }

    // The next line, valid until the next call; false after the last.
    bool Next(std::string_view& line) {
        for (;;) {
            if (pos_ < end_) {
                const char* from = buf_.data() + pos_;
                if (const void* lf = std::memchr(from, '\n', end_ - pos_)) {
                    const auto len = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
                    line = std::string_view(from, len);
                    pos_ += len + 1;
                    return true;
                }
            }
            if (left_ == 0) return false;
            Refill();
        }
    }

private:
    // The unread rest moves to the front and the buffer fills up behind
    // it; a line longer than the buffer doubles it.
    void Refill() {
        const std::size_t carry = end_ - pos_;
        if (pos_ > 0 && carry > 0) std::memmove(buf_.data(), buf_.data() + pos_, carry);
        pos_ = 0;
        end_ = carry;
        if (end_ == buf_.size()) buf_.Grow(buf_.size() * 2, end_);
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buf_.size() - end_, left_));
        std::size_t got = 0;
        try {
            got = file_.ReadAt(offset_, buf_.data() + end_, want);
        } catch (const EFileError& e) {
            SpillFailed(e);
        }
        if (got != want) SpillFailed(EReadError(file_.Folder(), std::string("a temporary file ended early")));
        offset_ += got;
        left_ -= got;
        end_ += got;
    }

    const TSpillFile& file_;
    std::uint64_t offset_;
    std::uint64_t left_;
    TRawBuffer buf_;
    std::size_t pos_ = 0, end_ = 0;
};

// The line each part offers next. Ties go to the earlier part.
struct Cursor {
    std::uint64_t prefix;  // the key's first 8 bytes folded, as FoldedPrefix
    std::string_view key;
    std::string_view line;
    std::uint32_t part;
};

inline bool Before(const Cursor& a, const Cursor& b) noexcept {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = cmp::CompareText(a.key, b.key);
    return c != 0 ? c < 0 : a.part < b.part;
}

// A k-way merge of consecutive parts: a binary heap of their cursors,
// the first line of all on top.
class Merger {
public:
    Merger(RunContext& ctx, std::span<const Part> parts, TStringList::KeyFn key, bool dedupe, std::size_t buffer,
           std::uint64_t& progress)
        : ctx_(ctx), key_(key), dedupe_(dedupe), progress_(progress) {
        readers_.reserve(parts.size());
        heap_.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            readers_.emplace_back(parts[i], buffer);
            Cursor c;
            c.part = static_cast<std::uint32_t>(i);
            if (Load(c)) heap_.push_back(c);
        }
        for (std::size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
    }

    // Calls emit(line, index) for each line in merged order and returns
    // their count; with dedupe, calls repeat(line) instead for every line
    // equal to the one emitted before it.
    template <class Emit, class Repeat>
    std::uint64_t Run(Emit&& emit, Repeat&& repeat) {
        std::uint64_t written = 0;
        std::string last;  // dedupe: the line written last (its reader's buffer moves on)
        bool haveLast = false;
        while (!heap_.empty()) {
            Cursor& top = heap_.front();
            if (!dedupe_ || !haveLast || !cmp::SameText(last, top.line)) {
                emit(top.line, written);
                ++written;
                if (dedupe_) {
                    last.assign(top.line);
                    haveLast = true;
                }
            } else {
                repeat(top.line);
            }
            if (++progress_ % kCancelEvery == 0) {
                ctx_.CheckCancel();
                ctx_.ReportLines(progress_);
            }
            if (!Load(top)) {
                top = heap_.back();
                heap_.pop_back();
            }
            if (!heap_.empty()) SiftDown(0);
        }
        return written;
    }

private:
    bool Load(Cursor& c) {
        if (!readers_[c.part].Next(c.line)) return false;
        c.key = key_(c.line);
        c.prefix = cmp::FoldedPrefix(c.key);
        return true;
    }

    void SiftDown(std::size_t i) {
        const std::size_t n = heap_.size();
        const Cursor c = heap_[i];
        for (std::size_t child; (child = 2 * i + 1) < n; i = child) {
            if (child + 1 < n && Before(heap_[child + 1], heap_[child])) ++child;
            if (!Before(heap_[child], c)) break;
            heap_[i] = heap_[child];
        }
        heap_[i] = c;
    }

    RunContext& ctx_;
    TStringList::KeyFn key_;
    bool dedupe_;
    std::uint64_t& progress_;
    std::vector<PartReader> readers_;
    std::vector<Cursor> heap_;
};

// The lines the merge passes handle, for progress: each pass reads every
// part that it merges with others, the last pass all of them.
std::uint64_t PlannedLines(const std::vector<Part>& parts, std::size_t width) {
    std::vector<std::uint64_t> lines;
    for (const Part& p : parts) lines.push_back(p.lines);
    std::uint64_t total = 0;
    while (lines.size() > width) {
        std::vector<std::uint64_t> next;
        for (std::size_t g = 0; g < lines.size(); g += width) {
            std::uint64_t sum = 0;
            const std::size_t end = std::min(g + width, lines.size());
            for (std::size_t i = g; i < end; ++i) sum += lines[i];
            if (end - g > 1) total += sum;
            next.push_back(sum);
        }
        lines = std::move(next);
    }
    for (std::uint64_t l : lines) total += l;
    return total;
}

// After a sort the lines lie anywhere in memory: the bytes of the lines a
// little ahead are fetched while the current one is copied.
constexpr std::size_t kAhead = 16;

}  // namespace

SpilledParts::SpilledParts(std::string folder, const MemoryPlan& plan, TStringList::KeyFn key, bool dedupe)
    : folder_(std::move(folder)), plan_(plan), key_(key), dedupe_(dedupe) {}

SpilledParts::~SpilledParts() = default;

std::shared_ptr<TSpillFile> SpilledParts::NewFile() const {
    try {
        return std::make_shared<TSpillFile>(folder_, plan_.spillBuffer);
    } catch (const EFileError& e) {
        SpillFailed(e);
    }
}

void SpilledParts::Add(RunContext& ctx, const TStringList& sorted) {
    if (!file_) file_ = NewFile();
    Part part{file_, file_->Size(), 0, sorted.Count()};
    const std::size_t n = sorted.Count();
    try {
        for (std::size_t i = 0; i < n; ++i) {
            if (i % kCancelEvery == 0) {
                ctx.CheckCancel();
                ctx.ReportLines(i);
            }
            if (i + kAhead < n) __builtin_prefetch(sorted.Record(i + kAhead).data);
            file_->WriteLine(sorted[i]);
        }
    } catch (const EFileError& e) {
        SpillFailed(e);
    }
    part.bytes = file_->Size() - part.offset;
    parts_.push_back(std::move(part));
    ++ctx.Result().partsSpilled;
}

std::uint64_t SpilledParts::MergeInto(RunContext& ctx, TLineWriter& out, bool pump, TLineWriter* removed) {
    if (file_) {
        try {
            file_->Finish();
        } catch (const EFileError& e) {
            SpillFailed(e);
        }
        file_.reset();  // the parts keep it
    }
    const std::size_t width = plan_.mergeWidth;
    ctx.EnterPhase(Phase::Merging);
    if (ctx.Request().progress)
        ctx.Request().progress->totalLines.store(PlannedLines(parts_, width), std::memory_order_relaxed);
    std::uint64_t progress = 0;

    // Passes that merge groups of parts into fewer, longer parts.
    while (parts_.size() > width) {
        std::shared_ptr<TSpillFile> file = NewFile();
        std::vector<Part> merged;
        for (std::size_t g = 0; g < parts_.size(); g += width) {
            const std::size_t end = std::min(g + width, parts_.size());
            if (end - g == 1) {
                merged.push_back(parts_[g]);
                continue;
            }
            Part part{file, file->Size(), 0, 0};
            // Repeats that go to a file of removed lines stay until the
            // last pass, which writes them in the output's order.
            Merger merger(ctx, std::span<const Part>(parts_).subspan(g, end - g), key_, dedupe_ && !removed,
                          plan_.mergeBuffer, progress);
            part.lines = merger.Run(
                [&](std::string_view line, std::uint64_t) {
                    try {
                        file->WriteLine(line);
                    } catch (const EFileError& e) {
                        SpillFailed(e);
                    }
                },
                [](std::string_view) {});
            part.bytes = file->Size() - part.offset;
            merged.push_back(std::move(part));
        }
        try {
            file->Finish();
        } catch (const EFileError& e) {
            SpillFailed(e);
        }
        parts_ = std::move(merged);  // a file goes once no part is in it
        ++ctx.Result().mergePasses;
    }

    // The last pass writes the output.
    Merger merger(ctx, parts_, key_, dedupe_, plan_.mergeBuffer, progress);
    const std::uint64_t written = merger.Run(
        [&](std::string_view line, std::uint64_t index) {
            if (pump && index % kPumpEvery == 0) ctx.Pump(Phase::Writing, index);
            out.WriteLine(line);
        },
        [&](std::string_view line) {
            if (removed) removed->WriteLine(line);
        });
    ++ctx.Result().mergePasses;
    ctx.ReportLines(progress);
    parts_.clear();
    return written;
}

}  // namespace tidy::detail
