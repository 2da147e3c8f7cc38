#pragma once
// Splitting text into lines: a line runs to the next CR, LF or NUL; after
// it one CR and then one LF are skipped; a NUL ends the whole text; a final
// line break makes no empty last line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quillon/core/LineEnd.h"

// Bit i set when byte i of [p, p + n) is a CR, LF or NUL; n at most 64.
std::uint64_t LineBreakMask(const char* p, std::size_t n) noexcept;

// Returned by WalkLines when no NUL byte ended the text.
constexpr std::size_t kNoNul = static_cast<std::size_t>(-1);

// Calls onLine(line, raw) for every line of `text`, in order. `raw` is the
// line with its line end when that end is exactly kWritten (CR LF, or a
// lone LF: the written form, so runs of such lines can be copied out in
// one piece), else empty. The text is scanned 64 bytes at a time and the
// line ends taken from the bits. Returns the offset of the NUL byte that
// ended the text, or kNoNul.
template <LineEnd kWritten = LineEnd::CrLf, class OnLine>
std::size_t WalkLines(std::string_view text, OnLine&& onLine) {
    const char* const base = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;  // where the current line begins
    for (std::size_t block = 0; block < n; block += 64) {
        const std::size_t len = n - block < 64 ? n - block : 64;
        std::uint64_t mask = LineBreakMask(base + block, len);
        while (mask != 0) {
            const std::size_t i = block + static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (i < start) continue;  // the LF of a CR LF, already taken
            const char c = base[i];
            if (c == '\0') {
                if (i > start) onLine(std::string_view(base + start, i - start), std::string_view());
                return i;
            }
            const std::string_view line(base + start, i - start);
            if (c == '\r' && i + 1 < n && base[i + 1] == '\n') {
                if constexpr (kWritten == LineEnd::CrLf)
                    onLine(line, std::string_view(base + start, i + 2 - start));
                else
                    onLine(line, std::string_view());
                start = i + 2;
            } else if (kWritten == LineEnd::Lf && c == '\n') {
                // A lone LF: a CR before it would have ended the line.
                onLine(line, std::string_view(base + start, i + 1 - start));
                start = i + 1;
            } else {
                onLine(line, std::string_view());
                start = i + 1;
            }
        }
    }
    if (start < n) onLine(std::string_view(base + start, n - start), std::string_view());
    return kNoNul;
}

// Calls f(line) for every line of a complete text.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    WalkLines(text, [&f](std::string_view line, std::string_view) { f(line); });
}

// The LF bytes among the n bytes at p.
std::uint64_t CountLineFeeds(const char* p, std::size_t n) noexcept;

// The lines of `text` when every one of them ends with a lone LF (no CR,
// no NUL anywhere, and the text ends with its LF): then the text is its
// lines in their LF-written form, byte for byte. nullopt otherwise.
std::optional<std::uint64_t> LfOnlyLines(std::string_view text) noexcept;

// Where the complete lines of a chunk of a longer text end: just after its
// last LF or NUL, or after its last CR unless that CR is the chunk's last
// byte (an LF may follow in the next chunk). 0 when no line ends in it.
std::size_t CompleteLinesEnd(std::string_view chunk) noexcept;
