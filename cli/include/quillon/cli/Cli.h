#pragma once
// quillon-cli: every treatment of the treatment table from the command
// line, through the same engine (tidy::Run) as the window's buttons, and
// options the window does not have. Its usage lines and help are written
// from the treatment table and its option table (cli/src/Help.cpp):
//
//   quillon-cli TREATMENT [options] SOURCE...
//   quillon-cli --help | --version
#include <atomic>
#include <iosfwd>

namespace cli {

// Exit codes.
constexpr int kExitOk = 0;           // done (skipped sources are warnings)
constexpr int kExitFailed = 1;       // a source or the exclusion file could not be read, an output not written
constexpr int kExitUsage = 2;        // usage error
// Stopped by `interrupted`: nothing written, or, when it came once the run
// had begun replacing its outputs, all of them written (and said so).
constexpr int kExitInterrupted = 130;

// The descriptors that a SOURCE "-" reads and an OUTPUT "-" writes.
struct StdStreams {
    int in = 0;
    int out = 1;
    // Closed when the program started (and filled with the null device):
    // a run that needs one fails.
    bool inClosed = false;
    bool outClosed = false;
};

// Runs the command line. Help and version go to `out`; warnings, the
// summary, progress and errors to `err`; the lines of a run written to
// standard output go to `streams.out`. When `interrupted` is given and
// becomes true, the run stops at its next pump and writes nothing; past its
// last cancel point it completes its outputs instead.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err,
           const std::atomic<bool>* interrupted = nullptr, StdStreams streams = {});

}  // namespace cli
