#pragma once
// Byte-string helpers. Texts are bytes of the system code page; positions
// count bytes from 1, 0 meaning "not found".
#include <cstdint>
#include <string>
#include <string_view>

// Blanks are the bytes 0 to 32: control characters and the space.
constexpr bool IsBlank(unsigned char c) noexcept { return c <= 32; }

std::string_view TrimView(std::string_view s) noexcept;
std::string Trim(std::string_view s);
bool IsBlankText(std::string_view s) noexcept;  // empty after trimming

// a..z become A..Z, byte by byte; nothing else changes.
std::string UpperCaseAscii(std::string_view s);
void UpperCaseAsciiInPlace(std::string& s) noexcept;

// The text fit to print on a terminal: every control character is shown
// as an escape (\n, \r, \t, \e for ESC, \xHH for the others and DEL) and a
// backslash is doubled, so that no byte of the text drives the terminal and
// every escape reads back one way. In a text that is valid UTF-8, the C1
// controls U+0080 to U+009F are escaped too, byte by byte (\xc2\x9b); other
// bytes from 0x80 on stay, as they belong to the characters of the system
// code page.
std::string EscapeControls(std::string_view s);

// Position (from 1) of the first byte-wise occurrence of needle in text, or 0.
// An empty needle or text gives 0.
std::size_t FindText(std::string_view needle, std::string_view text) noexcept;

// Decimal digits, "-" before a negative value.
std::string IntToStr(std::int64_t value);

// Reads a whole decimal number ("+5", "-12", "300"); nullopt-like false when
// the text is not one or does not fit.
bool TryParseInt(std::string_view s, std::int64_t& out) noexcept;

// The separator helpers TextAfter / TextBefore (Pub carries them too): the
// text after / before the first occurrence of a separator, the whole text
// when it does not occur or is empty. The View forms copy nothing.
class TPubText {
public:
    static std::string_view TextAfterView(std::string_view text, std::string_view sep) noexcept;
    static std::string_view TextBeforeView(std::string_view text, std::string_view sep) noexcept;
    static std::string TextAfter(std::string_view text, std::string_view sep) {
        return std::string(TextAfterView(text, sep));
    }
    static std::string TextBefore(std::string_view text, std::string_view sep) {
        return std::string(TextBeforeView(text, sep));
    }
};
