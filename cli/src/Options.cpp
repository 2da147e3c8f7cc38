// Parsing quillon-cli's command line. Hand-written: its messages say which
// option does not fit which treatment, and where the treatment belongs.
#include "Options.h"

#include <cstdint>
#include <limits>

#include "quillon/core/StdDescriptors.h"
#include "quillon/core/TextUtil.h"
#include "quillon/tidy/TreatmentTable.h"

namespace cli {

namespace {

using tidy::Treatment;

// The command line's words for a field left blank.
std::string ProblemText(tidy::FieldProblem problem) {
    switch (problem) {
        case tidy::FieldProblem::SourceBlank: return "the source paths are blank";
        case tidy::FieldProblem::OutputBlank: return "the output path is blank";
        case tidy::FieldProblem::ExclusionBlank: return "the exclusion path is blank";
    }
    return "a field is blank";
}

enum class Opt {
    Output, Size, ByDomain, Exclusion, Keyword, KeepOrder, Removed, Eol, SkipUnreadable, Memory, TempDir, Progress,
    Help, Version
};

struct OptionSpec {
    Opt id;
    std::string_view longName;
    std::string_view shortName;  // may be empty
    bool takesValue;
    // The treatments it applies to; empty: every one.
    std::vector<Treatment> only;
};

const std::vector<OptionSpec>& Specs() {
    static const std::vector<OptionSpec> specs = {
        {Opt::Output, "--output", "-o", true, {}},
        {Opt::Size, "--size", "", true, {Treatment::Split}},
        {Opt::ByDomain, "--by-domain", "", false, {Treatment::Split}},
        {Opt::Exclusion, "--exclusion", "", true, {Treatment::Exclude}},
        {Opt::Keyword, "--keyword", "", true, {Treatment::Delete}},
        {Opt::KeepOrder, "--keep-order", "", false, {Treatment::Dedupe}},
        {Opt::Removed, "--removed", "", true, {Treatment::Dedupe, Treatment::Exclude, Treatment::Delete}},
        {Opt::Eol, "--eol", "", true, {}},
        {Opt::SkipUnreadable, "--skip-unreadable", "", false, {}},
        // The treatments that hold the list and sort it.
        {Opt::Memory, "--memory", "", true, {Treatment::Group, Treatment::Sort, Treatment::Dedupe}},
        {Opt::TempDir, "--temp-dir", "", true, {Treatment::Group, Treatment::Sort, Treatment::Dedupe}},
        {Opt::Progress, "--progress", "", false, {}},
        {Opt::Help, "--help", "-h", false, {}},
        {Opt::Version, "--version", "", false, {}},
    };
    return specs;
}

const OptionSpec* FindSpec(std::string_view name) {
    for (const OptionSpec& s : Specs())
        if (name == s.longName || (!s.shortName.empty() && name == s.shortName)) return &s;
    return nullptr;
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

}  // namespace

bool IsStandardOutput(const std::string& path, int standardOutput) {
    return path == "-" || NamesDescriptor(path, standardOutput);
}

std::string Quote(std::string_view s) {
    std::string r = "\"";
    r += EscapeControls(s);
    r += '"';
    return r;
}

Options Parse(int argc, char** argv, int standardOutput) {
    Options o;
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    // --help and --version stand alone or after the treatment.
    if (args.empty()) throw UsageError{"no treatment given"};
    if (args[0] == "--help" || args[0] == "-h") {
        o.help = true;
        return o;
    }
    if (args[0] == "--version") {
        o.version = true;
        return o;
    }
    if (args[0].size() >= 2 && args[0][0] == '-') {
        if (FindSpec(OptionName(args[0])))
            throw UsageError{"option " + Quote(args[0]) + " stands before the treatment; " + std::string(kTreatmentFirst)};
        throw UsageError{"unknown option " + Quote(args[0]) + "; " + std::string(kTreatmentFirst)};
    }
    const std::optional<Treatment> treatment = tidy::ParseTreatment(args[0]);
    if (!treatment) throw UsageError{"unknown treatment " + Quote(args[0])};
    o.treatment = *treatment;
    o.treatmentName = tidy::TreatmentName(*treatment);

    std::optional<std::string> size, eol, memory;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // "-" alone is a source: standard input.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.sources.emplace_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string_view name = OptionName(a);
        std::optional<std::string_view> inlineValue;
        if (name.size() < a.size()) inlineValue = a.substr(name.size() + 1);
        const OptionSpec* spec = FindSpec(name);
        if (!spec) throw UsageError{"unknown option " + Quote(a)};
        std::string value;
        if (spec->takesValue) {
            if (inlineValue) {
                value = std::string(*inlineValue);
            } else {
                if (i + 1 >= args.size()) throw UsageError{"option " + std::string(name) + " needs a value"};
                value = std::string(args[++i]);
            }
        } else if (inlineValue) {
            throw UsageError{"option " + std::string(spec->longName) + " takes no value"};
        }
        const std::string opt(spec->longName);
        if (!spec->only.empty()) {
            bool applies = false;
            for (Treatment t : spec->only) applies = applies || t == o.treatment;
            if (!applies) throw UsageError{"option " + opt + " does not apply to " + std::string(o.treatmentName)};
        }
        auto setOnce = [&](std::optional<std::string>& field) {
            if (field) throw UsageError{"option " + opt + " given twice"};
            field = value;
        };
        switch (spec->id) {
            case Opt::Output: setOnce(o.output); break;
            case Opt::Size: setOnce(size); break;
            case Opt::ByDomain: o.byDomain = true; break;
            case Opt::Exclusion: setOnce(o.exclusion); break;
            case Opt::Keyword: setOnce(o.keyword); break;
            case Opt::KeepOrder: o.keepOrder = true; break;
            case Opt::Removed: setOnce(o.removed); break;
            case Opt::Eol: setOnce(eol); break;
            case Opt::SkipUnreadable: o.skipUnreadable = true; break;
            case Opt::Memory: setOnce(memory); break;
            case Opt::TempDir: setOnce(o.tempDir); break;
            case Opt::Progress: o.progress = true; break;
            case Opt::Help: o.help = true; break;
            case Opt::Version: o.version = true; break;
        }
    }
    if (o.help || o.version) return o;

