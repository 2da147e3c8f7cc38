#pragma once
// A line as the line list keeps it and its sort moves it: a 16-byte record
// viewing bytes that live elsewhere, with a 32-bit tag.
#include <cstdint>
#include <string_view>

struct TLineRecord {
    const char* data;
    std::uint32_t len;
    std::int32_t tag;
    std::string_view View() const noexcept { return {data, len}; }
};
static_assert(sizeof(TLineRecord) == 16, "a line record is 16 bytes");

// The key a sort orders lines by, e.g. the text after "@". It must be a
// view into the line's own bytes.
using TLineKeyFn = std::string_view (*)(std::string_view line);

// Where a sort puts lines whose keys compare equal: anywhere, or in the
// ascending order of their tags read as unsigned numbers (a caller that
// tags each line with its place in the input gets a stable sort).
enum class TEqualOrder { Any, ByTag };
