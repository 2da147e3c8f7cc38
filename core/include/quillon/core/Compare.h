#pragma once
// The line comparison: bytes compared with the ASCII letters A..Z folded to
// a..z, then the shorter text first. Total, consistent and transitive, so
// sorting and binary search agree; 'apple' < 'Banana' < 'cherry', and
// 'ab' differs from 'ab '.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cmp {

constexpr unsigned char Fold(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// <0, 0 or >0.
inline int CompareText(std::string_view a, std::string_view b) noexcept {
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    // Equal 8-byte blocks are skipped without folding.
    while (i + 8 <= n) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y) break;
        i += 8;
    }
    for (; i < n; ++i) {
        const unsigned char ca = Fold(pa[i]), cb = Fold(pb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool SameText(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// The first 8 bytes folded, big-endian, padded with zero bytes: comparing
// two of these orders texts as CompareText does, up to ties.
inline std::uint64_t FoldedPrefix(std::string_view s) noexcept {
    unsigned char buf[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(buf, s.data(), s.size() < 8 ? s.size() : 8);
    std::uint64_t k = 0;
    for (unsigned char c : buf) k = (k << 8) | Fold(c);
    return k;
}

}  // namespace cmp
