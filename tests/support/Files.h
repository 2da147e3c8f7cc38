#pragma once
// Whole files as bytes, for tests that write sources and compare outputs.
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// The file's bytes; nothing when it cannot be opened.
std::optional<std::string> ReadFile(const std::string& path);

// Replaces the file with `bytes`; throws std::system_error naming the file
// when it cannot be written.
void WriteFile(const std::string& path, std::string_view bytes);

// Whether anything (a file, a folder, a link to something) is at `path`.
bool Exists(const std::string& path);

}  // namespace testsupport
