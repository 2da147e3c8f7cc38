// The pump positions (before every 2000th line of each loop, index 0 included;
// streaming treatments pump in the order they stream) and cancelling.
#include <gtest/gtest.h>

#include "TidyTestUtil.h"

using namespace testsupport;
using tidy::Phase;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

// Checks when a run calls its pump callback and what a false answer does. Pumps runs a request
// with a callback that records each call as a Call and answers true, and the fixture's tests
// compare the whole recorded sequence, so a missing, extra or reordered call fails them. The
// cancel tests answer false at one chosen call instead and look at the files left behind. The last
// two tests repeat both checks on a list of 130000 lines.
struct Call {
    Phase phase;
    std::uint64_t index;
    std::uint64_t linesSoFar;
    bool operator==(const Call& o) const {
        return phase == o.phase && index == o.index && linesSoFar == o.linesSoFar;
    }
};

// GoogleTest prints values through this operator, so a failed comparison shows the phases and
// numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    const char* names[] = {"Reading", "Transforming", "Writing"};
    return os << "{" << names[static_cast<int>(c.phase)] << ", " << c.index << ", " << c.linesSoFar << "}";
}

constexpr Phase R = Phase::Reading;
constexpr Phase T = Phase::Transforming;
constexpr Phase W = Phase::Writing;

// Takes the request by value, so installing the recording pump leaves the caller's request alone.
// The run must end as Done; result, when given, receives the rest of its outcome.
std::vector<Call> Pumps(tidy::RunRequest req, tidy::RunResult* result = nullptr) {
    std::vector<Call> calls;
    req.pump = [&](Phase p, std::uint64_t i, std::uint64_t so) {
        calls.push_back({p, i, so});
        return true;
    };
    auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Done);
    if (result) *result = r;
    return calls;
}

class PumpFixture : public ::testing::Test {
protected:
    // Stands before the paths because members are initialised in this order and their initialisers
    // write into this folder.
    TempDir d;
    std::string a4500 = d.Write("a.txt", Numbered(4500));
    std::string b2500 = d.Write("b.txt", Numbered(2500, "\n", 4500));
    std::string out = d / "out.txt";

    // Fills in the settings of several treatments at once, so one helper serves every test here
    // whichever treatment it names.
    tidy::RunRequest Req(Treatment t, std::vector<std::string> sources) {
        auto r = Request(t, std::move(sources), out);
        r.exclusionPath = d.Write("ex.txt", "a1@d1.com\r\n");
        r.keyword = "a2@";
        r.splitSize = 1500;
        return r;
    }
};

TEST_F(PumpFixture, MergeReadsA4500LineFileWithPumpsAt0_2000_4000) {
    EXPECT_EQ(Pumps(Req(Treatment::Merge, {a4500})), (std::vector<Call>{{R, 0, 0}, {R, 2000, 2000}, {R, 4000, 4000}}));
}

TEST_F(PumpFixture, TheReadingIndexRestartsWithEveryFile) {
    const std::vector<Call> expected{{R, 0, 0}, {R, 2000, 2000}, {R, 4000, 4000}, {R, 0, 4500}, {R, 2000, 6500}};
    for (Treatment t : {Treatment::Merge, Treatment::Sort, Treatment::Dedupe})
        EXPECT_EQ(Pumps(Req(t, {a4500, b2500})), expected) << static_cast<int>(t);
}

// A pump comes before a line, so a source that yields no line causes none. Pumps also expects
// Done, so a missing or blank path must not fail the run.
TEST_F(PumpFixture, EmptyAndSkippedFilesDoNotPump) {
    const auto e = d.Write("e.txt", "");
    EXPECT_TRUE(Pumps(Req(Treatment::Merge, {e, d / "missing", "  "})).empty());
    EXPECT_TRUE(Pumps(Req(Treatment::Sort, {e, d / "missing"})).empty());
}

// The count of lines read stays at 4500 once reading is over, while the index starts again at 0 in
// each loop.
TEST_F(PumpFixture, GroupPumpsInItsReadKeyAndOutputLoops) {
    EXPECT_EQ(Pumps(Req(Treatment::Group, {a4500})),
              (std::vector<Call>{{R, 0, 0}, {R, 2000, 2000}, {R, 4000, 4000},
                                 {T, 0, 4500}, {T, 2000, 4500}, {T, 4000, 4500},
                                 {W, 0, 4500}, {W, 2000, 4500}, {W, 4000, 4500}}));
}

TEST_F(PumpFixture, ExcludeAndDeletePumpTheirWalkInStreamingOrder) {
    // Per line: the reading loop's pump (per-file index), then the walk's
    // pump (index into the merged list).
    // linesSoFar counts the lines read at the moment of the pump: before
    // the line for the reading pump, with it for the walk's pump.
    const std::vector<Call> expected{{R, 0, 0},       {T, 0, 1},       {R, 2000, 2000}, {T, 2000, 2001},
                                     {R, 4000, 4000}, {T, 4000, 4001}, {R, 0, 4500},    {T, 6000, 6001},
                                     {R, 2000, 6500}};
    EXPECT_EQ(Pumps(Req(Treatment::Exclude, {a4500, b2500})), expected);
    EXPECT_EQ(Pumps(Req(Treatment::Delete, {a4500, b2500})), expected);
}

