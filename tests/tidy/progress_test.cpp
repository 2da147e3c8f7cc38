// The share of a run's work done, as progress bars show it: for a run that
// holds its list, reading is the first half, the sort of the whole list
// the next three tenths (by the lines cut into pieces and put in place),
// writing the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "TempDir.h"
#include "quillon/tidy/Tidy.h"

namespace {

struct FractionCase {
    const char* name;
    tidy::Phase phase;
    bool holding;
    std::uint64_t bytes, totalBytes, lines, totalLines;
    double fraction;
};

void PrintTo(const FractionCase& c, std::ostream* os) { *os << c.name; }

class Fraction : public ::testing::TestWithParam<FractionCase> {};

TEST_P(Fraction, OfTheRunsWork) {
    const FractionCase& c = GetParam();
    tidy::RunProgress p;
    p.phase = c.phase;
    p.holding = c.holding;
    p.bytes = c.bytes;
    p.totalBytes = c.totalBytes;
    p.lines = c.lines;
    p.totalLines = c.totalLines;
    EXPECT_DOUBLE_EQ(p.Fraction(), c.fraction);
}

using tidy::Phase;
INSTANTIATE_TEST_SUITE_P(
    Phases, Fraction,
    ::testing::Values(FractionCase{"SizeNotKnown", Phase::Reading, true, 10, 0, 0, 0, -1.0},
                      FractionCase{"StreamingReadsAll", Phase::Reading, false, 25, 100, 0, 0, 0.25},
                      FractionCase{"HoldingReads", Phase::Reading, true, 50, 100, 0, 0, 0.25},
                      FractionCase{"SortStarts", Phase::Sorting, true, 100, 100, 0, 400, 0.5},
                      FractionCase{"SortHalfWay", Phase::Sorting, true, 100, 100, 200, 400, 0.65},
                      FractionCase{"SortDone", Phase::Sorting, true, 100, 100, 400, 400, 0.8},
                      // A part sorted before it is spilled, while the
                      // sources are read: no total of its own.
                      FractionCase{"SortOfAPart", Phase::Sorting, true, 40, 100, 0, 0, 0.2},
                      FractionCase{"Writes", Phase::Writing, true, 100, 100, 100, 400, 0.85},
                      FractionCase{"Merges", Phase::Merging, true, 100, 100, 100, 400, 0.625}),
    [](const ::testing::TestParamInfo<FractionCase>& p) { return std::string(p.param.name); });

// The lines a progress line shows: while a held list is sorted its lines
// are counted twice, so half the count; elsewhere the count itself.
TEST(LinesHandled, AreHalfTheCountOnlyWhileAHeldListIsSorted) {
    const struct {
        tidy::Phase phase;
        bool holding;
        std::uint64_t lines, totalLines, shown;
    } cases[] = {
        {tidy::Phase::Sorting, true, 300, 400, 150},   // 150 lines cut and placed, or 300 cut
        {tidy::Phase::Sorting, true, 300, 0, 300},     // a part sorted before it is spilled
        {tidy::Phase::Reading, true, 300, 0, 300},
        {tidy::Phase::Writing, true, 300, 400, 300},
        {tidy::Phase::Transforming, false, 300, 0, 300},
    };
    for (const auto& c : cases) {
        tidy::RunProgress p;
        p.phase = c.phase;
        p.holding = c.holding;
        p.lines = c.lines;
        p.totalLines = c.totalLines;
        EXPECT_EQ(p.LinesHandled(), c.shown) << static_cast<int>(c.phase) << " " << c.totalLines;
    }
}

// A real run, watched from another thread as a window's timer watches it:
// while the list is sorted the lines counted never pass the total (each
// line is counted once cut into its piece, once put in place), so the bar
// never stands at the sort's end while it still goes on. Watching may
// miss moments; it never sees a wrong one.
class WatchedRun : public ::testing::TestWithParam<tidy::Treatment> {};

TEST_P(WatchedRun, TheSortCountsNoMoreLinesThanItsTotal) {
    testsupport::TempDir dir;
    std::string text;
    std::uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {  // enough lines to be cut into pieces
        x = x * 1103515245u + 12345u;
        text += "u" + std::to_string(x % 1000003) + "@d" + std::to_string((x >> 8) % 977) + ".com\n";
    }
    tidy::RunProgress progress;
    tidy::RunRequest req;
    req.treatment = GetParam();
    req.sources = {dir.Write("in.txt", text)};
    req.output = dir / "out.txt";
    req.progress = &progress;
    std::atomic<bool> done{false};
    std::uint64_t sortSamples = 0, overCounted = 0;
    std::thread watcher([&] {
        while (!done.load()) {
            if (progress.phase.load() != tidy::Phase::Sorting) continue;
            const std::uint64_t total = progress.totalLines.load(), lines = progress.lines.load();
            // Read again: the sort may have ended between the loads.
            if (progress.phase.load() != tidy::Phase::Sorting || total == 0) continue;
            ++sortSamples;
            if (lines > total) ++overCounted;
        }
    });
    const tidy::RunResult result = tidy::Run(req);
    done = true;
    watcher.join();
    ASSERT_EQ(result.status, tidy::RunStatus::Done);
    EXPECT_EQ(overCounted, 0u) << "of " << sortSamples << " samples while sorting";
}

INSTANTIATE_TEST_SUITE_P(Held, WatchedRun,
                         ::testing::Values(tidy::Treatment::Group, tidy::Treatment::Sort, tidy::Treatment::Dedupe));

}  // namespace
