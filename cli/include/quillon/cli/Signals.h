#pragma once
// The signals of quillon-cli. The first SIGINT, SIGTERM or SIGHUP asks the
// run to stop (it stops at its next pump, writes nothing, and the program
// then ends by that signal); a second one, and every other signal that
// would end the process, removes the named temporary files and ends it at
// once. A signal that was ignored when the program started stays ignored.
#include <atomic>

namespace cli {

// Installs the handlers; `interrupted` becomes true at the first stop
// signal and must outlive the program's run.
void HandleSignals(std::atomic<bool>& interrupted);

// The stop signal that set `interrupted`, 0 when none came.
int StopSignal() noexcept;

}  // namespace cli
