// ReadSources: which source lines are read, and the holding
// form that loads every source into one line list.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Engine.h"
#include "quillon/core/Compare.h"
#include "quillon/core/LineReader.h"
#include "quillon/core/StringList.h"
#include "quillon/core/TextUtil.h"

namespace tidy::detail {

SourceState ProbeSource(const std::string& line, std::string& reason) {
    // A blank line of the source field is skipped without a word.
    if (IsBlankText(line)) return SourceState::Blank;
    // The untrimmed line is the path. The Part's file-exists test: a
    // directory or any other non-regular entry is no file.
    struct stat st;
    if (::stat(line.c_str(), &st) != 0) {
        reason = SystemReason(errno);
        return SourceState::Skipped;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return SourceState::Skipped;
    }
    return SourceState::Readable;
}

bool SourceIsReadable(RunContext& ctx, const std::string& line) {
    std::string reason;
    switch (ProbeSource(line, reason)) {
        case SourceState::Blank: return false;
        case SourceState::Skipped: ctx.Skip(line, std::move(reason)); return false;
        case SourceState::Readable: break;
    }
    return true;
}

namespace {

// Calls f(line) for every line of a file under the text-file rules: mapped
// and walked 64 bytes at a time, the pages given back as the walk goes on,
// or through the streaming reader when the file system cannot map it.
// Throws EFileError.
template <class F>
void ForEachFileLine(const std::string& path, F&& f) {
    MappedSource mapped(path);
    if (mapped.Mapped()) {
        const std::string_view bytes = mapped.Bytes();
        std::size_t releaseAt = kReleaseEvery;
        WalkLines(bytes, [&](std::string_view line, std::string_view) {
            f(line);
            if (static_cast<std::size_t>(line.data() - bytes.data()) >= releaseAt) {
                mapped.Release(releaseAt - kReleaseEvery);
                releaseAt += kReleaseEvery;
            }
            return true;
        });
        return;
    }
    TLineReader reader(path);
    std::string_view line;
    while (reader.Next(line)) f(line);
}

// The bytes of the lines, copied end to end into blocks that the list
// keeps alive, and their lengths; once every source is read, the list's
// records are made in one go, so that they are allocated once.
class LineArena {
public:
    // A first block for `bytes` (an upper bound: pages past the last line
    // are never touched, so they cost no memory).
    // With a key, the first two folded bytes of each line's key are kept
    // too, to split the list into two parts that sort apart (MoveTo).
    LineArena(std::size_t bytes, TStringList::KeyFn key) : key_(key) {
        if (bytes > 0) NewBlock(bytes);
        lengths_.reserve(bytes / 8 + 16);  // likewise only touched as used
        if (key_) {
            prefixes_.reserve(bytes / 8 + 16);
            histogram_.assign(std::size_t{1} << 16, 0);
        }
    }

    void Add(std::string_view line) {
        if (!line.empty()) {
            if (line.size() > left_) NewBlock(std::max(line.size(), kBlock));
            std::memcpy(next_, line.data(), line.size());
            next_ += line.size();
            left_ -= line.size();
        }
        lengths_.push_back(static_cast<std::uint32_t>(line.size()));
        if (key_) {
            // Zero-padded like FoldedPrefix: a line that sorts before
            // another never has a greater prefix.
            const auto prefix = static_cast<std::uint16_t>(cmp::FoldedPrefix(key_(line)) >> 48);
            prefixes_.push_back(prefix);
            ++histogram_[prefix];
        }
    }

    // Where a file's lines begin, to take them back when its reading fails.
    struct Mark {
        std::size_t lines, blocks;
        char* next;
        std::size_t left;
    };
    Mark Here() const noexcept { return {lengths_.size(), blocks_.size(), next_, left_}; }
    void Rollback(const Mark& m) {
        for (std::size_t i = m.lines; key_ && i < prefixes_.size(); ++i) --histogram_[prefixes_[i]];
        lengths_.resize(m.lines);
        if (key_) prefixes_.resize(m.lines);
        blocks_.resize(m.blocks);  // later blocks are freed
        next_ = m.next;
        left_ = m.left;
    }

