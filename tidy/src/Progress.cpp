// The share of a run's work that is done, for progress bars.
#include "quillon/tidy/Tidy.h"

namespace tidy {

namespace {

double Share(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 0.0;
    return done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
}

}  // namespace

double RunProgress::Fraction() const noexcept {
    const std::uint64_t total = totalBytes.load(std::memory_order_relaxed);
    if (total == 0) return -1.0;
    const double read = Share(bytes.load(std::memory_order_relaxed), total);
    if (!holding.load(std::memory_order_relaxed)) return read;  // the streaming treatments write as they read
    // Group, sort and dedupe: rough shares of the work, reading half of
    // it, sorting three tenths, writing the rest; the sort reports no
    // steps of its own. A list longer than its budget sorts and spills its
    // parts while it is read (the first half), then merges them (the
    // second).
    const double done = Share(lines.load(std::memory_order_relaxed), totalLines.load(std::memory_order_relaxed));
    switch (phase.load(std::memory_order_relaxed)) {
        case Phase::Reading:
        case Phase::Transforming:
        case Phase::Sorting:
        case Phase::Spilling: return 0.5 * read;
        case Phase::Merging: return 0.5 + 0.5 * done;
        case Phase::Writing: return 0.8 + 0.2 * done;
    }
    return -1.0;
}

}  // namespace tidy
