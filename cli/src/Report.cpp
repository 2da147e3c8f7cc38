/*
 * Puts the outcome of a run into messages on the error stream and picks the exit code. Report
 * takes a run that ended with a RunResult: warnings come first whatever the status, then one
 * branch per status writes the summary or the error. ReportThrown takes a run that ended in an
 * exception and so has no result to describe. Paths and failure reasons pass through Quote or
 * EscapeControls on their way out, apart from the fixed names of the standard streams.
 */
#include "Report.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

#include "quillon/cli/Cli.h"
#include "quillon/core/Errors.h"
#include "quillon/core/TextUtil.h"
#include "quillon/tidy/CleanReason.h"
#include "quillon/tidy/TreatmentTable.h"

namespace cli {

namespace {

// Zero takes the plural: "0 lines". Callers may pass the verb along with the noun, as in "line
// was" and "lines were".
std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A failure's path, or a standard stream's name as it is.
std::string Where(const std::string& path) {
    // Left unquoted, a stream's name can be told from a file's path in the message.
    if (path == tidy::kStandardOutput || path == tidy::kStandardInput) return path;
    return Quote(path);
}

std::string_view Unchanged(bool toStandardOutput) {
    return toStandardOutput ? "nothing was written" : "no file was changed";
}

// What a failed or stopped run left: nothing, or (where a treatment wrote
// a stream as it read) the part of the output that went out.
std::string LeftBehind(const tidy::RunResult& r, bool toStandardOutput, std::string_view before) {
    // Bytes decide, not lines: if only part of a first line went out, the output is still
    // incomplete and the count reads "0 lines were".
    if (r.bytesStreamed == 0) return std::string(Unchanged(toStandardOutput));
    return "output incomplete: " + Plural(r.linesStreamed, "line was", "lines were") + " written before " +
           std::string(before);
}

void WriteWarnings(std::ostream& err, const tidy::RunResult& r) {
    for (const tidy::SkippedSource& s : r.skipped)
        err << kProgram << ": warning: skipped source " << Where(s.path) << ": " << EscapeControls(s.reason) << '\n';
    for (const tidy::NulSource& n : r.nulSources)
        err << kProgram << ": warning: " << Where(n.path) << ": text ends at a NUL byte at offset " << n.offset << "; "
            << n.ignored << " bytes after it were ignored\n";
}

// After a split: numbered files of an earlier split that this one left.
void WriteLeftovers(std::ostream& err, const tidy::RunResult& r) {
    // Only a split that finished can call its own files the new ones, so after a failure or a stop
    // nothing is said here.
    if (r.status != tidy::RunStatus::Done || !r.leftoverParts) return;
    const tidy::LeftoverParts& l = *r.leftoverParts;
    err << kProgram << ": warning: ";
    if (l.count == 1)
        err << "the numbered file " << Quote(l.first)
            << " of an earlier split remains beside the new ones; it is not part of this split\n";
    else
        err << l.count << " numbered files of an earlier split remain beside the new ones, " << Quote(l.first) << " to "
            << Quote(l.last) << "; they are not part of this split\n";
}

// The keywords of delete as the summary names them: (keyword "QQ"),
// (keywords "QQ", "X").
std::string KeywordsNote(const tidy::RunResult& r) {
    std::string note = r.keywords.size() > 1 ? " (keywords " : " (keyword ";
    for (std::size_t i = 0; i < r.keywords.size(); ++i) note.append(i == 0 ? "" : ", ").append(Quote(r.keywords[i]));
    return note + ")";
}

// clean's second line: "changed 3, dropped 2: unwrapped 2, domain-case 1,
// invalid:local 2", each reason that applied with its count.
void WriteCleanCounts(std::ostream& err, const tidy::RunResult& r) {
    err << kProgram << ": clean: " << r.linesChanged << " changed, " << r.linesRemoved << " dropped";
    const char* separator = ": ";
    // The index is cast to CleanReason to find the name, so the counts must stay in the order of
    // that enumeration. Counts of 2, 0 and 1 print the first and third reasons, ": " before the
    // first and ", " before the next; with all counts zero the line ends after the dropped lines.
    for (std::size_t i = 0; i < r.cleanReasons.size(); ++i) {
        if (r.cleanReasons[i] == 0) continue;
        err << separator << tidy::CleanReasonName(static_cast<tidy::CleanReason>(i)) << ' ' << r.cleanReasons[i];
        separator = ", ";
    }
    err << '\n';
}

// "merge: 7 lines read, 7 lines written, 1 file written", and what the
// treatment's row says it has to tell besides: the lines removed, the
// keyword.
void WriteSummary(std::ostream& err, const Options& o, const tidy::RunResult& r, bool toStandardOutput,
                  int standardOutput) {
    // The treatment's table row, not the options given, decides which parts of the summary appear.
    const tidy::TreatmentInfo& info = tidy::Info(o.treatment);
    err << kProgram << ": " << info.name << ": " << Plural(r.linesRead, "line", "lines") << " read, "
        << Plural(r.linesWritten, "line", "lines") << " written";
    if (toStandardOutput) err << " to standard output";
    if (info.removesLines) {
        err << ", " << r.linesRemoved << " removed";
        if (o.removed)
            err << " (written to "
                << (IsStandardOutput(*o.removed, standardOutput) ? std::string("standard output") : Quote(*o.removed))
                << ")";
    }
    // The file count is dropped only when streams alone were written; a run that wrote neither
    // still says "0 files written".
    if (r.filesWritten > 0 || r.streamsWritten == 0) err << ", " << Plural(r.filesWritten, "file", "files") << " written";
    if (r.namesShortened > 0)
        err << " (" << Plural(r.namesShortened, "name", "names") << " shortened: "
            << (r.namesShortened == 1 ? "a domain too long" : "domains too long") << " for a file name)";
    if (tidy::Has(info.fields, tidy::Field::Keyword)) err << KeywordsNote(r);
    err << '\n';
    if (tidy::Has(info.fields, tidy::Field::Report)) WriteCleanCounts(err, r);
}

void WriteWriteFailure(std::ostream& err, const tidy::RunResult& r, bool toStandardOutput) {
    // A WriteFailed result must carry a failure, as it is read without a check. The closed pipe
    // below is recognised by comparing message text, so it matches only while the reason is worded
    // as SystemReason words EPIPE.
    const tidy::FileFailure& f = *r.failure;
    // With SIGPIPE ignored, a reader that went away (head -1) is a write
    // error: what it got is known.
    if (f.path == tidy::kStandardOutput && f.reason == SystemReason(EPIPE)) {
        err << kProgram << ": error: standard output was closed by its reader after "
            << Plural(r.linesStreamed, "line", "lines") << '\n';
        return;
    }
    err << kProgram << ": error: cannot write " << Where(f.givenPath) << ": " << EscapeControls(f.reason);
    // Counts outputs completed before the failing one. With none, LeftBehind tells what was
    // streamed; with files alone they are "already replaced"; once a stream is among them, one
    // file and one stream make "2 outputs were already written".
    if (r.filesWritten + r.streamsWritten == 0)
        err << "; " << LeftBehind(r, toStandardOutput, "the failure") << '\n';
    else if (r.streamsWritten == 0)
        err << "; " << Plural(r.filesWritten, "file was", "files were") << " already replaced\n";
    else
        err << "; " << Plural(r.filesWritten + r.streamsWritten, "output was", "outputs were") << " already written\n";
}

}  // namespace

int Report(std::ostream& err, const Options& o, const tidy::RunResult& r, bool toStandardOutput, int standardOutput) {
    // Warnings and leftovers are printed even with --quiet, which silences only the summary.
    WriteWarnings(err, r);
    WriteLeftovers(err, r);
    switch (r.status) {
        case tidy::RunStatus::Done:
            if (!o.quiet) WriteSummary(err, o, r, toStandardOutput, standardOutput);
            return kExitOk;
        case tidy::RunStatus::WriteFailed:
            WriteWriteFailure(err, r, toStandardOutput);
            return kExitFailed;
        case tidy::RunStatus::NothingRead:
            err << kProgram << ": error: no source could be read; " << Unchanged(toStandardOutput) << '\n';
            return kExitFailed;
        case tidy::RunStatus::ReadFailed: {
            // Sources may be read while output is already streaming, so the message ends with
            // LeftBehind rather than a flat "nothing written".
            const tidy::FileFailure& f = *r.failure;
            err << kProgram << ": error: cannot read " << Where(f.givenPath) << ": " << EscapeControls(f.reason) << "; "
                << LeftBehind(r, toStandardOutput, "the failure") << '\n';
            return kExitFailed;
        }
        case tidy::RunStatus::ExclusionUnreadable: {
            // The ending is fixed and bytesStreamed is not consulted, so this status must be set
            // before any output starts.
            const tidy::FileFailure& f = *r.failure;
            err << kProgram << ": error: cannot read the exclusion file " << Quote(f.givenPath) << ": "
                << EscapeControls(f.reason) << "; nothing written\n";
            return kExitFailed;
        }
        // An interrupted run has its own exit code, so a script can tell it from a failed one.
        case tidy::RunStatus::Cancelled:
            err << kProgram << ": interrupted; "
                << (r.bytesStreamed == 0 ? std::string("nothing written") : LeftBehind(r, toStandardOutput, "the stop"))
                << '\n';
            return kExitInterrupted;
    }
    // Reached only by a status without a case above, which then counts as a failure.
    return kExitFailed;
}

int ReportThrown(std::ostream& err, std::exception_ptr error, bool toStandardOutput) {
    try {
        // Rethrowing is how the type behind the pointer is found, so `error` must not be null.
        // bad_alloc derives from std::exception and has to be caught first, or its own message
        // would never be used.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        // The run stopped; its temporary files are gone, no file changed.
        err << kProgram << ": error: out of memory; " << Unchanged(toStandardOutput) << '\n';
    } catch (const std::exception& e) {
        // what() may contain a path or other outside text, hence the escaping. With no RunResult
        // at hand, the ending depends on toStandardOutput alone.
        err << kProgram << ": error: " << EscapeControls(e.what()) << "; " << Unchanged(toStandardOutput) << '\n';
    }
    return kExitFailed;
}

}  // namespace cli
