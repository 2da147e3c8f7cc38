// quillon-cli: parsing, the run through tidy::Run, and its report.
#include "quillon/cli/Cli.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <future>
#include <iostream>
#include <new>
#include <system_error>
#include <thread>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ProgressLine.h"
#include "quillon/core/TextUtil.h"
#include "quillon/tidy/Tidy.h"

#ifndef QUILLON_VERSION
#define QUILLON_VERSION "unknown"
#endif

namespace cli {

namespace {

constexpr std::string_view kProgram = "quillon-cli";

constexpr std::string_view kUsage =
    "usage: quillon-cli group|sort|merge|dedupe  -o OUTPUT SOURCE...\n"
    "       quillon-cli split --size N           -o OUTPUT SOURCE...\n"
    "       quillon-cli exclude --exclusion FILE -o OUTPUT SOURCE...\n"
    "       quillon-cli delete --keyword TEXT    -o OUTPUT SOURCE...\n"
    "       quillon-cli --help | --version\n";

constexpr std::string_view kHelp =
    "\n"
    "Tidies plain-text e-mail address lists (one address a line). Every SOURCE\n"
    "is read in order into one list; the treatment's result goes to OUTPUT,\n"
    "each line ended by CR LF. Letter case is ignored when lines are compared.\n"
    "\n"
    "treatments:\n"
    "  group    addresses of one domain (the text after the first \"@\") together\n"
    "  sort     sorted by whole line; repeated lines remain\n"
    "  merge    the sources joined unchanged\n"
    "  split    numbered files of N lines beside OUTPUT: for out.txt, out1.txt,\n"
    "           out2.txt, ...; the last file holds the rest; OUTPUT itself is\n"
    "           not written\n"
    "  dedupe   sorted, each line once\n"
    "  exclude  without the lines that stand in FILE (whole lines)\n"
    "  delete   without the lines that contain TEXT (trimmed, compared in\n"
    "           capitals); a blank TEXT removes nothing\n"
    "\n"
    "options:\n"
    "  -o, --output OUTPUT      the output file (may be one of the sources)\n"
    "  --size N                 split: lines a file, a whole number of 1 or more\n"
    "  --exclusion FILE         exclude: the file of addresses to leave out\n"
    "  --keyword TEXT           delete: the text whose lines are removed\n"
    "  --progress               progress lines on stderr during long runs\n"
    "  --                       every later argument is a SOURCE\n"
    "  -h, --help               this text\n"
    "  --version                the program's version\n"
    "\n"
    "A SOURCE that is missing, not a regular file or unreadable is skipped with a\n"
    "warning. Outputs are written through temporary files: on any failure no\n"
    "existing file is changed.\n"
    "\n"
    "Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a run in any phase: nothing is\n"
    "written and no temporary file stays.\n"
    "\n"
    "exit status: 0 done; 1 no source could be read, a source failed while it\n"
    "was read, an output could not be written or the exclusion file not read;\n"
    "2 usage error; 129, 130, 143 stopped by SIGHUP, SIGINT, SIGTERM.\n";

struct UsageError {
    std::string message;
};

struct Options {
    std::string_view treatmentName;
    tidy::Treatment treatment = tidy::Treatment::Merge;
    std::optional<std::string> output;
    std::optional<std::string> size;
    std::optional<std::string> exclusion;
    std::optional<std::string> keyword;
    bool progress = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> sources;
};

// The command line's words for a field left blank.
std::string ProblemText(tidy::FieldProblem problem) {
    switch (problem) {
        case tidy::FieldProblem::SourceBlank: return "the source paths are blank";
        case tidy::FieldProblem::OutputBlank: return "the output path is blank";
        case tidy::FieldProblem::ExclusionBlank: return "the exclusion path is blank";
    }
    return "a field is blank";
}

// A path or text of the user in a message, quoted, its control characters
// escaped: a name must not drive the terminal.
std::string Quote(std::string_view s) {
    std::string r = "\"";
    r += EscapeControls(s);
    r += '"';
    return r;
}

// The option an argument names, and its value when given as --name=value.
struct OptionSpec {
    std::string_view longName;
    std::string_view shortName;  // may be empty
    bool takesValue;
};
constexpr OptionSpec kOptions[] = {
    {"--output", "-o", true},  {"--size", "", true},  {"--exclusion", "", true}, {"--keyword", "", true},
    {"--progress", "", false}, {"--help", "-h", false}, {"--version", "", false},
};

Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    // --help and --version stand alone or after the treatment.
    if (args.empty()) throw UsageError{"no treatment given"};
    std::size_t i = 0;
    if (args[0] == "--help" || args[0] == "-h") {
        o.help = true;
        return o;
    }
    if (args[0] == "--version") {
        o.version = true;
        return o;
    }
    if (!args[0].empty() && args[0][0] == '-') throw UsageError{"unknown option " + Quote(args[0]) + "; a treatment comes first"};
    const std::optional<tidy::Treatment> treatment = tidy::ParseTreatment(args[0]);
    if (!treatment) throw UsageError{"unknown treatment " + Quote(args[0])};
    o.treatment = *treatment;
    o.treatmentName = tidy::TreatmentName(*treatment);
    ++i;

