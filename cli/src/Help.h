#pragma once
// quillon-cli's usage lines and --help, written from the treatment table
// and the option table: each treatment and option is spelled there once.
#include <iosfwd>
#include <string_view>

#include "quillon/tidy/Tidy.h"

namespace cli {

// The usage lines: one for the treatments that need no option, one for
// each way of running a treatment that its options make, and --help and
// --version.
void WriteUsage(std::ostream& out);
// A usage error: one line, the message and where to read more.
void WriteUsageError(std::ostream& err, std::string_view message);
// The usage lines, then what the program does, each treatment and each
// option, and how it fails.
void WriteHelp(std::ostream& out);
// One treatment's usage lines, what it does and the options it takes.
void WriteTreatmentHelp(std::ostream& out, tidy::Treatment treatment);

}  // namespace cli
