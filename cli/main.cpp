// quillon-cli's entry point: the logic is cli::RunCli; here the standard
// descriptors and the signals (Signals.h).
#include <atomic>
#include <iostream>

#include "quillon/cli/Cli.h"
#include "quillon/cli/Signals.h"
#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/StdDescriptors.h"

namespace {
std::atomic<bool> gInterrupted{false};
}  // namespace

int main(int argc, char** argv) {
    // First of all: a closed standard descriptor would be taken by the
    // next file opened, an output's temporary file among them.
    const TClosedStd closed = EnsureStdDescriptors();
    if (!closed.filled) return cli::kExitFailed;
    // A split holds each of its files open until the last is written.
    RaiseDescriptorLimit();
    std::ios::sync_with_stdio(false);
    cli::HandleSignals(gInterrupted);
    const cli::StdStreams streams{.inClosed = closed.in, .outClosed = closed.out};
    const int code = cli::RunCli(argc, argv, std::cout, std::cerr, &gInterrupted, streams);
    std::cout.flush();
    std::cerr.flush();
    // Die of the signal, as the shell expects of an interrupted command,
    // also when the run was past stopping and finished.
    cli::ExitProgram(code);
}
