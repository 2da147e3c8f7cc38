/*
 * Finds line breaks and counts line feeds, in steps of 16 bytes where SSE2 is there and byte by
 * byte for the rest, with the same results either way. The two counting functions share
 * ScanLineFeeds(), whose template flag adds the watch for CR and NUL. CompleteLinesEnd() tells
 * where a chunk can be cut without splitting a line.
 */
#include "quillon/core/LineScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
inline std::uint64_t Mask16(const char* p) noexcept {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
        _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit)));
}
#endif

}  // namespace

// Bit i stands for p[i], so n may be 64 at most: "a\nb\r" sets bits 1 and 3 and gives 10.
std::uint64_t LineBreakMask(const char* p, std::size_t n) noexcept {
#if defined(__SSE2__)
    if (n == 64)
        return Mask16(p) | (Mask16(p + 16) << 16) | (Mask16(p + 32) << 32) | (Mask16(p + 48) << 48);
#endif
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n' || p[i] == '\0') mask |= std::uint64_t{1} << i;
    return mask;
}

namespace {

// The LF bytes among the n bytes at p. With kLfOnly, also whether a CR or
// NUL is among them; the count then stops soon after the first one (and
// is not whole). LFs are counted in byte lanes (a compare gives -1 a
// hit), summed into the total before a lane could overflow.
template <bool kLfOnly>
std::uint64_t ScanLineFeeds(const char* p, std::size_t n, bool& crOrNul) noexcept {
    std::uint64_t lines = 0;
    std::size_t i = 0;
    crOrNul = false;
#if defined(__SSE2__)
    while (i + 16 <= n) {
        __m128i counts = _mm_setzero_si128(), odd = _mm_setzero_si128();
        // A lane gains at most 1 a round, so after 255 rounds (4080 bytes) it holds 255 at most
        // and has not wrapped.
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
            if constexpr (kLfOnly)
                odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                      _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        }
        if constexpr (kLfOnly) {
            crOrNul = _mm_movemask_epi8(odd) != 0;
            if (crOrNul) return lines;
        }
        // Adds up the eight lanes of each half; a half's sum is at most 8 * 255 = 2040, so the low
        // 32 bits of each hold it whole.
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        lines += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < n; ++i) {
        lines += p[i] == '\n';
        if constexpr (kLfOnly) crOrNul = crOrNul || p[i] == '\r' || p[i] == '\0';
    }
    return lines;
}

}  // namespace

std::uint64_t CountLineFeeds(const char* p, std::size_t n) noexcept {
    bool crOrNul = false;
    return ScanLineFeeds<false>(p, n, crOrNul);
}

// With LF as the sole line end and one at the very end, LFs and lines are equal in number:
// "a\nb\n" gives 2, while "a\nb", "a\r\n" and an empty text give no count.
std::optional<std::uint64_t> LfOnlyLines(std::string_view text) noexcept {
    if (text.empty() || text.back() != '\n') return std::nullopt;
    bool crOrNul = false;
    const std::uint64_t lines = ScanLineFeeds<true>(text.data(), text.size(), crOrNul);
    if (crOrNul) return std::nullopt;
    return lines;
}

std::size_t CompleteLinesEnd(std::string_view chunk) noexcept {
    std::size_t i = chunk.size();
    while (i > 0) {
        const char c = chunk[i - 1];
        if (c == '\n' || c == '\0') return i;
        // A CR as the chunk's last byte does not count, since its LF may open the next chunk:
        // "a\nb\r" gives 2, not 4.
        if (c == '\r' && i < chunk.size()) return i;
        --i;
    }
    return 0;
}
