// The usage lines and the help, from the two tables.
#include "Help.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "OptionTable.h"
#include "Options.h"
#include "quillon/tidy/TreatmentTable.h"

namespace cli {

namespace {

constexpr std::string_view kAbout =
    "\n"
    "Tidies plain-text e-mail address lists (one address a line). Every SOURCE\n"
    "is read in order into one list; the treatment's result goes to OUTPUT, or\n"
    "to standard output without -o. Letter case is ignored when lines are\n"
    "compared. A SOURCE \"-\" is standard input; a SOURCE may be a pipe\n"
    "(/dev/stdin, <(...)); gzip, bzip2, xz and zstd data are read as their\n"
    "text. Lines may end with CR LF, LF or CR; a NUL byte ends a file's\n"
    "text; a byte-order mark stays part of the first line. Every line written\n"
    "ends with LF (with --eol crlf, CR LF: the bytes the window writes).\n";

constexpr std::string_view kFailures =
    "A SOURCE that is missing, not a regular file or a pipe, or unreadable\n"
    "stops the run before anything is written (with --skip-unreadable it is\n"
    "skipped). Output files are written through temporary files: on any\n"
    "failure no existing file is changed. Standard output, a pipe or a device\n"
    "is written in place: by merge, exclude, delete, dedupe --keep-order and\n"
    "clean as they read (a failure after the first line says \"output\n"
    "incomplete\"), by group, sort and dedupe once the run has succeeded.\n"
    "\n"
    "Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a run in any phase: no file is\n"
    "changed and no temporary file stays.\n"
    "\n"
    "example: each address of two lists once, in their order, then those of\n"
    "one domain:\n"
    "  cat a.txt b.txt | quillon-cli dedupe --keep-order - | grep '@example.com$'\n"
    "\n"
    "exit status: 0 done; 1 a source could not be read (or, with\n"
    "--skip-unreadable, none could), an output could not be written or the\n"
    "exclusion file not read; 2 usage error; 129, 130, 143 stopped by SIGHUP,\n"
    "SIGINT, SIGTERM.\n";

// The columns where the help's texts of treatments and options begin.
constexpr std::size_t kTreatmentColumn = 11;
constexpr std::size_t kOptionColumn = 27;
// The help's lines are at most this long.
constexpr std::size_t kLineWidth = 79;

// One entry of a list: its name indented, its text from `column` on, each
// of the text's lines there too.
void WriteEntry(std::ostream& out, std::string_view name, std::string_view text, std::size_t column) {
    const std::string head = "  " + std::string(name);
    out << head << std::string(column > head.size() ? column - head.size() : 1, ' ');
    for (const char c : text) {
        out << c;
        if (c == '\n') out << std::string(column, ' ');
    }
    out << '\n';
}

// `text` with its line breaks made again, each line at most `width` long
// where its words allow: the help of one treatment has no names before an
// option's text, for whose length the table breaks its lines.
std::string Rewrapped(std::string_view text, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out.append(out.empty() ? "" : "\n").append(line);
            line.clear();
        }
        line.append(line.empty() ? "" : " ").append(word);
    }
    return out.append(out.empty() || line.empty() ? "" : "\n").append(line);
}

bool NeedsOption(const tidy::TreatmentInfo& row) {
    return std::ranges::any_of(OptionTable(), [&](const OptionSpec& s) {
        return s.usage == UsageRole::Required && AppliesTo(s, row.treatment);
    });
}

// The names of the treatments that take the option, before its help:
// "group, sort, dedupe: ", or nothing when every treatment takes it.
std::string TakenBy(const OptionSpec& spec) {
    if (spec.field == tidy::Field::None) return {};
    std::string names;
    for (const tidy::TreatmentInfo& row : tidy::Treatments())
        if (AppliesTo(spec, row.treatment)) names.append(names.empty() ? "" : ", ").append(row.name);
    return names + ": ";
}

std::string OptionNames(const OptionSpec& spec) {
    std::string names;
    if (!spec.shortName.empty()) names.append(spec.shortName).append(", ");
    return names + Form(spec);
}