TEST_F(PumpFixture, SplitPumpsPerLineAndOnceMoreBeforeEachFullFile) {
    // 4500 lines by 1500: three full files, each with a pump before it is saved.
    EXPECT_EQ(Pumps(Req(Treatment::Split, {a4500})),
              (std::vector<Call>{{R, 0, 0}, {W, 0, 1}, {W, 1499, 1500},
                                 {R, 2000, 2000}, {W, 2000, 2001}, {W, 2999, 3000},
                                 {R, 4000, 4000}, {W, 4000, 4001}, {W, 4499, 4500}}));
    // 2500 lines by 1500: the rest after the loop is saved without a pump.
    tidy::RunResult r;
    EXPECT_EQ(Pumps(Req(Treatment::Split, {b2500}), &r),
              (std::vector<Call>{{R, 0, 0}, {W, 0, 1}, {W, 1499, 1500}, {R, 2000, 2000}, {W, 2000, 2001}}));
    EXPECT_EQ(r.filesWritten, 2u);
}

// Cancelling: the pump answers false; the run stops at once, writes
// nothing and leaves every existing file as it was.
struct CancelCase {
    // Phase and index pick the call that answers false. The treatment must really pump there with
    // 4500 lines, or the run ends as Done and the test fails.
    Treatment treatment;
    Phase phase;
    std::uint64_t index;
};

class CancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelTest, NothingIsWritten) {
    const CancelCase c = GetParam();
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(4500));
    const auto out = d.Write("out.txt", "before\r\n");
    // Split numbers its outputs, so an earlier out1.txt must survive as well as out.txt.
    d.Write("out1.txt", "split before\r\n");
    auto req = Request(c.treatment, {a}, out);
    req.exclusionPath = d.Write("ex.txt", "zz\r\n");
    req.keyword = "zz";
    req.splitSize = 1000;
    int after = 0;
    bool stopped = false;
    req.pump = [&](Phase p, std::uint64_t i, std::uint64_t) {
        // Counted before the flag is set, so the refusing call itself is not included.
        if (stopped) ++after;
        if (p == c.phase && i == c.index) stopped = true;
        return !stopped;
    };
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Cancelled);
    EXPECT_EQ(after, 0);  // stopped at once
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_EQ(r.linesWritten, 0u);
    EXPECT_EQ(ReadFile(out), "before\r\n");
    EXPECT_EQ(ReadFile(d / "out1.txt"), "split before\r\n");
    EXPECT_FALSE(Exists(d / "out2.txt"));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Everywhere, CancelTest,
    ::testing::Values(CancelCase{Treatment::Merge, R, 0}, CancelCase{Treatment::Merge, R, 4000},
                      CancelCase{Treatment::Sort, R, 2000}, CancelCase{Treatment::Dedupe, R, 4000},
                      CancelCase{Treatment::Group, R, 0}, CancelCase{Treatment::Group, T, 4000},
                      CancelCase{Treatment::Group, W, 4000}, CancelCase{Treatment::Exclude, T, 4000},
                      CancelCase{Treatment::Delete, T, 2000}, CancelCase{Treatment::Split, W, 999},
                      CancelCase{Treatment::Split, W, 4000}, CancelCase{Treatment::Split, R, 4000}));

}  // namespace

namespace {

TEST(PumpTwoParts, GroupOfALongListPumpsAsOneList) {
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(130000, "\n"));
    std::vector<Call> calls;
    auto req = Request(Treatment::Group, {a}, d / "out.txt");
    req.pump = [&](Phase p, std::uint64_t i, std::uint64_t so) {
        calls.push_back({p, i, so});
        return true;
    };
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Done);
    std::vector<Call> expected;
    for (std::uint64_t i = 0; i < 130000; i += 2000) expected.push_back({R, i, i});
    // Indexes run on to 128000 without a restart, which makes 65 pumps in each phase.
    for (std::uint64_t i = 0; i < 130000; i += 2000) expected.push_back({T, i, 130000});
    for (std::uint64_t i = 0; i < 130000; i += 2000) expected.push_back({W, i, 130000});
    EXPECT_EQ(calls, expected);
}

TEST(PumpTwoParts, CancelWhileWritingTheSecondPartWritesNothing) {
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(130000, "\n"));
    const auto out = d.Write("out.txt", "before\r\n");
    auto req = Request(Treatment::Group, {a}, out);
    // 128000 is the last writing pump, with 2000 lines to go, so the existing output must stay
    // untouched until the very end of the run.
    req.pump = [&](Phase p, std::uint64_t i, std::uint64_t) { return !(p == W && i == 128000); };
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Cancelled);
    EXPECT_EQ(ReadFile(out), "before\r\n");
    EXPECT_TRUE(TempLeftovers(d).empty());
}

}  // namespace
