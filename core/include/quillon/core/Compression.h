#pragma once
// The compressed formats a source may be in, known by their first bytes
// (magic numbers): gzip, bzip2, xz and zstd. TSourceFile reads such a file
// as the text it holds (Decompressor.h).
#include <cstddef>
#include <string_view>

enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// What the first bytes of a file say: Compressed (and which), Plain, or
// NeedMore when `head` is too short to tell.
enum class SniffResult { Plain, Compressed, NeedMore };
SniffResult Sniff(std::string_view head, Compression& found) noexcept;
// Bytes enough for Sniff to tell.
inline constexpr std::size_t kMagicBytes = 6;
std::string_view CompressionName(Compression c) noexcept;

// True when a file that begins with `bytes` is read as compressed data.
inline bool ReadAsCompressed(std::string_view bytes) noexcept {
    Compression c = Compression::None;
    return Sniff(bytes.substr(0, kMagicBytes), c) == SniffResult::Compressed;
}
