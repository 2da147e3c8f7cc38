#pragma once
// quillon-cli: the seven treatments from the command line, through the same
// engine (tidy::Run) as the window's buttons.
//
//   quillon-cli group|sort|merge|dedupe  -o OUTPUT SOURCE...
//   quillon-cli split --size N           -o OUTPUT SOURCE...
//   quillon-cli exclude --exclusion FILE -o OUTPUT SOURCE...
//   quillon-cli delete --keyword TEXT    -o OUTPUT SOURCE...
//   quillon-cli --help | --version
#include <atomic>
#include <iosfwd>

namespace cli {

// Exit codes.
constexpr int kExitOk = 0;           // done (skipped sources are warnings)
constexpr int kExitFailed = 1;       // an output could not be written, or the exclusion file read
constexpr int kExitUsage = 2;        // usage error
constexpr int kExitInterrupted = 130;  // stopped by `interrupted`; nothing written

// Runs the command line. Help and version go to `out`; warnings, the
// summary, progress and errors to `err`. When `interrupted` is given and
// becomes true, the run stops at its next pump and writes nothing.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err,
           const std::atomic<bool>* interrupted = nullptr);

}  // namespace cli
