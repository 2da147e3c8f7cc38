// Parsing quillon-cli's command line: the treatment by hand, the rest by
// getopt_long with tables made from the option table, and messages of its
// own that say which option does not fit which treatment, and where the
// treatment belongs. Which treatment takes which option, and which it
// needs, the option table (OptionTable.h) says.
#include "Options.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "OptionTable.h"
#include "quillon/core/SameFile.h"
#include "quillon/core/StdDescriptors.h"
#include "quillon/core/TextUtil.h"
#include "quillon/tidy/TreatmentTable.h"

namespace cli {

namespace {

// The command line's words for a field left blank.
std::string ProblemText(tidy::FieldProblem problem) {
    switch (problem) {
        case tidy::FieldProblem::SourceBlank: return "the source paths are blank";
        case tidy::FieldProblem::OutputBlank: return "the output path is blank";
        case tidy::FieldProblem::ExclusionBlank: return "the exclusion path is blank";
    }
    return "a field is blank";
}

// The name of an argument that looks like an option: "--name" of
// "--name=value", or the argument itself.
std::string_view OptionName(std::string_view a) {
    if (a.substr(0, 2) == "--") {
        const std::size_t eq = a.find('=');
        if (eq != std::string_view::npos) return a.substr(0, eq);
    }
    return a;
}

constexpr std::string_view kTreatmentFirst = "the treatment comes first: quillon-cli TREATMENT [options] SOURCE...";

// What the arguments gave that the checks after them still read.
struct Given {
    std::optional<std::string> size, digits, eol, memory;  // as given, not yet checked
    std::vector<Opt> options;                              // every option given

    bool Has(Opt id) const { return std::find(options.begin(), options.end(), id) != options.end(); }
};

// Records one option and its value.
void Store(const OptionSpec& spec, const std::string& value, Options& o, Given& given) {
    const std::string opt(spec.longName);
    auto setOnce = [&](std::optional<std::string>& field) {
        if (field) throw UsageError{"option " + opt + " given twice"};
        field = value;
    };
    given.options.push_back(spec.id);
    switch (spec.id) {
        case Opt::Output: setOnce(o.output); break;
        case Opt::Size: setOnce(given.size); break;
        case Opt::Digits: setOnce(given.digits); break;
        case Opt::ByDomain: o.byDomain = true; break;
        case Opt::Exclusion: o.exclusions.push_back(value); break;
        case Opt::Keyword: o.keywords.push_back(value); break;
        case Opt::KeepOrder: o.keepOrder = true; break;
        case Opt::Removed: setOnce(o.removed); break;
        case Opt::FixDomains: o.fixDomains = true; break;
        case Opt::DropRoles: o.dropRoles = true; break;
        case Opt::DropDisposable: o.dropDisposable = true; break;
        case Opt::DisposableList: setOnce(o.disposableList); break;
        case Opt::Report: setOnce(o.report); break;
        case Opt::Eol: setOnce(given.eol); break;
        case Opt::SkipUnreadable: o.skipUnreadable = true; break;
        case Opt::Memory: setOnce(given.memory); break;
        case Opt::TempDir: setOnce(o.tempDir); break;
        case Opt::Quiet: o.quiet = true; break;
        case Opt::Progress: o.progress = true; break;
        case Opt::EndOfOptions: break;  // never found as an option
        case Opt::Help: o.help = true; break;
        case Opt::Version: o.version = true; break;
    }
}

// "option "--e" is ambiguous: --eol, --exclusion", or null when `name` is
// not the beginning of two options.
std::optional<UsageError> Ambiguous(std::string_view name) {
    const std::vector<const OptionSpec*> matches = MatchLongOption(name);
    if (matches.size() < 2) return std::nullopt;
    std::string names;
    for (const OptionSpec* m : matches) names.append(names.empty() ? "" : ", ").append(m->longName);
    return UsageError{"option " + Quote(name) + " is ambiguous: " + names};
}

// The first argument: --help or --version standing alone (false), or the
// treatment.
bool ReadFirst(std::string_view first, Options& o, Given& given) {
    if (first.size() >= 2 && first[0] == '-') {
        // A long option by its beginning, a short one with its value
        // joined ("-oFILE").
        const std::string_view name = OptionName(first);
        const std::vector<const OptionSpec*> matches = MatchLongOption(name);
        const OptionSpec* spec = matches.size() == 1 ? matches[0] : FindOption(first.substr(0, 2));
        if (spec && spec->usage == UsageRole::Alone && name == first && (matches.size() == 1 || first.size() == 2)) {
            Store(*spec, {}, o, given);
            return false;
        }
        if (spec && spec->id != Opt::EndOfOptions)
            throw UsageError{"option " + Quote(first) + " stands before the treatment; " + std::string(kTreatmentFirst)};
        if (auto ambiguous = Ambiguous(name)) throw *ambiguous;
        throw UsageError{"unknown option " + Quote(first) + "; " + std::string(kTreatmentFirst)};
    }
    const std::optional<tidy::Treatment> treatment = tidy::ParseTreatment(first);
    if (!treatment) throw UsageError{"unknown treatment " + Quote(first)};
    o.treatment = *treatment;
    o.treatmentGiven = true;
    return true;
}

// getopt_long's tables, made from the option table: each long option's
// value is 256 plus its row, each short one its letter.
struct GetoptTables {
    std::vector<option> longOptions;
    std::string shortOptions;

