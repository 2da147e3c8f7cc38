#pragma once
// Splitting text into lines: a line runs to the next CR, LF or NUL; after
// it one CR and then one LF are skipped; a NUL ends the whole text; a final
// line break makes no empty last line.
#include <cstddef>
#include <string_view>

// First CR, LF or NUL in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end) noexcept;

// Calls f(std::string_view line) for every line of a complete text.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* b = FindLineBreak(p, end);
        if (b < end && *b == '\0') {
            if (b > p) f(std::string_view(p, static_cast<std::size_t>(b - p)));
            return;
        }
        f(std::string_view(p, static_cast<std::size_t>(b - p)));
        if (b < end && *b == '\r') ++b;
        if (b < end && *b == '\n') ++b;
        p = b;
    }
}
