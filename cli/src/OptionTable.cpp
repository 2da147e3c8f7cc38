// The option table.
#include "OptionTable.h"

#include <array>

namespace cli {

namespace {

using tidy::Field;

// Keeps the command line's options as one constant table and answers questions about it by
// scanning the rows from the top. The help and the bash completion walk the whole table, ask which
// treatments a row applies to and print its spelling; other lookups go by name or by id. The rows
// are constants that live as long as the program, so the references, pointers and spans handed out
// stay valid and nothing here changes state. A member left out of a row takes its default: no
// field, which means every treatment, and a plain place among the options.
constexpr std::array kOptions{
    OptionSpec{.id = Opt::Output,
               .longName = "--output",
               .shortName = "-o",
               .value = "OUTPUT",
               .help = "the output file (may be one of the sources);\n"
                       "\"-\" or none: standard output"},
    OptionSpec{.id = Opt::Size,
               .longName = "--size",
               .value = "N",
               .field = Field::SplitSize,
               .usage = UsageRole::Required,
               .help = "lines a file, a whole number of 1 or more"},
    OptionSpec{.id = Opt::ByDomain,
               .longName = "--by-domain",
               .field = Field::ByDomain,
               .usage = UsageRole::Required,
               .help = "one file per domain instead, named\n"
                       "OUTPUT's stem, \"-\", the domain in lower case\n"
                       "(bytes other than a-z, 0-9, \".\", \"-\" as \"_\"),\n"
                       "\".txt\"; lines without a domain go to\n"
                       "STEM-@nodomain.txt; a name too long for\n"
                       "the folder is cut and ends in \"+\" and a hash"},
    OptionSpec{.id = Opt::KeepOrder,
               .longName = "--keep-order",
               .field = Field::KeepOrder,
               .usage = UsageRole::Variant,
               .help = "the first of equal lines kept, in\n"
                       "input order (not sorted)"},
    OptionSpec{.id = Opt::Exclusion,
               .longName = "--exclusion",
               .value = "FILE",
               .field = Field::Exclusion,
               .usage = UsageRole::Required,
               .help = "the file of addresses to leave out"},
    OptionSpec{.id = Opt::Keyword,
               .longName = "--keyword",
               .value = "TEXT",
               .field = Field::Keyword,
               .usage = UsageRole::Required,
               .help = "the text whose lines are removed",
               .missingNote = " (it may be blank)"},
    OptionSpec{.id = Opt::Memory,
               .longName = "--memory",
               .value = "SIZE",
               .field = Field::Memory,
               .help = "the memory the list may take\n"
                       "(e.g. 512M, 2G; at least 1M); by default half of\n"
                       "the memory available; a longer list is sorted in\n"
                       "parts kept in temporary files (a single line is\n"
                       "held whole: one longer than a few MiB may add\n"
                       "three times its length)"},
    OptionSpec{.id = Opt::TempDir,
               .longName = "--temp-dir",
               .value = "DIR",
               .field = Field::Memory,
               .help = "the folder of those files\n"
                       "(default $TMPDIR, or /tmp)"},
    OptionSpec{.id = Opt::Removed,
               .longName = "--removed",
               .value = "FILE",
               .field = Field::Removed,
               .help = "also write the lines\n"
                       "removed to FILE (\"-\": standard output)"},
    OptionSpec{.id = Opt::FixDomains,
               .longName = "--fix-domains",
               .field = Field::FixDomains,
               .help = "put a mistyped mail provider right\n"
                       "(gmial.com: gmail.com) and a mistyped .com or\n"
                       ".net (a@b.con: a@b.com)"},
    OptionSpec{.id = Opt::DropRoles,
               .longName = "--drop-roles",
               .field = Field::DropRoles,
               .help = "drop role mailboxes (admin@, info@,\n"
                       "noreply@, postmaster@, ...)"},
    OptionSpec{.id = Opt::DropDisposable,
               .longName = "--drop-disposable",
               .field = Field::DropDisposable,
               .help = "drop addresses at disposable-mail\n"
                       "domains (the list shipped with quillon)"},
    OptionSpec{.id = Opt::DisposableList,
               .longName = "--disposable-list",
               .value = "FILE",
               .field = Field::DisposableList,
               .help = "also drop the domains listed in\n"
                       "FILE, one a line"},
    OptionSpec{.id = Opt::Report,
               .longName = "--report",
               .value = "FILE",
               .field = Field::Report,
               .help = "a tab-separated report of every line\n"
                       "changed or dropped, with its reason"},
    OptionSpec{.id = Opt::Eol, .longName = "--eol", .value = "crlf|lf", .help = "the line end written (default crlf)"},
    OptionSpec{.id = Opt::SkipUnreadable,
               .longName = "--skip-unreadable",
               .help = "skip a SOURCE that cannot be read, with a\n"
                       "warning, instead of failing"},
    OptionSpec{.id = Opt::Progress, .longName = "--progress", .help = "progress lines on stderr during long runs"},
    // Not an option but the end of them; a row for its line of the help.
    OptionSpec{.id = Opt::EndOfOptions, .longName = "--", .help = "every later argument is a SOURCE"},
    OptionSpec{.id = Opt::Help, .longName = "--help", .shortName = "-h", .usage = UsageRole::Alone, .help = "this text"},
    OptionSpec{.id = Opt::Version, .longName = "--version", .usage = UsageRole::Alone, .help = "the program's version"},
};

}  // namespace

// A view of the rows, not a copy. Their order is visible to the user: help entries, the usage
// lines of one treatment and the completion's words come out in it, so moving a row moves its text
// there.
std::span<const OptionSpec> OptionTable() noexcept { return kOptions; }

// The spelling must match whole and in the same letter case: "-o" and "--output" both give the
// Output row, while "--out" and "--size=5" give null.
const OptionSpec* FindOption(std::string_view name) noexcept {
    // The end marker has a row for the help, so it is passed over by id here. The test for an
    // empty short name matters because many rows have none: without it an empty `name` would match
    // the first such row, --size.
    for (const OptionSpec& s : kOptions)
        if (s.id != Opt::EndOfOptions && (name == s.longName || (!s.shortName.empty() && name == s.shortName)))
            return &s;
    return nullptr;
}

// Searches by id instead of indexing with the enum's value, so the rows may stand in another order
// than the enumerators.
const OptionSpec& Spec(Opt id) noexcept {
    for (const OptionSpec& s : kOptions)
        if (s.id == id) return s;
    return kOptions[0];  // unreachable: every option has a row
}

// --size applies only where the treatment's row has SplitSize, --eol everywhere. --memory and
// --temp-dir name the same field, so a treatment takes both or neither. --help and --version also
// count as applying to every treatment; a caller that does not want them must check their usage
// role, as the help of one treatment does.
bool AppliesTo(const OptionSpec& spec, tidy::Treatment treatment) noexcept {
    return spec.field == Field::None || tidy::Has(tidy::Info(treatment).fields, spec.field);
}

// Uses the long name only; the help's option list puts the short one before it, giving "-o,
// --output OUTPUT".
std::string Form(const OptionSpec& spec) {
    std::string form(spec.longName);
    // The value's text is added as it stands in the row: --eol becomes "--eol crlf|lf", and
    // --by-domain, which has no value, stays bare. The completion reads the same text to choose
    // what to offer, so rewording a value such as "DIR" can change that too.
    if (spec.TakesValue()) form.append(" ").append(spec.value);
    return form;
}

}  // namespace cli
