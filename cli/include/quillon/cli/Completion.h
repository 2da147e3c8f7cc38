#pragma once
// The bash completion of quillon-cli, written from its option table and
// the treatment table at build time (cli/completion_main.cpp), so that it
// offers every treatment and every option, each where it applies.
#include <iosfwd>

namespace cli {

// The script: a function that completes the treatment, the options the
// treatment takes, their values (files, folders, the words of --eol) and
// files, and the `complete` line that binds it to quillon-cli.
void WriteBashCompletion(std::ostream& out);

}  // namespace cli
