#include "quillon/cli/Signals.h"

#include <signal.h>

#include <cstdlib>

#include "quillon/core/StreamWriter.h"
#include "quillon/core/TempFiles.h"

namespace cli {

namespace {

std::atomic<bool>* gInterrupted = nullptr;
volatile sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int sig) {
    if (gStopSignal != 0) DieOfSignal(sig);  // the second one
    gStopSignal = sig;
    gInterrupted->store(true);
    // A stream being written may wait for its reader as long as that one
    // likes, where no flag is looked at: the write ends with the program.
    // (A stream write that begins later sees the flag and does not begin.)
    if (TStreamWriter::WriteUnderway()) DieOfSignal(sig);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A closed pipe on standard error ends the program as any fatal signal.
constexpr int kPipe[] = {SIGPIPE};

}  // namespace

void HandleSignals(std::atomic<bool>& interrupted) {
    gInterrupted = &interrupted;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sa.sa_flags = SA_RESTART;  // the run sees the flag at its next pump
    sigemptyset(&sa.sa_mask);
    // A stop signal during the handler of another waits for its end.
    for (const int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
    for (const int sig : kStopSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
    DieCleanlyOn(kFatalSignals);
    DieCleanlyOn(kPipe);
}

int StopSignal() noexcept { return gStopSignal; }

void ExitProgram(int code) {
    if (gStopSignal != 0) DieOfSignal(gStopSignal);
    std::exit(code);
}

}  // namespace cli
