#pragma once
// Splitting text into lines: a line runs to the next CR, LF or NUL; after
// it one CR and then one LF are skipped; a NUL ends the whole text; a final
// line break makes no empty last line.
#include <cstddef>
#include <cstdint>
#include <string_view>

// First CR, LF or NUL in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end) noexcept;

// Bit i set when byte i of [p, p + n) is a CR, LF or NUL; n at most 64.
std::uint64_t LineBreakMask(const char* p, std::size_t n) noexcept;

// Calls f(std::string_view line) for every line of a complete text. The
// text is scanned 64 bytes at a time and the line ends taken from the bits.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    const char* const base = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;  // where the current line begins
    for (std::size_t block = 0; block < n; block += 64) {
        const std::size_t len = n - block < 64 ? n - block : 64;
        std::uint64_t mask = LineBreakMask(base + block, len);
        while (mask != 0) {
            const std::size_t i = block + static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (i < start) continue;  // the LF of a CR LF, already skipped
            const char c = base[i];
            if (c == '\0') {
                if (i > start) f(std::string_view(base + start, i - start));
                return;
            }
            f(std::string_view(base + start, i - start));
            start = i + 1;
            if (c == '\r' && start < n && base[start] == '\n') ++start;
        }
    }
    if (start < n) f(std::string_view(base + start, n - start));
}