    bool optionsEnded = false;
    for (; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.sources.emplace_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Split --name=value.
        std::string_view name = a;
        std::optional<std::string_view> inlineValue;
        if (a.substr(0, 2) == "--") {
            const std::size_t eq = a.find('=');
            if (eq != std::string_view::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
            }
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : kOptions)
            if (name == s.longName || (!s.shortName.empty() && name == s.shortName)) spec = &s;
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

        const std::string_view opt = spec->longName;
        auto setOnce = [&](std::optional<std::string>& field, std::optional<tidy::Treatment> only) {
            if (only && o.treatment != *only)
                throw UsageError{"option " + std::string(opt) + " does not apply to " + std::string(o.treatmentName)};
            if (field) throw UsageError{"option " + std::string(opt) + " given twice"};
            field = value;
        };
        if (opt == "--output") setOnce(o.output, std::nullopt);
        else if (opt == "--size") setOnce(o.size, tidy::Treatment::Split);
        else if (opt == "--exclusion") setOnce(o.exclusion, tidy::Treatment::Exclude);
        else if (opt == "--keyword") setOnce(o.keyword, tidy::Treatment::Delete);
        else if (opt == "--progress") o.progress = true;
        else if (opt == "--help") o.help = true;
        else if (opt == "--version") o.version = true;
    }
    if (o.help || o.version) return o;

    if (!o.output) throw UsageError{"no output file given (-o OUTPUT)"};
    if (o.sources.empty()) throw UsageError{"no source file given"};
    std::string sourceText;
    for (const std::string& s : o.sources) sourceText += s + "\n";
    for (tidy::FieldProblem problem : tidy::CheckPaths(sourceText, *o.output)) throw UsageError{ProblemText(problem)};