    GetoptTables() {
        // "-": every SOURCE is handed over in its place, whatever
        // POSIXLY_CORRECT says; ":": a missing value is told apart.
        shortOptions = "-:";
        const std::span<const OptionSpec> table = OptionTable();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const OptionSpec& s = table[i];
            if (s.id == Opt::EndOfOptions) continue;
            longOptions.push_back(option{s.longName.data() + 2, s.TakesValue() ? required_argument : no_argument,
                                         nullptr, static_cast<int>(kLongBase + i)});
            if (!s.shortName.empty()) {
                shortOptions += s.shortName[1];
                if (s.TakesValue()) shortOptions += ':';
            }
        }
        longOptions.push_back(option{nullptr, 0, nullptr, 0});
    }

    static constexpr int kLongBase = 256;

    // The row of getopt_long's value `v` (a letter or 256 + a row).
    static const OptionSpec* Find(int v) {
        const std::span<const OptionSpec> table = OptionTable();
        if (v >= kLongBase) {
            const auto i = static_cast<std::size_t>(v - kLongBase);
            return i < table.size() ? &table[i] : nullptr;
        }
        for (const OptionSpec& s : table)
            if (!s.shortName.empty() && s.shortName[1] == v) return &s;
        return nullptr;
    }
};

// The arguments after the treatment (args[0]), as getopt_long reads them:
// options and sources in any order.
void ReadRest(std::vector<char*> args, Options& o, Given& given) {
    static const GetoptTables tables;
    const int argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    // getopt_long keeps its place in globals: 0 starts it afresh.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int c = ::getopt_long(argc, args.data(), tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
        if (c == -1) break;
        if (c == 1) {  // a SOURCE, "-" alone among them
            o.sources.emplace_back(optarg);
            continue;
        }
        // The argument getopt_long just went past.
        const std::string_view arg = optind > 0 && optind <= argc ? args[static_cast<std::size_t>(optind) - 1] : "";
        if (c == ':') {
            const OptionSpec* spec = GetoptTables::Find(optopt);
            const std::string name = optopt < GetoptTables::kLongBase || !spec ? std::string("-") + static_cast<char>(optopt)
                                                                              : std::string(spec->longName);
            throw UsageError{"option " + name + " needs a value"};
        }
        if (c == '?') {
            if (optopt >= GetoptTables::kLongBase)
                throw UsageError{"option " + std::string(GetoptTables::Find(optopt)->longName) + " takes no value"};
            if (optopt != 0) throw UsageError{"unknown option " + Quote(std::string("-") + static_cast<char>(optopt))};
            if (auto ambiguous = Ambiguous(OptionName(arg))) throw *ambiguous;
            throw UsageError{"unknown option " + Quote(arg)};
        }
        const OptionSpec* spec = GetoptTables::Find(c);
        if (!spec) throw UsageError{"unknown option " + Quote(arg)};
        if (!AppliesTo(*spec, o.treatment))
            throw UsageError{"option " + std::string(spec->longName) + " does not apply to " +
                             std::string(tidy::TreatmentName(o.treatment))};
        Store(*spec, spec->TakesValue() ? std::string(optarg) : std::string(), o, given);
    }
    // What follows "--" is all SOURCEs.
    for (int i = optind; i < argc; ++i) o.sources.emplace_back(args[static_cast<std::size_t>(i)]);
}

