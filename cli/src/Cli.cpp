// quillon-cli: the command line parsed, the run with its progress, and its
// report, each in a file of its own.
#include "quillon/cli/Cli.h"

#include <exception>
#include <ostream>

#include "Help.h"
#include "Options.h"
#include "Report.h"
#include "Request.h"
#include "RunWithProgress.h"

#ifndef QUILLON_VERSION
#define QUILLON_VERSION "unknown"
#endif

namespace cli {

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err, const std::atomic<bool>* interrupted,
           StdStreams streams) {
    Options o;
    try {
        o = Parse(argc, argv, streams.out, streams.in);
    } catch (const UsageError& e) {
        WriteUsageError(err, e.message);
        return kExitUsage;
    }
    if (o.help) {
        if (o.treatmentGiven)
            WriteTreatmentHelp(out, o.treatment);
        else
            WriteHelp(out);
        return kExitOk;
    }
    if (o.version) {
        out << kProgram << " " << QUILLON_VERSION << '\n';
        return kExitOk;
    }

    if (const char* closed = ClosedStreamNeeded(o, streams)) {
        err << kProgram << ": error: " << closed << "; nothing was read or written\n";
        return kExitFailed;
    }

    tidy::RunRequest request = BuildRequest(o, streams, interrupted);
    // Before the run: a run may replace the file that standard output names.
    const bool toStandardOutput = IsStandardOutput(request.output, streams.out);
    tidy::RunResult result;
    try {
        result = RunWithProgress(std::move(request), o.progress ? &err : nullptr);
    } catch (...) {
        // The run threw (out of memory, say): ReportThrown knows the kinds
        // and throws on any other.
        return ReportThrown(err, std::current_exception(), toStandardOutput);
    }
    const int code = Report(err, o, result, toStandardOutput, streams.out);
    // Stopped once the run had begun replacing its outputs: it finished
    // them rather than leave a mix, and says so.
    if (code == kExitOk && interrupted && interrupted->load()) {
        err << kProgram << ": interrupted while the outputs were being replaced; they were written in full\n";
        return kExitInterrupted;
    }
    return code;
}

}  // namespace cli
