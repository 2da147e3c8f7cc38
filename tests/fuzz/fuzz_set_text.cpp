// Setting the whole text: the lines must be exactly those of a plain
// byte-by-byte reading of the splitting rules, and the text of the list
// must give the same lines back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/core/StringList.h"

namespace {
std::vector<std::string> ReferenceLines(std::string_view t) {
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < t.size()) {
        std::size_t e = p;
        while (e < t.size() && t[e] != '\r' && t[e] != '\n' && t[e] != '\0') ++e;
        if (e < t.size() && t[e] == '\0') {
            if (e > p) lines.emplace_back(t.substr(p, e - p));
            break;
        }
        lines.emplace_back(t.substr(p, e - p));
        if (e < t.size() && t[e] == '\r') ++e;
        if (e < t.size() && t[e] == '\n') ++e;
        p = e;
    }
    return lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TStringList list;
    list.SetText(text);
    const auto expected = ReferenceLines(text);
    if (list.Count() != expected.size()) std::abort();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (list[i] != expected[i]) std::abort();

    TStringList again;
    again.SetText(list.Text());
    if (again.Count() != list.Count()) std::abort();
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (again[i] != list[i]) std::abort();
    return 0;
}