LineEnd ParseEol(const std::string& text) {
    const std::string upper = UpperCaseAscii(text);
    if (upper == "CRLF") return LineEnd::CrLf;
    if (upper == "LF") return LineEnd::Lf;
    throw UsageError{"--eol takes lf or crlf, not " + Quote(text)};
}

std::uint64_t ParseMemory(const std::string& text, bool keepOrder) {
    const std::optional<std::uint64_t> bytes = tidy::ParseMemorySize(text);
    if (!bytes || *bytes < tidy::kMinMemoryBudget)
        throw UsageError{"--memory must be a size of 1M or more, such as 512M or 2G: " + Quote(text)};
    // Keeping the input order holds every line in a hash set, which has
    // no part to spill.
    if (keepOrder) throw UsageError{"option --memory does not apply to dedupe --keep-order"};
    return *bytes;
}

// The digits of split's numbers: a whole number of 1 to 19 (the digits
// of the largest number of files).
int ParseDigits(const std::string& text, const Options& o) {
    if (o.byDomain) throw UsageError{"option --digits does not apply to split --by-domain"};
    std::int64_t n = 0;
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::digits10 + 1;
    if (!TryParseInt(text, n) || n < 1 || n > kMost)
        throw UsageError{"--digits must be a whole number from 1 to " + std::to_string(kMost) + ": " + Quote(text)};
    return static_cast<int>(n);
}

// A whole number of 1 or more that fits the split size.
std::int64_t ParseSize(const std::string& text) {
    std::int64_t n = 0;
    if (!TryParseInt(text, n)) {
        // Digits alone, with a sign, that do not fit: too large (or too
        // small, which the rule below says).
        std::string_view digits = text;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
        const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
        if (!allDigits) throw UsageError{"--size is not a whole number: " + Quote(text)};
        if (negative) throw UsageError{"--size must be 1 or more: " + Quote(text)};
        throw UsageError{"--size is too large: " + Quote(text) + "; the largest is " +
                         std::to_string(std::numeric_limits<std::int64_t>::max())};
    }
    if (n <= 0) throw UsageError{"--size must be 1 or more: " + Quote(text)};
    return n;
}

// A treatment that writes files named after the output needs one, and
// not a stream.
void CheckOutput(const Options& o, int standardOutput) {
    const tidy::TreatmentInfo& info = tidy::Info(o.treatment);
    if (!info.writesBesideOutput) return;
    const OptionSpec& output = Spec(Opt::Output);
    if (!o.output)
        throw UsageError{"no output file given (" + std::string(output.shortName) + " " + std::string(output.value) + ")"};
    if (IsStandardOutput(*o.output, standardOutput))
        throw UsageError{std::string(info.name) + " writes files named after OUTPUT: " + std::string(output.shortName) +
                         " cannot be standard output"};
}

// Without a SOURCE, standard input is read as a filter reads it, unless
// it is a terminal: there, nobody means to type a list.
void CheckSources(Options& o, int standardInput) {
    if (o.sources.empty()) {
        if (::isatty(standardInput) == 1) throw UsageError{"no source file given"};
        o.sources.push_back("-");
    }
    if (std::count(o.sources.begin(), o.sources.end(), "-") > 0 &&
        std::count(o.exclusions.begin(), o.exclusions.end(), "-") > 0)
        throw UsageError{"standard input is read once: \"-\" names both a source and an exclusion file"};
    std::string sourceText;
    for (const std::string& s : o.sources) sourceText += s + "\n";
    for (tidy::FieldProblem problem : tidy::CheckPaths(sourceText, o.output.value_or("-")))
        throw UsageError{ProblemText(problem)};
}

