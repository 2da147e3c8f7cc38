#pragma once
// --progress: what a run has done so far, on standard error. On a terminal
// one line kept up to date (phase, share, lines, time so far and time
// left); elsewhere one line when a phase begins and at most one a second.
#include <chrono>
#include <iosfwd>

#include "quillon/tidy/Tidy.h"

namespace cli {

class TProgressLine {
public:
    TProgressLine(std::ostream& err, bool terminal);
    // Called every few tenths of a second while the run goes on.
    void Update(const tidy::RunProgress& progress);
    // Ends the terminal's line before other messages follow.
    void Finish();

private:
    std::ostream& err_;
    const bool terminal_;
    const std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
    int lastPhase_ = -1;
    bool drawn_ = false;
};

}  // namespace cli