    if (eol) {
        if (*eol == "crlf")
            o.lineEnd = LineEnd::CrLf;
        else if (*eol == "lf")
            o.lineEnd = LineEnd::Lf;
        else
            throw UsageError{"--eol takes lf or crlf, not " + Quote(*eol)};
    }
    if (memory) {
        const std::optional<std::uint64_t> bytes = tidy::ParseMemorySize(*memory);
        if (!bytes || *bytes < tidy::kMinMemoryBudget)
            throw UsageError{"--memory must be a size of 1M or more, such as 512M or 2G: " + Quote(*memory)};
        // Keeping the input order holds every line in a hash set, which has
        // no part to spill.
        if (o.keepOrder) throw UsageError{"option --memory does not apply to dedupe --keep-order"};
        o.memory = *bytes;
    }
    if (o.tempDir && o.tempDir->empty()) throw UsageError{"--temp-dir needs a folder"};
    // Split names its files after the output; every other treatment writes
    // to standard output when no output is given.
    if (o.treatment == Treatment::Split) {
        if (!o.output) throw UsageError{"no output file given (-o OUTPUT)"};
        if (IsStandardOutput(*o.output, standardOutput))
            throw UsageError{"split writes files named after OUTPUT: -o cannot be standard output"};
    }
    if (o.sources.empty()) throw UsageError{"no source file given"};
    std::string sourceText;
    for (const std::string& s : o.sources) sourceText += s + "\n";
    for (tidy::FieldProblem problem : tidy::CheckPaths(sourceText, o.output.value_or("-")))
        throw UsageError{ProblemText(problem)};

    switch (o.treatment) {
        case Treatment::Split:
            if (o.byDomain && size) throw UsageError{"split takes --size N or --by-domain, not both"};
            if (!o.byDomain && !size) throw UsageError{"split needs --size N or --by-domain"};
            if (size) o.size = ParseSize(*size);
            break;
        case Treatment::Exclude:
            if (!o.exclusion) throw UsageError{"exclude needs --exclusion FILE"};
            if (const auto problem = tidy::CheckExclusion(*o.exclusion)) throw UsageError{ProblemText(*problem)};
            break;
        case Treatment::Delete:
            if (!o.keyword) throw UsageError{"delete needs --keyword TEXT (it may be blank)"};
            break;
        default: break;
    }
    if (o.removed) {
        if (IsBlankText(*o.removed)) throw UsageError{"the path of --removed is blank"};
        const std::string output = o.output.value_or("-");
        if (*o.removed == output || (IsStandardOutput(*o.removed, standardOutput) && IsStandardOutput(output, standardOutput)))
            throw UsageError{"--removed names the output itself"};
    }
    return o;
}

}  // namespace cli