struct UsageLine {
    std::string form;  // "group|sort|merge|dedupe", "split --size N"
    bool namesOutput;  // -o OUTPUT must follow
};

// The ways of running one treatment: without an option when it needs
// none, and one for each of its variants and needed options.
std::vector<UsageLine> UsageLinesOf(const tidy::TreatmentInfo& row) {
    std::vector<UsageLine> lines;
    if (!NeedsOption(row)) lines.push_back({std::string(row.name), row.writesBesideOutput});
    for (const OptionSpec& s : OptionTable())
        if ((s.usage == UsageRole::Variant || s.usage == UsageRole::Required) && AppliesTo(s, row.treatment))
            lines.push_back({std::string(row.name) + " " + Form(s), row.writesBesideOutput});
    return lines;
}

// The treatments that need no option (and write no files beside the
// output) together, then the ways of running each treatment that its
// options make, those that need none first.
std::vector<UsageLine> UsageLines() {
    std::vector<UsageLine> lines{{"", false}};
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        if (NeedsOption(row)) continue;
        if (row.writesBesideOutput) {
            lines.push_back({std::string(row.name), true});
            continue;
        }
        lines[0].form.append(lines[0].form.empty() ? "" : "|").append(row.name);
    }
    if (lines[0].form.empty()) lines.erase(lines.begin());
    for (const bool needing : {false, true})
        for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
            if (NeedsOption(row) != needing) continue;
            for (const UsageLine& line : UsageLinesOf(row))
                if (line.form != row.name) lines.push_back(line);
        }
    return lines;
}

void WriteUsageLines(std::ostream& out, const std::vector<UsageLine>& lines) {
    std::size_t width = 0;
    for (const UsageLine& l : lines) width = std::max(width, l.form.size() + 1);
    const OptionSpec& output = Spec(Opt::Output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out << (i == 0 ? "usage: " : "       ") << kProgram << ' ' << lines[i].form
            << std::string(width - lines[i].form.size(), ' ');
        if (lines[i].namesOutput) out << output.shortName << ' ' << output.value << ' ';
        out << "[options] SOURCE...\n";
    }
}

}  // namespace

void WriteUsage(std::ostream& out) {
    WriteUsageLines(out, UsageLines());
    std::string alone;
    for (const OptionSpec& s : OptionTable())
        if (s.usage == UsageRole::Alone) alone.append(alone.empty() ? "" : " | ").append(s.longName);
    out << "       " << kProgram << ' ' << alone << '\n';
}

void WriteUsageError(std::ostream& err, std::string_view message) {
    err << kProgram << ": " << message << "; try '" << kProgram << " --help'\n";
}

void WriteHelp(std::ostream& out) {
    WriteUsage(out);
    out << kAbout << "\ntreatments:\n";
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) WriteEntry(out, row.name, row.help, kTreatmentColumn);
    out << "\noptions:\n";
    for (const OptionSpec& s : OptionTable()) WriteEntry(out, OptionNames(s), TakenBy(s) + std::string(s.help), kOptionColumn);
    out << '\n' << kFailures;
}

void WriteTreatmentHelp(std::ostream& out, tidy::Treatment treatment) {
    const tidy::TreatmentInfo& row = tidy::Info(treatment);
    WriteUsageLines(out, UsageLinesOf(row));
    out << '\n';
    WriteEntry(out, row.name, row.help, kTreatmentColumn);
    out << "\noptions:\n";
    for (const OptionSpec& s : OptionTable())
        if (s.usage != UsageRole::Alone && AppliesTo(s, treatment))
            WriteEntry(out, OptionNames(s), Rewrapped(s.help, kLineWidth - kOptionColumn), kOptionColumn);
    WriteEntry(out, OptionNames(Spec(Opt::Help)), "this text", kOptionColumn);
    out << "\nSources, streams, failures and exit statuses: " << kProgram << " --help\n";
}

}  // namespace cli
