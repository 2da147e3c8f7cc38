#pragma once
// The end of a run in the command line's words, on standard error: the
// warnings, then the summary or the error, and the exit code.
#include <exception>
#include <iosfwd>

#include "Options.h"
#include "quillon/tidy/Tidy.h"

namespace cli {

// `toStandardOutput`: the output was standard output when the run began
// (what an error says was left unchanged). `standardOutput` is the
// descriptor that "-" names.
int Report(std::ostream& err, const Options& o, const tidy::RunResult& r, bool toStandardOutput, int standardOutput);
// A run that threw `error` (out of memory, or another failure of the
// system) instead of ending; an exception of no known kind is thrown on.
int ReportThrown(std::ostream& err, std::exception_ptr error, bool toStandardOutput);

}  // namespace cli
