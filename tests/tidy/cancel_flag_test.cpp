// The cancel flag stops a run wherever it is: set at any of a run's report
// points, or while its output files are flushed before their renames, the
// run ends Cancelled, writes nothing and leaves no temporary file; the
// counts of a finished run.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "TidyTestUtil.h"
#include "quillon/core/Seams.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

tidy::RunRequest Req(Treatment t, const TempDir& d) {
    auto r = Request(t, {d / "a.txt", d / "b.txt"}, d / "out.txt");
    r.exclusionPath = d / "ex.txt";
    r.keyword = "9";
    r.splitSize = 1000;
    return r;
}

class CancelFlag : public ::testing::TestWithParam<Treatment> {
protected:
    void SetUp() override {
        d.Write("a.txt", Numbered(4500));
        d.Write("b.txt", Numbered(2500, "\n", 100));
        d.Write("ex.txt", Numbered(50));
        d.Write("out.txt", "before\r\n");
        d.Write("out1.txt", "split before\r\n");
    }
    TempDir d;
};

TEST_P(CancelFlag, SetAtAnyReportPointWritesNothing) {
    // How many times a whole run reports.
    int reports = 0;
    auto counting = Req(GetParam(), d);
    counting.output = d / "count.txt";
    counting.pump = [&](tidy::Phase, std::uint64_t, std::uint64_t) { return ++reports, true; };
    ASSERT_EQ(tidy::Run(counting).status, RunStatus::Done);
    ASSERT_GT(reports, 2);

    for (int at = 0; at < reports; ++at) {
        SCOPED_TRACE("cancel at report " + std::to_string(at));
        std::atomic<bool> cancel{false};
        int seen = 0;
        auto req = Req(GetParam(), d);
        req.cancel = &cancel;
        req.pump = [&](tidy::Phase, std::uint64_t, std::uint64_t) {
            if (seen++ == at) cancel = true;
            return true;
        };
        const tidy::RunResult r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::Cancelled) << StatusName(r.status);
        EXPECT_EQ(r.filesWritten, 0u);
        EXPECT_EQ(ReadFile(d / "out.txt"), "before\r\n");
        EXPECT_EQ(ReadFile(d / "out1.txt"), "split before\r\n");
        EXPECT_FALSE(Exists(d / "out2.txt"));
        EXPECT_TRUE(TempLeftovers(d).empty());
    }
}

// A flag set before the run starts stops it before anything is written,
// also for treatments that report nothing while they sort and write.
TEST_P(CancelFlag, SetBeforeTheStartWritesNothing) {
    std::atomic<bool> cancel{true};
    auto req = Req(GetParam(), d);
    req.cancel = &cancel;
    const tidy::RunResult r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Cancelled) << StatusName(r.status);
    EXPECT_EQ(ReadFile(d / "out.txt"), "before\r\n");
    EXPECT_TRUE(TempLeftovers(d).empty());
}

// The flag of the run that writes; set from inside a write of its output
// files, as a cancel that comes while they are written out.
std::atomic<bool>* gCancelOnWrite = nullptr;
int CancelOnWrite(std::size_t) {
    gCancelOnWrite->store(true);
    return 0;
}

// The last cancel point comes after the output files were written out and
// flushed, right before the first rename: a cancel during the flush at the
// end still leaves every file as it was.
TEST_P(CancelFlag, SetWhileTheOutputsAreFlushedWritesNothing) {
    std::atomic<bool> cancel{false};
    auto req = Req(GetParam(), d);
    req.cancel = &cancel;
    if (tidy::Info(GetParam()).removesLines) req.removedPath = d / "rem.txt";
    gCancelOnWrite = &cancel;
    core::seams::Get().fileWriteFault = &CancelOnWrite;
    const tidy::RunResult r = tidy::Run(req);
    core::seams::Get().Reset();
    EXPECT_TRUE(cancel.load()) << "no output file was written";
    EXPECT_EQ(r.status, RunStatus::Cancelled) << StatusName(r.status);
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_EQ(ReadFile(d / "out.txt"), "before\r\n");
    EXPECT_EQ(ReadFile(d / "out1.txt"), "split before\r\n");
    EXPECT_FALSE(Exists(d / "out2.txt"));
    EXPECT_FALSE(Exists(d / "rem.txt"));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryTreatment, CancelFlag, ::testing::ValuesIn(AllTreatments()),
                         [](const ::testing::TestParamInfo<Treatment>& p) { return std::string(tidy::TreatmentName(p.param)); });

// A long list is cut into pieces on both threads, each looking at the flag:
// set while the last lines are read, it is first seen there, and the run
// ends in the sort without a line put in place.
class CancelInTheCut : public ::testing::TestWithParam<Treatment> {};

TEST_P(CancelInTheCut, EndsTheRunAndWritesNothing) {
    TempDir d;
    const auto out = d.Write("out.txt", "before\r\n");
    std::atomic<bool> cancel{false};
    tidy::RunProgress progress;
    auto req = Request(GetParam(), {d.Write("a.txt", Numbered(130000))}, out);
    req.cancel = &cancel;
    req.progress = &progress;
    req.pump = [&](tidy::Phase p, std::uint64_t i, std::uint64_t) {
        if (p == tidy::Phase::Reading && i == 128000) cancel = true;  // the reading's last pump
        return true;
    };
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Cancelled);
    EXPECT_EQ(progress.phase.load(), tidy::Phase::Sorting);
    EXPECT_EQ(progress.lines.load(), 0u);
    EXPECT_EQ(r.linesWritten, 0u);
    EXPECT_EQ(ReadFile(out), "before\r\n");
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(LongLists, CancelInTheCut, ::testing::Values(Treatment::Sort, Treatment::Dedupe),
                         [](const ::testing::TestParamInfo<Treatment>& p) { return std::string(tidy::TreatmentName(p.param)); });

// What a finished run counts, and what its progress shows at the end.
TEST(RunCounts, ReadWrittenRemovedAndFiles) {
    TempDir d;
    d.Write("a.txt", "a@x.com\r\nB@y.com\r\nA@X.com\r\nc@qq.com\r\n");
    d.Write("b.txt", "b@y.com\r\nd@z.com\r\n");
    d.Write("ex.txt", "b@y.com\r\n");
    struct Case {
        Treatment treatment;
        std::uint64_t written, removed, files;
    };
    const Case cases[] = {
        {Treatment::Dedupe, 4, 2, 1}, {Treatment::Exclude, 4, 2, 1}, {Treatment::Sort, 6, 0, 1},
        {Treatment::Split, 6, 0, 2},  {Treatment::Delete, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tidy::TreatmentName(c.treatment)));
        auto req = Request(c.treatment, {d / "a.txt", d / "b.txt"}, d / "out.txt");
        req.exclusionPath = d / "ex.txt";
        req.keyword = "qq";
        req.splitSize = 4;
        tidy::RunProgress progress;
        req.progress = &progress;
        const tidy::RunResult r = tidy::Run(req);
        ASSERT_EQ(r.status, RunStatus::Done);
        EXPECT_EQ(r.linesRead, 6u);
        EXPECT_EQ(r.linesWritten, c.written);
        EXPECT_EQ(r.linesRemoved, c.removed);
        EXPECT_EQ(r.filesWritten, c.files);
        EXPECT_EQ(progress.totalBytes.load(), 55u);
        EXPECT_EQ(progress.bytes.load(), 55u);
    }
}

}  // namespace
