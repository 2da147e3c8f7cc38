#pragma once
// The signals of quillon-cli. The first SIGINT, SIGTERM or SIGHUP asks the
// run to stop: before its last cancel point it stops and writes nothing;
// past it (its renames begun) it completes its commit; either way the
// program then ends by that signal. A stream being written when it comes
// (its reader may never read on) ends with the program at once. A second
// one, and every other signal that would end the process, removes the
// named temporary files and ends it at once. A signal that was ignored
// when the program started stays ignored.
#include <atomic>

namespace cli {

// Installs the handlers; `interrupted` becomes true at the first stop
// signal and must outlive the program's run.
void HandleSignals(std::atomic<bool>& interrupted);

// The stop signal that set `interrupted`, 0 when none came.
int StopSignal() noexcept;

// Ends the program: by the stop signal that came, when one came, whatever
// the run made of it, so that the shell sees 128 + its number; else with
// `code`.
[[noreturn]] void ExitProgram(int code);

}  // namespace cli
