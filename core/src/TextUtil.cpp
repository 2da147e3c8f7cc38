#include "quillon/core/TextUtil.h"

#include <charconv>
#include <cstring>
#include <limits>

std::string_view TrimView(std::string_view s) noexcept {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

bool IsBlankText(std::string_view s) noexcept { return TrimView(s).empty(); }

void UpperCaseAsciiInPlace(std::string& s) noexcept {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

std::string UpperCaseAscii(std::string_view s) {
    std::string r(s);
    UpperCaseAsciiInPlace(r);
    return r;
}

std::size_t FindText(std::string_view needle, std::string_view text) noexcept {
    if (needle.empty() || text.empty()) return 0;
    const std::size_t p = text.find(needle);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::string IntToStr(std::int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

bool TryParseInt(std::string_view s, std::int64_t& out) noexcept {
    if (s.empty()) return false;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    std::uint64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (v > kMax + 1) return false;
        out = v == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
    } else {
        if (v > kMax) return false;
        out = static_cast<std::int64_t>(v);
    }
    return true;
}

std::string_view TPubText::TextAfterView(std::string_view text, std::string_view sep) noexcept {
    const std::size_t p = FindText(sep, text);
    if (p == 0) return text;
    return text.substr(p - 1 + sep.size());
}

std::string_view TPubText::TextBeforeView(std::string_view text, std::string_view sep) noexcept {
    const std::size_t p = FindText(sep, text);
    if (p == 0) return text;
    return text.substr(0, p - 1);
}
