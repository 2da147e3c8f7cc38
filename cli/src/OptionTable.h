#pragma once
// quillon-cli's options, one row each: how it is spelled, the value it
// takes, which treatments take it, its place in the usage lines and its
// help. Parsing, the checks and the help read this table; which treatments
// take an option is the treatment table's to say (an option names the
// Field it sets, and applies where the treatment's row has that field).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/tidy/TreatmentTable.h"

namespace cli {

enum class Opt {
    Output, Size, Digits, ByDomain, KeepOrder, Exclusion, Keyword, Memory, TempDir, Removed, FixDomains, DropRoles,
    DropDisposable, DisposableList, Report, Eol, SkipUnreadable, Quiet, Progress,
    EndOfOptions, Help, Version
};

// An option's place in the usage lines.
enum class UsageRole {
    Option,    // one of "[options]"
    Variant,   // a line of its own: a way of running the treatment
    Required,  // a line of its own: its treatment needs one option of this role, and takes one only
    Alone,     // stands alone, or after the treatment: --help, --version
};

struct OptionSpec {
    Opt id = Opt::Output;
    std::string_view longName{};   // "--output"
    std::string_view shortName{};  // "-o", or empty
    std::string_view value{};      // the value it takes, as the help names it ("OUTPUT"); empty: none
    // The treatments whose row has this field take it; None: every one.
    tidy::Field field = tidy::Field::None;
    UsageRole usage = UsageRole::Option;
    // What it does, as the help says it after the names of the treatments
    // that take it; a line break where the help breaks the line.
    std::string_view help{};
    // Said after the option where a Required one is missing.
    std::string_view missingNote{};
    // May be given more than once, each value adding to the others.
    bool repeats = false;

    bool TakesValue() const noexcept { return !value.empty(); }
};

// Every option, in the order of the help.
std::span<const OptionSpec> OptionTable() noexcept;
// The option spelled `name` ("--output" or "-o"), or null. "--" is none:
// it ends the options.
const OptionSpec* FindOption(std::string_view name) noexcept;
// The options whose long name begins with `name` ("--exc"): the one it
// names exactly when there is one, else every one it may abbreviate.
std::vector<const OptionSpec*> MatchLongOption(std::string_view name);
const OptionSpec& Spec(Opt id) noexcept;
bool AppliesTo(const OptionSpec& spec, tidy::Treatment treatment) noexcept;
// The option as the usage lines and the messages name it: "--size N",
// "--by-domain".
std::string Form(const OptionSpec& spec);

}  // namespace cli