    switch (o.treatment) {
        case tidy::Treatment::Split: {
            if (!o.size) throw UsageError{"split needs --size N"};
            std::int64_t n = 0;
            if (!TryParseInt(*o.size, n)) throw UsageError{"--size is not a whole number: " + Quote(*o.size)};
            if (n <= 0) throw UsageError{"--size must be 1 or more: " + Quote(*o.size)};
            break;
        }
        case tidy::Treatment::Exclude:
            if (!o.exclusion) throw UsageError{"exclude needs --exclusion FILE"};
            if (const auto problem = tidy::CheckExclusion(*o.exclusion)) throw UsageError{ProblemText(*problem)};
            break;
        case tidy::Treatment::Delete:
            if (!o.keyword) throw UsageError{"delete needs --keyword TEXT (it may be blank)"};
            break;
        default: break;
    }
    return o;
}

std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err, const std::atomic<bool>* interrupted) {
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const UsageError& e) {
        err << kProgram << ": " << e.message << '\n' << kUsage;
        err << "Try '" << kProgram << " --help' for more.\n";
        return kExitUsage;
    }
    if (o.help) {
        out << kUsage << kHelp;
        return kExitOk;
    }
    if (o.version) {
        out << kProgram << " " << QUILLON_VERSION << '\n';
        return kExitOk;
    }

    tidy::RunRequest request;
    request.treatment = o.treatment;
    request.sources = o.sources;
    request.output = *o.output;
    if (o.size) TryParseInt(*o.size, request.splitSize);
    if (o.exclusion) request.exclusionPath = *o.exclusion;
    if (o.keyword) request.keyword = *o.keyword;

    // The run goes on a thread of its own; this one watches it, so that
    // progress is shown also while a sort runs.
    tidy::RunProgress progress;
    request.progress = &progress;
    request.cancel = interrupted;
    std::optional<TProgressLine> line;
    if (o.progress)
        line.emplace(err, &err == &std::cerr && ::isatty(2) == 1,
                     o.treatment == tidy::Treatment::Group || o.treatment == tidy::Treatment::Sort ||
                         o.treatment == tidy::Treatment::Dedupe);

    tidy::RunResult r;
    std::exception_ptr failed;
    auto run = [&] {
        try {
            r = tidy::Run(request);
        } catch (...) {
            failed = std::current_exception();  // rethrown on this thread below
        }
    };
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread worker;
    try {
        worker = std::thread([&] {
            run();
            finished.set_value();
        });
    } catch (const std::system_error&) {
        run();  // no thread to be had: the run goes on here, without progress
        finished.set_value();
    }
    if (line) line->Update(progress);  // at once: a short run shows its first phase too
    while (done.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
        if (line) line->Update(progress);
    if (worker.joinable()) worker.join();
    if (line) line->Finish();

    try {
        if (failed) std::rethrow_exception(failed);
    } catch (const std::bad_alloc&) {
        // The run stopped; its temporary files are gone, no file changed.
        err << kProgram << ": error: out of memory; no file was changed\n";
        return kExitFailed;
    } catch (const std::exception& e) {
        err << kProgram << ": error: " << EscapeControls(e.what()) << "; no file was changed\n";
        return kExitFailed;
    }

    for (const tidy::SkippedSource& s : r.skipped)
        err << kProgram << ": warning: skipped source " << Quote(s.path) << ": " << EscapeControls(s.reason) << '\n';

    switch (r.status) {
        case tidy::RunStatus::Done: {
            err << kProgram << ": " << o.treatmentName << ": " << Plural(r.linesRead, "line", "lines") << " read, "
                << Plural(r.linesWritten, "line", "lines") << " written, ";
            if (o.treatment == tidy::Treatment::Dedupe || o.treatment == tidy::Treatment::Exclude ||
                o.treatment == tidy::Treatment::Delete)
                err << r.linesRemoved << " removed, ";
            err << Plural(r.filesWritten, "file", "files") << " written";
            if (o.treatment == tidy::Treatment::Delete) err << " (keyword " << Quote(r.keyword) << ")";
            err << '\n';
            return kExitOk;
        }
        case tidy::RunStatus::WriteFailed: {
            const tidy::FileFailure& f = *r.failure;
            err << kProgram << ": error: cannot write " << Quote(f.path) << ": " << EscapeControls(f.reason);
            if (r.filesWritten == 0)
                err << "; no file was changed\n";
            else
                err << "; " << Plural(r.filesWritten, "file was", "files were") << " already replaced\n";
            return kExitFailed;
        }
        case tidy::RunStatus::NothingRead:
            err << kProgram << ": error: no source could be read; no file was changed\n";
            return kExitFailed;
        case tidy::RunStatus::ReadFailed: {
            const tidy::FileFailure& f = *r.failure;
            err << kProgram << ": error: cannot read " << Quote(f.path) << ": " << EscapeControls(f.reason) << "; no file was changed\n";
            return kExitFailed;
        }
        case tidy::RunStatus::ExclusionUnreadable: {
            const tidy::FileFailure& f = *r.failure;
            err << kProgram << ": error: cannot read the exclusion file " << Quote(f.path) << ": "
                << EscapeControls(f.reason) << "; nothing written\n";
            return kExitFailed;
        }
        case tidy::RunStatus::Cancelled:
            err << kProgram << ": interrupted; nothing written\n";
            return kExitInterrupted;
    }
    return kExitFailed;
}

}  // namespace cli
