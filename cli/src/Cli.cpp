// quillon-cli: the run through tidy::Run, and its report.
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

#include "Options.h"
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
    "usage: quillon-cli group|sort|merge|dedupe  [options] SOURCE...\n"
    "       quillon-cli dedupe --keep-order      [options] SOURCE...\n"
    "       quillon-cli split --size N           -o OUTPUT [options] SOURCE...\n"
    "       quillon-cli split --by-domain        -o OUTPUT [options] SOURCE...\n"
    "       quillon-cli exclude --exclusion FILE [options] SOURCE...\n"
    "       quillon-cli delete --keyword TEXT    [options] SOURCE...\n"
    "       quillon-cli --help | --version\n";

constexpr std::string_view kHelp =
    "\n"
    "Tidies plain-text e-mail address lists (one address a line). Every SOURCE\n"
    "is read in order into one list; the treatment's result goes to OUTPUT, or\n"
    "to standard output without -o. Letter case is ignored when lines are\n"
    "compared. A SOURCE \"-\" is standard input; a SOURCE may be a pipe\n"
    "(/dev/stdin, <(...)). Every source is read completely before anything is\n"
    "written. Lines may end with CR LF, LF or CR; a NUL byte ends a file's\n"
    "text; a byte-order mark stays part of the first line.\n"
    "\n"
    "treatments:\n"
    "  group    addresses of one domain (the text after the first \"@\") together\n"
    "  sort     sorted by whole line; repeated lines remain\n"
    "  merge    the sources joined unchanged\n"
    "  split    numbered files of N lines beside OUTPUT, always named with\n"
    "           \".txt\": for out.csv, out1.txt, out2.txt, ...; the last file\n"
    "           holds the rest; OUTPUT itself is not written\n"
    "  dedupe   sorted, each line once\n"
    "  exclude  without the lines that stand in FILE: whole lines, compared\n"
    "           with their blanks (\" a@x.com\" is not \"a@x.com\")\n"
    "  delete   without the lines that contain TEXT (trimmed, compared in\n"
    "           capitals); a blank TEXT removes nothing\n"
    "\n"
    "options:\n"
    "  -o, --output OUTPUT      the output file (may be one of the sources);\n"
    "                           \"-\" or none: standard output\n"
    "  --size N                 split: lines a file, a whole number of 1 or more\n"
    "  --by-domain              split: one file per domain instead, named\n"
    "                           OUTPUT's stem, \"-\", the domain in lower case\n"
    "                           (bytes other than a-z, 0-9, \".\", \"-\" as \"_\"),\n"
    "                           \".txt\"; lines without a domain go to\n"
    "                           STEM-nodomain.txt\n"
    "  --keep-order             dedupe: the first of equal lines kept, in\n"
    "                           input order (not sorted)\n"
    "  --exclusion FILE         exclude: the file of addresses to leave out\n"
    "  --keyword TEXT           delete: the text whose lines are removed\n"
    "  --memory SIZE            group, sort, dedupe: the memory the list may take\n"
    "                           (e.g. 512M, 2G; at least 1M); by default half of\n"
    "                           the memory available; a longer list is sorted in\n"
    "                           parts kept in temporary files\n"
    "  --temp-dir DIR           group, sort, dedupe: the folder of those files\n"
    "                           (default $TMPDIR, or /tmp)\n"
    "  --removed FILE           dedupe, exclude, delete: also write the lines\n"
    "                           removed to FILE (\"-\": standard output)\n"
    "  --eol crlf|lf            the line end written (default crlf)\n"
    "  --skip-unreadable        skip a SOURCE that cannot be read, with a\n"
    "                           warning, instead of failing\n"
    "  --progress               progress lines on stderr during long runs\n"
    "  --                       every later argument is a SOURCE\n"
    "  -h, --help               this text\n"
    "  --version                the program's version\n"
    "\n"
    "A SOURCE that is missing, not a regular file or a pipe, or unreadable\n"
    "stops the run before anything is written (with --skip-unreadable it is\n"
    "skipped). Output files are written through temporary files: on any\n"
    "failure no existing file is changed. Standard output, a pipe or a device\n"
    "is written in place, and only once the run has succeeded.\n"
    "\n"
    "Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a run in any phase: nothing is\n"
    "written and no temporary file stays.\n"
    "\n"
    "example: each address of two lists once, in their order, as LF lines,\n"
    "then those of one domain:\n"
    "  cat a.txt b.txt | quillon-cli dedupe --keep-order --eol lf - | grep '@example.com$'\n"
    "\n"
    "exit status: 0 done; 1 a source could not be read (or, with\n"
    "--skip-unreadable, none could), an output could not be written or the\n"
    "exclusion file not read; 2 usage error; 129, 130, 143 stopped by SIGHUP,\n"
    "SIGINT, SIGTERM.\n";

