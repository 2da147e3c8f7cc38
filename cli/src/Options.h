#pragma once
// quillon-cli's command line: the treatment first, then its options and
// sources in any order, as getopt_long reads them (-oFILE, --output=FILE,
// a long option by any unambiguous beginning, "--" ending the options).
// Parse throws UsageError with the one line that names the problem.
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
    int digits = 0;  // split: the numbers padded to this many digits; 0: not padded
    bool byDomain = false;
    std::vector<std::string> exclusions;  // every --exclusion, in order
    std::vector<std::string> keywords;    // every --keyword, in order
    bool keepOrder = false;
    std::optional<std::string> removed;
    bool fixDomains = false;
    bool dropRoles = false;
    bool dropDisposable = false;
    std::optional<std::string> disposableList;
    std::optional<std::string> report;
    LineEnd lineEnd = LineEnd::Lf;  // the window writes CR LF; a shell's tools expect LF
    bool skipUnreadable = false;
    std::uint64_t memory = 0;  // 0: the default budget
    std::optional<std::string> tempDir;
    bool progress = false;
    bool quiet = false;
    bool help = false;
    // --help after a treatment: that treatment's help only.
    bool treatmentGiven = false;
    bool version = false;
    std::vector<std::string> sources;
};

// Throws UsageError. `standardOutput` is the descriptor that "-" names;
// without any SOURCE, `standardInput` is read ("-") unless it is a
// terminal.
Options Parse(int argc, char** argv, int standardOutput = 1, int standardInput = 0);

// True when `path` is "-" or names the file that `standardOutput` has open.
bool IsStandardOutput(const std::string& path, int standardOutput);

// A path or text of the user in a message, quoted, its control characters
// escaped: a name must not drive the terminal.
std::string Quote(std::string_view s);

}  // namespace cli
