#pragma once
// The run that the command line asks for, as the engine takes it.
#include <atomic>

#include "Options.h"
#include "quillon/cli/Cli.h"
#include "quillon/tidy/Tidy.h"

namespace cli {

// The request of a parsed command line: its treatment, sources, output and
// settings, the standard streams that "-" names, and `cancel` (may be
// null) to stop it. Progress is the runner's to add.
tidy::RunRequest BuildRequest(const Options& o, StdStreams streams, const std::atomic<bool>* cancel);

// The standard stream the run would read or write that was closed when
// the program started ("standard output is closed"), or null: the null
// device in its place would swallow the lines or give none.
const char* ClosedStreamNeeded(const Options& o, const StdStreams& streams);

}  // namespace cli
