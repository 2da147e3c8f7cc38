// Exclusion: every line that also stands in the exclusion file,
// compared whole, untrimmed and without regard to letter case, is left
// out. The exclusion file is held in a hash set; the sources stream.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Output.h"
#include "Sources.h"
#include "Treatments.h"
#include "quillon/core/Compare.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/TextReader.h"

namespace tidy::detail {

namespace {

// Sets bit 5 of every byte: A..Z become a..z, so texts that the line
// comparison finds equal give equal words (other bytes may meet too,
// '@' and '`' for one; the comparison after the hash tells them apart).
inline std::uint64_t FoldWord(std::uint64_t w) noexcept { return w | 0x2020202020202020ull; }

inline std::uint64_t Load8(const char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// A hash of the bytes, eight at a time, with bit 5 of each set: texts that
// the line comparison finds equal hash equally.
inline std::uint64_t FoldedLineHash(std::string_view s) noexcept {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = (n + 1) * 0xC2B2AE3D27D4EB4Full;
    if (n >= 8) {
        for (; n > 8; p += 8, n -= 8) {
            h = (h ^ FoldWord(Load8(p))) * kMul;
            h ^= h >> 32;
        }
        // The last 8 bytes, of which the first 8 - n were hashed already.
        const std::uint64_t last = Load8(p + n - 8) >> (8 * (8 - n));
        h = (h ^ FoldWord(last)) * kMul;
    } else if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ FoldWord(w)) * kMul;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

// The lines of the exclusion file, as views into its bytes, in an
// open-addressing table at most half full, keyed by the folded hash and
// compared with the line comparison (cmp::SameText). The table costs at
// most 64 bytes a line (16 a slot), less than 4 times the file for lines of
// 16 bytes or more.
class ExclusionSet {
public:
    // Throws EFOpenError when the file cannot be opened, EReadError when
    // reading it fails.
    ExclusionSet(const std::string& path, const RunContext& ctx) : text_(ReadFileText(path, ctx.CancelFlag())) {
        std::size_t capacity = 16;
        while (capacity / 2 < text_.lines) capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
        std::uint64_t i = 0;
        for (std::string_view c : text_.chunks)
            ForEachLine(c, [&](std::string_view line) {
                if (++i % kCancelEvery == 0) ctx.CheckCancel();
                Insert(line);
            });
    }

    bool Contains(std::string_view line) const noexcept {
        if (line.size() > kMaxLen) return ContainsLong(line);
        const std::uint64_t h = FoldedLineHash(line);
        const std::uint32_t check = Check(h);
        const auto len = static_cast<std::uint32_t>(line.size());
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.check == 0) return false;
            if (s.check == check && s.len == len && cmp::SameText({s.data, s.len}, line)) return true;
        }
    }

private:
    struct Slot {
        const char* data = nullptr;
        std::uint32_t len = 0;
        std::uint32_t check = 0;  // 0: free; else high hash bits, never 0
    };
    static constexpr std::size_t kMaxLen = 0xFFFFFFFFu;

    static std::uint32_t Check(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h >> 32) | 1u; }

    void Insert(std::string_view line) {
        if (line.size() > kMaxLen) {
            if (!ContainsLong(line)) long_.push_back(line);
            return;
        }
        const std::uint64_t h = FoldedLineHash(line);
        const std::uint32_t check = Check(h);
        const auto len = static_cast<std::uint32_t>(line.size());
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.check == 0) {
                s = Slot{line.data(), len, check};
                return;
            }
            if (s.check == check && s.len == len && cmp::SameText({s.data, s.len}, line)) return;
        }
    }

    bool ContainsLong(std::string_view line) const noexcept {
        for (std::string_view l : long_)
            if (cmp::SameText(l, line)) return true;
        return false;
    }

    TFileText text_;  // the file's bytes, which the slots view
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::string_view> long_;  // lines of 4 GiB or more
};

}  // namespace

void RunExclude(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    const std::string& path = request.exclusionPath;  // untrimmed, as typed

    // The exclusion file first: when it cannot be read nothing is written
    // and the failure is reported. It is never opened unless it is a regular file.
    std::unique_ptr<ExclusionSet> exclusion;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        ctx.Fail(RunStatus::ExclusionUnreadable, EFOpenError(path, SystemReason(errno)));
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        ctx.Fail(RunStatus::ExclusionUnreadable, EFOpenError(path, std::string("not a regular file")));
        return;
    }
    try {
        exclusion = std::make_unique<ExclusionSet>(path, ctx);
    } catch (const EFileError& e) {
        ctx.Fail(RunStatus::ExclusionUnreadable, e);
        return;
    }

    std::unique_ptr<TFileWriter> writer = OpenOutput(request.output);
    // The filter's pumps come before every 2000th line of the merged list,
    // in the order the lines stream.
    struct Sink : WritingSink {
        RunContext& ctx;
        const ExclusionSet& set;
        void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
            ctx.PumpAt(Phase::Transforming, i);
            if (!set.Contains(line)) out.Line(line, raw);
        }
    } sink{{PassThroughWriter(writer.get())}, ctx, *exclusion};
    ReadSources(ctx, sink);
    ctx.Result().linesRemoved = ctx.Result().linesRead - sink.out.Lines();
    ctx.CheckCancel();
    CommitOutput(ctx, *writer, sink.out.Lines());
}

}  // namespace tidy::detail
