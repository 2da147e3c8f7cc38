// Clean's quick path (CleanQuick.h): the bytes classed 16 at a time into
// bit masks, then the address rules as operations on the masks.
#include "CleanQuick.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidy::detail {

namespace {

struct Masks {
    std::uint64_t at = 0, dot = 0, hyphen = 0, letter = 0, upper = 0, digit = 0, underscoreOrPlus = 0;
};

#if defined(__SSE2__)
inline std::uint64_t Bits(__m128i m, unsigned shift) noexcept {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << shift;
}

// Bytes in [lo, hi], as signed bytes: every byte from 0x80 on is outside.
inline __m128i InRange(__m128i v, char lo, char hi) noexcept {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))));
}

// The first `blocks` blocks of 16 bytes.
template <unsigned blocks>
Masks Classify(const char* p) noexcept {
    Masks m;
    for (unsigned k = 0; k < blocks; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));  // A..Z to a..z, and '@' to '`'
        const __m128i letter = InRange(folded, 'a', 'z');
        const __m128i lowerBit = _mm_and_si128(v, _mm_set1_epi8(0x20));
        const unsigned s = 16 * k;
        m.at |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('@')), s);
        m.dot |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), s);
        m.hyphen |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), s);
        m.letter |= Bits(letter, s);
        m.upper |= Bits(_mm_andnot_si128(_mm_cmpeq_epi8(lowerBit, _mm_set1_epi8(0x20)), letter), s);
        m.digit |= Bits(InRange(v, '0', '9'), s);
        m.underscoreOrPlus |= Bits(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('+'))), s);
    }
    return m;
}
#else
template <unsigned blocks>
Masks Classify(const char* p) noexcept {
    Masks m;
    for (unsigned i = 0; i < 16 * blocks; ++i) {
        const char c = p[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == '@') m.at |= bit;
        if (c == '.') m.dot |= bit;
        if (c == '-') m.hyphen |= bit;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) m.letter |= bit;
        if (c >= 'A' && c <= 'Z') m.upper |= bit;
        if (c >= '0' && c <= '9') m.digit |= bit;
        if (c == '_' || c == '+') m.underscoreOrPlus |= bit;
    }
    return m;
}
#endif

// Bits [from, to).
inline std::uint64_t Range(std::size_t from, std::size_t to) noexcept {
    return ((std::uint64_t{1} << to) - 1) & ~((std::uint64_t{1} << from) - 1);
}

}  // namespace

bool ReadQuickAddress(const char* p, std::size_t len, QuickAddress& out) noexcept {
    if (len < 5 || len >= kQuickBytes) return false;
    // Two sizes only, so that the branch is mostly foreseen: most lines
    // are shorter than 32 bytes.
    const Masks m = len < 32 ? Classify<2>(p) : Classify<4>(p);
    const std::uint64_t all = Range(0, len);
    const std::uint64_t at = m.at & all;
    if (at == 0 || (at & (at - 1)) != 0) return false;
    const auto a = static_cast<std::size_t>(std::countr_zero(at));
    if (a == 0) return false;

    // The local part: its bytes, and dots neither at an end nor twice.
    const std::uint64_t word = m.letter | m.digit;
    const std::uint64_t local = Range(0, a);
    if (((word | m.dot | m.hyphen | m.underscoreOrPlus) & local) != local) return false;
    const std::uint64_t localDots = m.dot & local;
    if ((localDots & 1) != 0 || ((localDots >> (a - 1)) & 1) != 0 || (localDots & (localDots >> 1)) != 0) return false;

    // The domain, less one trailing dot.
    std::size_t end = len;
    if (((m.dot >> (end - 1)) & 1) != 0) --end;
    if (end <= a + 1) return false;
    const std::uint64_t domain = Range(a + 1, end);
    if (((word | m.dot | m.hyphen) & domain) != domain) return false;
    const std::uint64_t dots = m.dot & domain;
    const std::uint64_t hyphens = m.hyphen & domain;
    // Where labels end: the "@", the dots, the end.
    const std::uint64_t bounds = dots | (std::uint64_t{1} << a) | (std::uint64_t{1} << end);
    if (dots == 0) return false;                          // one label
    if ((bounds & (bounds >> 1)) != 0) return false;      // an empty label
    if ((hyphens & ((bounds << 1) | (bounds >> 1))) != 0) return false;  // a hyphen at a label's end
    if ((hyphens & (hyphens >> 1)) != 0) return false;    // "--": an A-label maybe
    const auto lastDot = static_cast<std::size_t>(63 - std::countl_zero(dots));
    if (((m.letter | m.hyphen) & Range(lastDot + 1, end)) == 0) return false;  // an all-digit top-level label

    out.at = a;
    out.domainEnd = end;
    out.upperDomain = (m.upper & domain) != 0;
    return true;
}

}  // namespace tidy::detail
