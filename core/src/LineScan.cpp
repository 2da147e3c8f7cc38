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

std::size_t CompleteLinesEnd(std::string_view chunk) noexcept {
    std::size_t i = chunk.size();
    while (i > 0) {
        const char c = chunk[i - 1];
        if (c == '\n' || c == '\0') return i;
        if (c == '\r' && i < chunk.size()) return i;
        --i;
    }
    return 0;
}
