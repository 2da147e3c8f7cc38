#pragma once
// A read-only INI file reader that agrees with the Windows profile reader:
// sections and keys matched without regard to letter case, blanks around
// values dropped, one pair of enclosing double or single quotes removed,
// single-line values of at most 2047 bytes, the default for a missing key,
// section or file.
#include <string>
#include <string_view>

class TIniFile {
public:
    static constexpr std::size_t kMaxValue = 2047;

    // Reads nothing yet; a missing file reads as a file without sections.
    explicit TIniFile(std::string path);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    const std::string& FileName() const noexcept { return path_; }

private:
    std::string path_;
};
