// The comma form: reading any text must not fail, and writing a list then
// reading it back gives the same lines (lines never hold a NUL here).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillon/core/StringList.h"

namespace {
void ExpectSame(const TStringList& a, const TStringList& b) {
    if (a.Count() != b.Count()) std::abort();
    for (std::size_t i = 0; i < a.Count(); ++i)
        if (a[i] != b[i]) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    TStringList read;
    read.SetCommaText(text);
    TStringList reread;
    reread.SetCommaText(read.CommaText());
    bool hasNul = false;
    for (std::size_t i = 0; i < read.Count(); ++i)
        if (read[i].find('\0') != std::string_view::npos) hasNul = true;
    if (!hasNul) ExpectSame(read, reread);

    // The input split at LF as a list of lines, NUL bytes dropped.
    TStringList lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.Add(line);
            line.clear();
        } else if (c != '\0') {
            line += c;
        }
    }
    lines.Add(line);
    TStringList back;
    back.SetCommaText(lines.CommaText());
    ExpectSame(lines, back);
    return 0;
}
