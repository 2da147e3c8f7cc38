#include "quillon/core/IniFile.h"

#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/SourceFile.h"

// The format read, as the Windows profile reader reads it:
// - Lines end at LF, CR or CR LF; a NUL byte ends the file's text. A UTF-8
//   byte-order mark at the start is skipped; all other bytes stand as they
//   are, without any conversion.
// - Blanks (space, tab, vertical tab, form feed) around a line, a section
//   name, a key and a value are dropped.
// - A line whose first non-blank byte is ";" is a comment. So are lines
//   without "=" outside section headers.
// - "[name]" opens a section; the name ends at the first "]" (or at the end
//   of the line when there is none).
// - "key=value" splits at the first "="; the value is the rest of the line,
//   so it never spans lines. One pair of enclosing quotes is removed when
//   the value starts and ends with the same quote, " or '.
// - Section and key names are matched with ASCII letters folded.
// - Of two sections with the same name only the first is read, and within
//   it the first line with the key counts; later ones are never seen.
// - Values (and the default) are cut to their first kMaxValue bytes.
// The file is read anew at every call, as the profile reader does; a file
// that is missing, unreadable or not a regular file reads as empty.

namespace {

constexpr std::string_view kBlanks = " \t\v\f";

std::string_view TrimBlanks(std::string_view s) noexcept {
    const std::size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

std::string_view Cut(std::string_view s) noexcept {
    return s.size() > TIniFile::kMaxValue ? s.substr(0, TIniFile::kMaxValue) : s;
}

// Regular files only (a FIFO would block), read as sources are read.
bool ReadIniText(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    try {
        TSourceFile file(path);
        out.reserve(static_cast<std::size_t>(file.TextSize()));
        char buf[16 << 10];
        while (const std::size_t n = file.Read(buf, sizeof buf)) out.append(buf, n);
        return true;
    } catch (const EFileError&) {
        // Missing, not a regular file, unreadable: the file reads as empty.
        return false;
    }
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    std::string content;
    if (!ReadIniText(path_, content)) return std::string(Cut(defaultValue));

    std::string_view text = content;
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = TrimBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (inSection) break;  // the end of the first section of that name
            const std::string_view name = TrimBlanks(line.substr(1, line.find(']', 1) - 1));
            inSection = cmp::SameText(name, section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !cmp::SameText(TrimBlanks(line.substr(0, eq)), key)) continue;

        std::string_view value = TrimBlanks(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(Cut(value));
    }
    return std::string(Cut(defaultValue));
}
