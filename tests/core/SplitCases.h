#pragma once
// Texts and the lines they split into: CR, LF and CR LF end a line, a NUL
// ends the text, a final line break makes no empty line. Used for setting
// the whole text, loading a file and streaming it.
#include <string>
#include <vector>

using namespace std::string_literals;

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};
inline const SplitCase kSplitCases[] = {
    {"a\r\nb", {"a", "b"}},
    {"a\r\nb\r\n", {"a", "b"}},
    {"a\n\nb", {"a", "", "b"}},
    {"a\r\rb", {"a", "", "b"}},
    {"a\n\rb", {"a", "", "b"}},
    {"a\r\n\r\n", {"a", ""}},
    {"", {}},
    {"\r\n", {""}},
    {"\n", {""}},
    {"\r", {""}},
    {"\r\r", {"", ""}},
    {"a\0b\r\nc"s, {"a"}},
    {"\0a\r\n"s, {}},
    {"a\r\n\0b"s, {"a"}},
    {"a\r\0b"s, {"a"}},
    {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
    {"x", {"x"}},
    {"  lead\ttab  \r\n", {"  lead\ttab  "}},
    {"\xEF\xBB\xBFmark\r\n", {"\xEF\xBB\xBFmark"}},  // no byte-order mark is recognised
};