std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A failure's path, or a standard stream's name as it is.
std::string Where(const std::string& path) {
    if (path == tidy::kStandardOutput || path == tidy::kStandardInput) return path;
    return Quote(path);
}

}  // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err, const std::atomic<bool>* interrupted,
           StdStreams streams) {
    Options o;
    try {
        o = Parse(argc, argv, streams.out);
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
    request.output = o.output.value_or("-");
    request.splitSize = o.size;
    request.byDomain = o.byDomain;
    if (o.exclusion) request.exclusionPath = *o.exclusion;
    if (o.keyword) request.keyword = *o.keyword;
    request.keepOrder = o.keepOrder;
    if (o.removed) request.removedPath = *o.removed;
    request.lineEnd = o.lineEnd;
    request.memoryBudget = o.memory;
    if (o.tempDir) request.spillFolder = *o.tempDir;
    request.allowStreams = true;
    request.standardInput = streams.in;
    request.standardOutput = streams.out;
    request.strictSources = !o.skipUnreadable;
    const bool toStandardOutput = IsStandardOutput(request.output, streams.out);

    // The run goes on a thread of its own; this one watches it, so that
    // progress is shown also while a sort runs.
    tidy::RunProgress progress;
    request.progress = &progress;
    request.cancel = interrupted;
    std::optional<TProgressLine> line;
    if (o.progress)
        line.emplace(err, &err == &std::cerr && ::isatty(2) == 1);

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

    const std::string_view unchanged = toStandardOutput ? "nothing was written" : "no file was changed";
    try {
        if (failed) std::rethrow_exception(failed);
    } catch (const std::bad_alloc&) {
        // The run stopped; its temporary files are gone, no file changed.
        err << kProgram << ": error: out of memory; " << unchanged << '\n';
        return kExitFailed;
    } catch (const std::exception& e) {
        err << kProgram << ": error: " << EscapeControls(e.what()) << "; " << unchanged << '\n';
        return kExitFailed;
    }

    for (const tidy::SkippedSource& s : r.skipped)
        err << kProgram << ": warning: skipped source " << Where(s.path) << ": " << EscapeControls(s.reason) << '\n';
    for (const tidy::NulSource& n : r.nulSources)
        err << kProgram << ": warning: " << Where(n.path) << ": text ends at a NUL byte at offset " << n.offset << "; "
            << n.ignored << " bytes after it were ignored\n";

    switch (r.status) {
        case tidy::RunStatus::Done: {
            err << kProgram << ": " << o.treatmentName << ": " << Plural(r.linesRead, "line", "lines") << " read, "
                << Plural(r.linesWritten, "line", "lines") << " written";
            if (toStandardOutput) err << " to standard output";
            if (o.treatment == tidy::Treatment::Dedupe || o.treatment == tidy::Treatment::Exclude ||
                o.treatment == tidy::Treatment::Delete) {
                err << ", " << r.linesRemoved << " removed";
                if (o.removed)
                    err << " (written to "
                        << (IsStandardOutput(*o.removed, streams.out) ? std::string("standard output") : Quote(*o.removed))
                        << ")";
            }
            if (r.filesWritten > 0 || r.streamsWritten == 0)
                err << ", " << Plural(r.filesWritten, "file", "files") << " written";
            if (o.treatment == tidy::Treatment::Delete) err << " (keyword " << Quote(r.keyword) << ")";
            err << '\n';
            return kExitOk;
        }
        case tidy::RunStatus::WriteFailed: {
            const tidy::FileFailure& f = *r.failure;
            err << kProgram << ": error: cannot write " << Where(f.path) << ": " << EscapeControls(f.reason);
            if (r.filesWritten + r.streamsWritten == 0)
                err << "; " << unchanged << '\n';
            else if (r.streamsWritten == 0)
                err << "; " << Plural(r.filesWritten, "file was", "files were") << " already replaced\n";
            else
                err << "; " << Plural(r.filesWritten + r.streamsWritten, "output was", "outputs were")
                    << " already written\n";
            return kExitFailed;
        }
        case tidy::RunStatus::NothingRead:
            err << kProgram << ": error: no source could be read; " << unchanged << '\n';
            return kExitFailed;
        case tidy::RunStatus::ReadFailed: {
            const tidy::FileFailure& f = *r.failure;
            err << kProgram << ": error: cannot read " << Where(f.path) << ": " << EscapeControls(f.reason) << "; "
                << unchanged << '\n';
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
