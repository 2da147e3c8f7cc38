#pragma once
// quillon-cli's command line: the treatment first, then its options and
// sources in any order. Parse throws UsageError with the message shown
// before the usage.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/core/LineEnd.h"
#include "quillon/tidy/Tidy.h"

namespace cli {

// The name every message of the program begins with.
inline constexpr std::string_view kProgram = "quillon-cli";

struct UsageError {
    std::string message;
};

struct Options {
    tidy::Treatment treatment = tidy::Treatment::Merge;
    std::optional<std::string> output;  // "-" (or none, but for split): standard output
    std::int64_t size = 0;
    bool byDomain = false;
    std::optional<std::string> exclusion;
    std::optional<std::string> keyword;
    bool keepOrder = false;
    std::optional<std::string> removed;
    bool fixDomains = false;
    bool dropRoles = false;
    bool dropDisposable = false;
    std::optional<std::string> disposableList;
    std::optional<std::string> report;
    LineEnd lineEnd = LineEnd::CrLf;
    bool skipUnreadable = false;
    std::uint64_t memory = 0;  // 0: the default budget
    std::optional<std::string> tempDir;
    bool progress = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> sources;
};

// Throws UsageError. `standardOutput` is the descriptor that "-" names.
Options Parse(int argc, char** argv, int standardOutput = 1);

// True when `path` is "-" or names the file that `standardOutput` has open.
bool IsStandardOutput(const std::string& path, int standardOutput);

// A path or text of the user in a message, quoted, its control characters
// escaped: a name must not drive the terminal.
std::string Quote(std::string_view s);

}  // namespace cli
