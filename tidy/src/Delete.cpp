// Keyword deletion: every line whose trimmed, upper-cased form
// holds the normalised keyword (or any of several) is left out; the
// sources stream.
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Output.h"
#include "Sources.h"
#include "Treatments.h"

namespace tidy::detail {

namespace {

// a..z and A..Z folded together; every other byte stands for itself.
constexpr std::array<unsigned char, 256> MakeFold() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    return t;
}
constexpr std::array<unsigned char, 256> kFold = MakeFold();

// A line goes when the keyword (trimmed, A..Z) occurs byte-wise in the line
// trimmed and upper-cased. The keyword neither starts nor ends with a
// blank, so an occurrence always lies inside the trimmed part, and it holds
// no a..z, so matching the untrimmed line with A..Z and a..z folded
// together finds exactly the same occurrences.
//
// Where the bytes after the line may be read (the rest of the read buffer),
// 16 places are tried at once: the first and last bytes of the keyword are
// compared at every place, and only places where both agree are compared
// in full (W. Muła's SIMD substring search).
class KeywordMatcher {
public:
    explicit KeywordMatcher(std::string_view keyword) {
        folded_.reserve(keyword.size());
        for (unsigned char c : keyword) folded_.push_back(static_cast<char>(kFold[c]));
#if defined(__SSE2__)
        if (!folded_.empty()) {
            first_ = Needle(static_cast<unsigned char>(folded_.front()));
            last_ = Needle(static_cast<unsigned char>(folded_.back()));
        }
#endif
    }

    // Bytes up to `end` may be read past a line's end (nullptr: none).
    void SetReadableEnd(const char* end) noexcept { readableEnd_ = end; }

    bool Contains(std::string_view line) const noexcept {
        const std::size_t m = folded_.size();
        if (m == 0 || line.size() < m) return false;  // an empty keyword occurs nowhere
        const char* p = line.data();
        const std::size_t places = line.size() - m + 1;
        std::size_t i = 0;
#if defined(__SSE2__)
        // A load of 16 bytes at p + i + m - 1 must stay readable.
        for (; i < places && readableEnd_ && p + i + m + 15 <= readableEnd_; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 1));
            auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first_.Match(a), last_.Match(b))));
            if (places - i < 16) bits &= (1u << (places - i)) - 1;
            while (bits != 0) {
                const auto bit = static_cast<unsigned>(__builtin_ctz(bits));
                if (MatchesAt(p + i + bit)) return true;
                bits &= bits - 1;
            }
        }
#endif
        for (; i < places; ++i)
            if (MatchesAt(p + i)) return true;
        return false;
    }

private:
    bool MatchesAt(const char* at) const noexcept {
        const auto* q = reinterpret_cast<const unsigned char*>(at);
        const auto* k = reinterpret_cast<const unsigned char*>(folded_.data());
        for (std::size_t j = 0; j < folded_.size(); ++j)
            if (kFold[q[j]] != k[j]) return false;
        return true;
    }

#if defined(__SSE2__)
    // One byte of the keyword compared with 16: a letter with bit 5 set on
    // both sides (A..Z meet a..z, and nothing else meets a letter), any
    // other byte as it is.
    struct Needle {
        __m128i value = _mm_setzero_si128();
        __m128i fold = _mm_setzero_si128();
        Needle() = default;
        explicit Needle(unsigned char c)  // c already folded (a..z)
            : value(_mm_set1_epi8(static_cast<char>(c))),
              fold(_mm_set1_epi8(static_cast<char>(c >= 'a' && c <= 'z' ? 0x20 : 0))) {}
        __m128i Match(__m128i v) const noexcept { return _mm_cmpeq_epi8(_mm_or_si128(v, fold), value); }
    };
    Needle first_, last_;
#endif
    std::string folded_;
    const char* readableEnd_ = nullptr;
};

}  // namespace

void RunDelete(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    RunResult& result = ctx.Result();
    // Normalised once, given back for the window to show in the keyword
    // field.
    for (const std::string& k : request.keywords.empty() ? std::vector{request.keyword} : request.keywords)
        result.keywords.push_back(NormaliseKeyword(k));
    result.keyword = result.keywords.front();
    if (request.keywordReady) request.keywordReady(result.keyword);
    std::vector<KeywordMatcher> matchers(result.keywords.begin(), result.keywords.end());
    // Also when every line goes, an (empty) output file is written
    // so that an earlier run's output never passes for this one's.
    std::unique_ptr<TLineWriter> writer = OpenFlowingOutput(ctx, request.output);
    std::unique_ptr<TLineWriter> removedWriter;
    if (!request.removedPath.empty()) removedWriter = OpenFlowingOutput(ctx, request.removedPath);
    struct Sink : FilterSink {
        RunContext& ctx;
        std::vector<KeywordMatcher>& matchers;
        void ChunkStart(std::string_view chunk, const TTextReader&) {
            for (KeywordMatcher& m : matchers) m.SetReadableEnd(chunk.data() + chunk.size() + TTextReader::kPadding);
        }
        void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
            ctx.PumpAt(Phase::Transforming, i);
            bool found = false;
            for (const KeywordMatcher& m : matchers)
                if ((found = m.Contains(line))) break;
            Keep(!found, line, raw);
        }
    } sink{{PassThroughWriter(writer.get()), PassThroughWriter(removedWriter.get())}, ctx, matchers};
    ReadSources(ctx, sink);
    result.linesRemoved = result.linesRead - sink.out.Lines();
    CommitOutputs(ctx, *writer, sink.out.Lines(), {removedWriter.get()});
}

}  // namespace tidy::detail
