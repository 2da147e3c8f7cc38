#pragma once
// The text-file splitting rules read plainly, byte by byte, as the yardstick
// for the fast splitters: CR LF, CR or LF end a line; a NUL ends the text; a
// final line break makes no empty last line.
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> ReferenceLines(std::string_view t) {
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
