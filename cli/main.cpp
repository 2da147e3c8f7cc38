// quillon-cli's entry point: the logic is cli::RunCli; here only the
// signals that stop a run cleanly (uncommitted temporary files removed).
#include <signal.h>

#include <atomic>
#include <csignal>
#include <iostream>

#include "quillon/cli/Cli.h"

namespace {
std::atomic<bool> gInterrupted{false};
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnSignal(int sig) {
    gSignal = sig;
    gInterrupted.store(true);
}
}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // The first signal stops the run at its next pump (between 2000 lines;
    // a sort in progress ends first); a second one ends the program at once.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    const int code = cli::RunCli(argc, argv, std::cout, std::cerr, &gInterrupted);
    std::cout.flush();
    std::cerr.flush();
    if (code == cli::kExitInterrupted && gSignal != 0) {
        // Die of the signal, as the shell expects of an interrupted command.
        std::signal(gSignal, SIG_DFL);
        std::raise(gSignal);
    }
    return code;
}
