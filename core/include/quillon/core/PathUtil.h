#pragma once
// Path parts, with the delimiters of a platform given as data so that both
// styles can be used and tested anywhere.
#include <string>
#include <string_view>

struct PathStyle {
    std::string_view delimiters;  // bytes that end a directory part
    bool dbcs936 = false;         // 0x81..0xFE are lead bytes of double-byte characters

    static const PathStyle& Posix() noexcept;       // "/"
    static const PathStyle& Windows936() noexcept;  // "\" and ":", code page 936
    static const PathStyle& Native() noexcept;      // the style of this build
};

// Index of the last byte of `path` that is one of `bytes` and not the second
// byte of a double-byte character; npos when there is none.
std::size_t LastDelimiter(std::string_view path, std::string_view bytes, const PathStyle& style) noexcept;

// Directory part: up to and including the last delimiter; empty when none.
std::string ExtractFilePath(std::string_view path, const PathStyle& style = PathStyle::Native());
// File-name part: after the last delimiter; the whole path when none.
std::string ExtractFileName(std::string_view path, const PathStyle& style = PathStyle::Native());
// Extension: from the last dot after the last delimiter, dot included; else empty.
std::string ExtractFileExt(std::string_view path, const PathStyle& style = PathStyle::Native());
// Replaces the extension (or appends one when there is none).
std::string ChangeFileExt(std::string_view path, std::string_view ext, const PathStyle& style = PathStyle::Native());

// Directory of the running executable, ending with the separator.
std::string ExeDir();
// Test seam: makes ExeDir() answer `dir` (a trailing separator is added);
// an empty text goes back to the real directory.
void SetExeDirOverride(std::string dir);

// True only for a regular file, after following links. Directories, FIFOs,
// devices, sockets, missing entries and the empty path give false.
bool FileExists(const std::string& path) noexcept;

// The path made absolute against the current directory (no link resolving).
std::string AbsolutePath(const std::string& path);