    // Appends every line, in order, to part 0, or with a key and `split`,
    // to part 0 when its key's prefix lies below a bound that halves the
    // lines and to part 1 otherwise; hands the blocks over to both.
    void MoveTo(TStringList (&parts)[2], bool split) {
        std::uint32_t bound = 1u << 16;  // every prefix below it: all in part 0
        std::size_t first = lengths_.size();
        if (key_ && split) {
            std::size_t below = 0;
            for (bound = 0; bound < (1u << 16) && below + histogram_[bound] <= lengths_.size() / 2; ++bound)
                below += histogram_[bound];
            // The prefix where the half falls goes where it leaves the
            // parts closer in size.
            const std::size_t half = lengths_.size() / 2;
            if (bound < (1u << 16) && below + histogram_[bound] - half < half - below) below += histogram_[bound++];
            first = below;
        }
        parts[0].Reserve(parts[0].Count() + first);
        parts[1].Reserve(parts[1].Count() + lengths_.size() - first);
        std::size_t line = 0;
        auto place = [&](std::string_view text) {
            TStringList& part = key_ && prefixes_[line] >= bound ? parts[1] : parts[0];
            part.AppendView(text);
        };
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const char* p = static_cast<const char*>(blocks_[b].bytes.get());
            const std::size_t stop = b + 1 < blocks_.size() ? blocks_[b + 1].firstLine : lengths_.size();
            for (; line < stop; ++line) {
                place(std::string_view(p, lengths_[line]));
                p += lengths_[line];
            }
            parts[0].KeepAlive(blocks_[b].bytes);
            parts[1].KeepAlive(std::move(blocks_[b].bytes));
        }
        for (; line < lengths_.size(); ++line) place(std::string_view());  // empty lines only
        blocks_.clear();
        std::vector<std::uint32_t>().swap(lengths_);
        std::vector<std::uint16_t>().swap(prefixes_);
    }

private:
    static constexpr std::size_t kBlock = std::size_t{64} << 20;

    struct Block {
        std::shared_ptr<const void> bytes;
        std::size_t firstLine;
    };

    void NewBlock(std::size_t bytes) {
        // Fresh pages from the system, on huge pages where the system
        // allows it: the sort and the output visit the lines in any order
        // and miss the address cache less.
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        const std::size_t size = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        // Aligned to a huge page; what lies outside is given back.
        auto* raw = static_cast<char*>(p);
        char* block = raw + (kHuge - reinterpret_cast<std::uintptr_t>(raw) % kHuge) % kHuge;
        if (block > raw) ::munmap(raw, static_cast<std::size_t>(block - raw));
        const auto tail = static_cast<std::size_t>(raw + size + kHuge - (block + size));
        if (tail > 0) ::munmap(block + size, tail);
        ::madvise(block, size, MADV_HUGEPAGE);
        blocks_.push_back(Block{std::shared_ptr<const void>(block, [size](const void* b) { ::munmap(const_cast<void*>(b), size); }),
                                lengths_.size()});
        next_ = block;
        left_ = bytes;
    }

    TStringList::KeyFn key_;
    std::vector<Block> blocks_;
    std::vector<std::uint32_t> lengths_;
    std::vector<std::uint16_t> prefixes_;        // with a key: per line
    std::vector<std::uint32_t> histogram_;       // with a key: lines per prefix
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace

void LoadSources(RunContext& ctx, TStringList (&parts)[2], TStringList::KeyFn key) {
    RunResult& result = ctx.Result();
    parts[0].Clear();
    parts[1].Clear();
    const std::vector<std::string>& sources = ctx.Request().sources;

    // The list holds copies of the line bytes without their line ends, not
    // the mapped files: the sources' size less about two bytes a line. A
    // source is read through a small window of mapped pages.
    std::vector<SourceState> states(sources.size());
    std::vector<std::string> reasons(sources.size());
    std::uint64_t totalBytes = 0;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        states[s] = ProbeSource(sources[s], reasons[s]);
        struct stat st;
        if (states[s] == SourceState::Readable && ::stat(sources[s].c_str(), &st) == 0)
            totalBytes += static_cast<std::uint64_t>(st.st_size);
    }
    LineArena arena(static_cast<std::size_t>(totalBytes), key);

    // In the order of the source field, the Part's append loop with its
    // pumps (index restarting at 0 with every file).
    for (std::size_t s = 0; s < sources.size(); ++s) {
        if (states[s] == SourceState::Blank) continue;
        if (states[s] == SourceState::Skipped) {
            ctx.Skip(sources[s], std::move(reasons[s]));
            continue;
        }
        const LineArena::Mark mark = arena.Here();
        const std::uint64_t before = result.linesRead;
        std::uint64_t j = 0;
        bool tooLong = false;
        try {
            ForEachFileLine(sources[s], [&](std::string_view line) {
                if (j % kPumpEvery == 0) ctx.Pump(Phase::Reading, j);
                if (line.size() > 0xFFFFFFFFu) tooLong = true;  // a line list's line holds at most 4 GiB
                if (tooLong) return;
                arena.Add(line);
                ++j;
                ++result.linesRead;
            });
        } catch (const EFileError& e) {
            // A file that fails while it is read contributes no lines, as a
            // line list's load leaves the list as it was.
            arena.Rollback(mark);
            result.linesRead = before;
            ctx.Skip(sources[s], e.Reason());
            continue;
        }
        if (tooLong) {
            arena.Rollback(mark);
            result.linesRead = before;
            ctx.Skip(sources[s], "a line is longer than 4 GiB");
        }
    }
    // Two parts are worth their thread from some hundred thousand lines.
    arena.MoveTo(parts, result.linesRead >= kSplitFrom);
}

}  // namespace tidy::detail
