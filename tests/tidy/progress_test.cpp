// The share of a run's work done, as progress bars show it: for a run that
// holds its list, reading is the first half, the sort of the whole list
// the next three tenths (by the lines put in place), writing the rest.
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
