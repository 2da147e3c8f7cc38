/*
 * Trims, upper-cases, escapes, searches and parses byte strings, with no state shared between
 * calls. The functions that return a view cut a slice out of the caller's text, so the result
 * lives no longer than that text. Escaping first judges the whole input as UTF-8, then goes
 * through it byte by byte. The two functions that cut at a separator rest on a 1-based search in
 * which 0 means not found.
 */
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
    // Bytes from 0x80 up are left alone, so UTF-8 sequences survive and the length never changes.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

std::string UpperCaseAscii(std::string_view s) {
    std::string r(s);
    UpperCaseAsciiInPlace(r);
    return r;
}

namespace {

bool IsContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

// Well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view s) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        std::size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (c < 0x80) n = 0;
        else if (c >= 0xC2 && c <= 0xDF) n = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            // The narrowed second byte rejects E0 80 80 (overlong), ED A0 80 (the surrogate
            // U+D800) and F4 90 80 80 (U+110000).
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // Must come before the trailing bytes are looked at: it keeps p[1] to p[n] inside the
        // text.
        if (static_cast<std::size_t>(end - p) <= n) return false;  // cut short
        if (n > 0 && (p[1] < lo || p[1] > hi)) return false;
        for (std::size_t i = 2; i <= n; ++i)
            if (!IsContinuation(p[i])) return false;
        p += n + 1;
    }
    return true;
}

void AppendHex(std::string& r, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    r += "\\x";
    r += kDigits[c >> 4];
    r += kDigits[c & 0xF];
}

}  // namespace

std::string EscapeControls(std::string_view s) {
    const bool utf8 = IsUtf8(s);
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
            // The backslash is doubled so that a typed "\n" (two characters) stays distinct from
            // an escaped line feed.
            case '\\': r += "\\\\"; continue;
            case '\n': r += "\\n"; continue;
            case '\r': r += "\\r"; continue;
            case '\t': r += "\\t"; continue;
            case 0x1B: r += "\\e"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendHex(r, c);
        } else if (utf8 && c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            // C2 80 to C2 9F encode the control characters U+0080 to U+009F. Both bytes are
            // written as hex, and ++i consumes the second: C2 85 gives "\xc2\x85".
            AppendHex(r, c);
            AppendHex(r, static_cast<unsigned char>(s[++i]));
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

std::size_t FindText(std::string_view needle, std::string_view text) noexcept {
    // An empty needle counts as not found, where find() would report a match at the start.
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
    // The sign is already stripped and an unsigned parse accepts none, so "+-5" fails. Trailing
    // characters and overflow fail too, leaving `out` untouched.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (v > kMax + 1) return false;
        // The minimum's magnitude, 2^63, does not fit in int64_t, so it is set directly instead of
        // being negated.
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
    // For "a=b" and "=", p is 2 and the slice starts at 2 - 1 + 1 = 2, giving "b".
    return text.substr(p - 1 + sep.size());
}

std::string_view TPubText::TextBeforeView(std::string_view text, std::string_view sep) noexcept {
    const std::size_t p = FindText(sep, text);
    if (p == 0) return text;
    return text.substr(0, p - 1);
}
