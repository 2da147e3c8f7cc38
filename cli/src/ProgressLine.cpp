/*
 * Turns the counters of a running job into one line of text, redrawn in place on a terminal and
 * appended as separate lines elsewhere. Update remembers the last phase and the time of the last
 * line to decide whether to print; Finish must follow the last Update so that later messages start
 * on a fresh line.
 */
#include "ProgressLine.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace cli {

namespace {

const char* PhaseName(tidy::Phase phase) {
    switch (phase) {
        case tidy::Phase::Reading: return "reading";
        case tidy::Phase::Transforming: return "transforming";
        case tidy::Phase::Sorting: return "sorting";
        case tidy::Phase::Writing: return "writing";
        case tidy::Phase::Spilling: return "spilling";
        case tidy::Phase::Merging: return "merging";
    }
    return "working";
}

// Rounds to the nearest second, so 59.6 gives "1:00"; minutes never roll over into hours, so 3725
// gives "62:05".
std::string Clock(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

}  // namespace

TProgressLine::TProgressLine(std::ostream& err, bool terminal)
    : err_(err), terminal_(terminal), start_(std::chrono::steady_clock::now()) {}

void TProgressLine::Update(const tidy::RunProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const tidy::Phase phase = progress.phase.load(std::memory_order_relaxed);
    const bool newPhase = static_cast<int>(phase) != lastPhase_;
    if (!terminal_ && !newPhase && now - last_ < std::chrono::seconds(1)) return;
    lastPhase_ = static_cast<int>(phase);
    last_ = now;

    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double fraction = progress.Fraction();
    std::string line = std::string("quillon-cli: progress: ") + PhaseName(phase);
    // A negative fraction means the share is not known, and the percentage is left out.
    if (fraction >= 0) line += ", " + std::to_string(static_cast<int>(fraction * 100)) + "%";
    line += ", " + std::to_string(progress.LinesHandled()) + " lines";
    line += ", " + Clock(elapsed);
    // Assumes a steady pace: 30 s at 0.25 gives 30 / 0.25 - 30 = 90, "1:30". Up to 0.02 the
    // quotient would swing too wildly to show.
    if (fraction > 0.02) line += ", about " + Clock(elapsed / fraction - elapsed) + " left";
    if (terminal_) {
        // Back to the start of the line, the new text, the rest cleared.
        err_ << '\r' << line << "\x1b[K";
        drawn_ = true;
    } else {
        err_ << line << '\n';
    }
    err_.flush();
}

void TProgressLine::Finish() {
    // drawn_ is set only on a terminal, so elsewhere, or on a second call, no stray empty line
    // appears.
    if (!drawn_) return;
    err_ << '\n';
    err_.flush();
    drawn_ = false;
}

}  // namespace cli
