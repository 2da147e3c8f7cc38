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
    const std::uint64_t bytesTotal = totalBytes.load(std::memory_order_relaxed);
    if (bytesTotal == 0) return -1.0;
    const double read = Share(bytes.load(std::memory_order_relaxed), bytesTotal);
    if (!holding.load(std::memory_order_relaxed)) return read;  // the streaming treatments write as they read
    // Group, sort and dedupe: rough shares of the work, reading half of
    // it, sorting three tenths (by the lines cut into pieces and put in
    // place, each counted once for both), writing the
    // rest. A list longer than its budget sorts and spills its parts while
    // it is read (the first half; a part's sort has no total), then merges
    // them (the second).
    const std::uint64_t total = totalLines.load(std::memory_order_relaxed);
    const double done = Share(lines.load(std::memory_order_relaxed), total);
    switch (phase.load(std::memory_order_relaxed)) {
        case Phase::Sorting:
            if (total > 0) return 0.5 + 0.3 * done;
            return 0.5 * read;
        case Phase::Reading:
        case Phase::Transforming:
        case Phase::Spilling: return 0.5 * read;
        case Phase::Merging: return 0.5 + 0.5 * done;
        case Phase::Writing: return 0.8 + 0.2 * done;
    }
    return -1.0;
}

std::uint64_t RunProgress::LinesHandled() const noexcept {
    const std::uint64_t counted = lines.load(std::memory_order_relaxed);
    const bool sortingHeld = holding.load(std::memory_order_relaxed) &&
                             phase.load(std::memory_order_relaxed) == Phase::Sorting &&
                             totalLines.load(std::memory_order_relaxed) > 0;
    return sortingHeld ? counted / 2 : counted;
}

}  // namespace tidy