// Of the options a treatment needs (UsageRole::Required), one was given.
void CheckRequired(const Options& o, const Given& given) {
    std::vector<const OptionSpec*> needed;
    std::size_t present = 0;
    for (const OptionSpec& s : OptionTable()) {
        if (s.usage != UsageRole::Required || !AppliesTo(s, o.treatment)) continue;
        needed.push_back(&s);
        if (given.Has(s.id)) ++present;
    }
    if (needed.empty() || present == 1) return;
    std::string alternatives;
    for (const OptionSpec* s : needed) alternatives.append(alternatives.empty() ? "" : " or ").append(Form(*s));
    const std::string name(tidy::TreatmentName(o.treatment));
    if (present > 1)
        throw UsageError{name + " takes " + alternatives + (needed.size() == 2 ? ", not both" : ", only one")};
    std::string needs;
    for (const OptionSpec* s : needed)
        needs.append(needs.empty() ? "" : " or ").append(Form(*s)).append(s->missingNote);
    throw UsageError{name + " needs " + needs};
}

// A second output of the run (--removed, --report) is not blank and is
// not the output, nor an earlier one of them.
void CheckExtraOutput(const std::optional<std::string>& path, std::string_view option,
                      const std::vector<std::string>& earlier, int standardOutput) {
    if (!path) return;
    if (IsBlankText(*path)) throw UsageError{"the path of " + std::string(option) + " is blank"};
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        const std::string& other = earlier[i];
        // By any spelling, link or hard link: one of the two would replace
        // the other's lines.
        const bool bothStandard = IsStandardOutput(*path, standardOutput) && IsStandardOutput(other, standardOutput);
        if (bothStandard || NameSameOutput(*path, other))
            throw UsageError{std::string(option) + (i == 0 ? " names the output itself" : " names the file of --removed")};
    }
}

void CheckExtraOutputs(const Options& o, int standardOutput) {
    std::vector<std::string> outputs{o.output.value_or("-")};
    CheckExtraOutput(o.removed, "--removed", outputs, standardOutput);
    if (o.removed) outputs.push_back(*o.removed);
    CheckExtraOutput(o.report, "--report", outputs, standardOutput);
    if (o.disposableList && IsBlankText(*o.disposableList))
        throw UsageError{"the path of --disposable-list is blank"};
}

// The values read as they were given, checked and turned into the run's
// settings, in the order the messages come.
void Check(Options& o, const Given& given, int standardOutput, int standardInput) {
    if (given.eol) o.lineEnd = ParseEol(*given.eol);
    if (given.memory) o.memory = ParseMemory(*given.memory, o.keepOrder);
    if (o.tempDir && o.tempDir->empty()) throw UsageError{"--temp-dir needs a folder"};
    CheckOutput(o, standardOutput);
    CheckSources(o, standardInput);
    CheckRequired(o, given);
    if (given.size) o.size = ParseSize(*given.size);
    if (given.digits) o.digits = ParseDigits(*given.digits, o);
    for (const std::string& exclusion : o.exclusions)
        if (const auto problem = tidy::CheckExclusion(exclusion)) throw UsageError{ProblemText(*problem)};
    CheckExtraOutputs(o, standardOutput);
}

}  // namespace

bool IsStandardOutput(const std::string& path, int standardOutput) {
    return NamesStandardOutput(path, standardOutput);
}

std::string Quote(std::string_view s) {
    std::string r = "\"";
    r += EscapeControls(s);
    r += '"';
    return r;
}

Options Parse(int argc, char** argv, int standardOutput, int standardInput) {
    if (argc < 2) throw UsageError{"no treatment given"};
    Options o;
    Given given;
    // --help and --version stand alone or after the treatment.
    if (!ReadFirst(argv[1], o, given)) return o;
    // The treatment stands where getopt_long expects the program's name.
    ReadRest(std::vector<char*>(argv + 1, argv + argc), o, given);
    if (o.help || o.version) return o;
    Check(o, given, standardOutput, standardInput);
    return o;
}

}  // namespace cli
