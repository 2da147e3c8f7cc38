#pragma once
// Fast streaming of a source: the file mapped read-only and walked line by
// line under the text-file rules (CR LF, CR or LF end a line; a
// NUL ends the text; a final break makes no empty line), 64 bytes at a time.
// Pages already walked are given back, so the resident size stays small
// whatever the file's size. Lines whose end is exactly CR LF are already in
// the written form, so runs of them are copied to the output in one piece.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class TFileWriter;

namespace tidy::detail {

// A regular file's bytes, mapped read-only.
class MappedSource {
public:
    // Throws EFOpenError when the file cannot be opened or is not a regular
    // file. Mapped() is false when the file system cannot map it; the
    // caller then reads it another way.
    explicit MappedSource(const std::string& path);
    ~MappedSource();
    MappedSource(const MappedSource&) = delete;
    MappedSource& operator=(const MappedSource&) = delete;

    bool Mapped() const noexcept { return mapped_; }
    std::string_view Bytes() const noexcept { return {data_, size_}; }
    // The pages before `upto` are not read again: drop them from memory.
    void Release(std::size_t upto) noexcept;

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
    bool mapped_ = false;
};

// Bit i set when p[i] is CR, LF or NUL (i < n <= 64).
inline std::uint64_t BreakMask(const char* p, std::size_t n) noexcept {
#if defined(__SSE2__)
    if (n == 64) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i zero = _mm_setzero_si128();
        std::uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                             _mm_cmpeq_epi8(v, zero));
            mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
        }
        return mask;
    }
#endif
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n' || p[i] == '\0') mask |= std::uint64_t{1} << i;
    return mask;
}

// Calls onLine(line, raw) for every line of `text` in order, where `raw` is
// the line with its CR LF when it ends with exactly CR LF, and empty
// otherwise (another end, or none). Returns false when onLine returns false.
template <class OnLine>
bool WalkLines(std::string_view text, OnLine&& onLine) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* lineStart = begin;
    for (const char* block = begin; block < end; block += 64) {
        const std::size_t n = static_cast<std::size_t>(end - block) < 64 ? static_cast<std::size_t>(end - block) : 64;
        std::uint64_t mask = BreakMask(block, n);
        // Bits before lineStart were consumed already (the LF of a CR LF
        // that straddles two blocks).
        if (lineStart > block) {
            const auto skip = static_cast<unsigned>(lineStart - block);
            mask = skip >= 64 ? 0 : mask & (~std::uint64_t{0} << skip);
        }
        while (mask != 0) {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(mask));
            const char* q = block + bit;
            const std::string_view line(lineStart, static_cast<std::size_t>(q - lineStart));
            if (*q == '\0') {
                if (q > lineStart) onLine(line, std::string_view());
                return true;
            }
            std::string_view raw;
            const char* next = q + 1;
            if (*q == '\r' && next < end && *next == '\n') {
                ++next;
                raw = std::string_view(lineStart, static_cast<std::size_t>(next - lineStart));
            }
            if (!onLine(line, raw)) return false;
            lineStart = next;
            mask &= mask - 1;
            if (next - block > static_cast<std::ptrdiff_t>(bit) + 1 && bit + 1 < 64)
                mask &= ~(std::uint64_t{1} << (bit + 1));
        }
    }
    if (lineStart < end) return onLine(std::string_view(lineStart, static_cast<std::size_t>(end - lineStart)), std::string_view());
    return true;
}

// Writes lines, joining runs of lines that are already in the written form
// and lie next to each other in the mapped source into one copy.
class RunWriter {
public:
    explicit RunWriter(TFileWriter* writer = nullptr) : writer_(writer) {}

    // Flushes the pending run to the old writer first.
    void SetWriter(TFileWriter* writer) {
        Flush();
        writer_ = writer;
    }
    void Line(std::string_view line, std::string_view raw) {
        ++lines_;
        if (!raw.empty()) {
            if (raw.data() != runEnd_) {
                Flush();
                runBegin_ = raw.data();
            }
            runEnd_ = raw.data() + raw.size();
            return;
        }
        Flush();
        WriteLine(line);
    }
    // Writes the pending run; call before the source's bytes go away.
    void Flush() {
        if (runBegin_ != runEnd_) WriteRun();
        runBegin_ = runEnd_ = nullptr;
    }
    // Lines given so far.
    std::uint64_t Lines() const noexcept { return lines_; }

private:
    void WriteRun();
    void WriteLine(std::string_view line);

    TFileWriter* writer_;
    const char* runBegin_ = nullptr;
    const char* runEnd_ = nullptr;
    std::uint64_t lines_ = 0;
};

}  // namespace tidy::detail
