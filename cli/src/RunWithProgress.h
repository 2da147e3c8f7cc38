#pragma once
// A run of the command line: on a thread of its own (tidy::TBackgroundRun)
// while this one shows its progress, so that progress shows also while a
// sort runs.
#include <iosfwd>

#include "quillon/tidy/Tidy.h"

namespace cli {

// Runs `request`; with `progressTo` given, progress lines go there as it
// goes on (TProgressLine: one line kept up to date when it is standard
// error on a terminal). Returns the result, or throws what the run threw.
tidy::RunResult RunWithProgress(tidy::RunRequest request, std::ostream* progressTo);

}  // namespace cli
