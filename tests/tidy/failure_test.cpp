// Outputs that cannot be written are failures, never successes, and an
// existing target stays as it was; split commits none of its files then.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"
#include "quillon/core/Seams.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

tidy::RunRequest Req(Treatment t, const TempDir& d, const std::string& out) {
    auto r = Request(t, {d.Write("a.txt", Numbered(10))}, out);
    r.exclusionPath = d.Write("ex.txt", "zz\r\n");
    r.keyword = "zz";
    r.splitSize = 4;
    return r;
}

class EveryTreatment : public ::testing::TestWithParam<Treatment> {};

TEST_P(EveryTreatment, MissingOutputFolderIsAWriteFailure) {
    TempDir d;
    const auto out = d / "no/such/out.txt";
    const auto r = tidy::Run(Req(GetParam(), d, out));
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    ASSERT_TRUE(r.failure.has_value());
    const std::string expectedPath = GetParam() == Treatment::Split ? d / "no/such/out1.txt" : out;
    EXPECT_EQ(r.failure->path, expectedPath);
    EXPECT_EQ(r.failure->reason, "No such file or directory");
    EXPECT_EQ(r.failure->message, "Cannot create file \"" + expectedPath + "\". No such file or directory");
    EXPECT_EQ(r.filesWritten, 0u);
}

TEST_P(EveryTreatment, ADirectoryAsOutputIsAWriteFailure) {
    TempDir d;
    d.MakeDir("out.txt");
    d.MakeDir("out1.txt");
    const auto r = tidy::Run(Req(GetParam(), d, d / "out.txt"));
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->reason, "Is a directory");
}

TEST_P(EveryTreatment, AReadOnlyTargetIsKept) {
    TempDir d;
    const auto out = d.Write("out.txt", "keep\r\n");
    const auto out1 = d.Write("out1.txt", "keep\r\n");
    ::chmod(out.c_str(), 0444);
    ::chmod(out1.c_str(), 0444);
    const auto r = tidy::Run(Req(GetParam(), d, out));
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    EXPECT_EQ(r.failure->reason, "Permission denied");
    EXPECT_EQ(ReadFile(out), "keep\r\n");
    EXPECT_EQ(ReadFile(out1), "keep\r\n");
}

int gFaultCalls = 0;
int gFailOnCall = 1;
int FailNth(std::size_t) { return ++gFaultCalls == gFailOnCall ? ENOSPC : 0; }

struct FaultGuard {
    explicit FaultGuard(int failOn) {
        gFaultCalls = 0;
        gFailOnCall = failOn;
        core::seams::Get().fileWriteFault = &FailNth;
    }
    ~FaultGuard() { core::seams::Get().fileWriteFault = nullptr; }
};

TEST_P(EveryTreatment, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempDir d;
    const auto out = d.Write("out.txt", "before\r\n");
    d.Write("out1.txt", "before\r\n");
    tidy::RunResult r;
    {
        FaultGuard fault(1);
        r = tidy::Run(Req(GetParam(), d, out));
    }
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->reason, "No space left on device");
    EXPECT_EQ(r.failure->message, "Stream write error");
    EXPECT_EQ(ReadFile(out), "before\r\n");
    EXPECT_EQ(ReadFile(d / "out1.txt"), "before\r\n");
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(All, EveryTreatment, ::testing::ValuesIn(AllTreatments()));

// A merge of LF lines into a file writes its chunks on a thread of its own:
// a write that fails there fails the run all the same, at any chunk.
TEST(MergeWrittenBehind, AFailedWriteOnTheWritingThreadFailsTheRun) {
    std::string text;
    for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) text += "user" + std::to_string(i) + "@example.com\n";
    for (int failOn : {1, 2, 3}) {
        SCOPED_TRACE("write " + std::to_string(failOn) + " fails");
        TempDir d;
        const auto out = d.Write("out.txt", "before\n");
        auto req = Req(Treatment::Merge, d, out);
        req.sources = {d.Write("in.txt", text)};
        req.lineEnd = LineEnd::Lf;
        tidy::RunResult r;
        {
            FaultGuard fault(failOn);
            r = tidy::Run(req);
        }
        EXPECT_EQ(r.status, RunStatus::WriteFailed);
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_EQ(r.failure->reason, "No space left on device");
        EXPECT_EQ(ReadFile(out), "before\n");
        EXPECT_TRUE(TempLeftovers(d).empty());
    }
}

int gReplaceCalls = 0;
int gFailReplaceOn = 1;
int FailNthReplace() { return ++gReplaceCalls == gFailReplaceOn ? EIO : 0; }

struct ReplaceFaultGuard {
    explicit ReplaceFaultGuard(int failOn) {
        gReplaceCalls = 0;
        gFailReplaceOn = failOn;
        core::seams::Get().replaceFault = &FailNthReplace;
    }
    ~ReplaceFaultGuard() { core::seams::Get().replaceFault = nullptr; }
};

bool HasTreatmentField(Treatment t, tidy::Field f) { return tidy::Has(tidy::Info(t).fields, f); }

// The output replaces a source in place and writes the removed lines (and
// clean's report) beside it; one of the replacements fails. Whichever it
// is, no line is lost: the source is as it was, or what it no longer holds
// is in the removed file.
TEST(CommitOrder, AFailedReplacementLosesNoLineOfAReplacedSource) {
    const std::string lines = "keep@x.com\r\nKEEP@X.COM\r\nzz@y.com\r\nnot an address\r\n";
    for (Treatment t : AllTreatments()) {
        if (!HasTreatmentField(t, tidy::Field::Removed)) continue;
        const int commits = HasTreatmentField(t, tidy::Field::Report) ? 3 : 2;
        for (int failOn = 1; failOn <= commits; ++failOn) {
            SCOPED_TRACE(std::string(tidy::TreatmentName(t)) + ", replacement " + std::to_string(failOn) + " fails");
            TempDir d;
            const auto list = d.Write("list.txt", lines);
            auto req = Req(t, d, list);
            req.sources = {list};
            req.removedPath = d / "removed.txt";
            if (commits == 3) req.reportPath = d / "report.txt";
            tidy::RunResult r;
            {
                ReplaceFaultGuard fault(failOn);
                r = tidy::Run(req);
            }
            EXPECT_EQ(r.status, RunStatus::WriteFailed);
            // The output is replaced last: it is the one file still as it was.
            EXPECT_EQ(ReadFile(list), lines);
            EXPECT_TRUE(TempLeftovers(d).empty());
        }
    }
}

// A source whose text ended at a NUL byte was not read to its end:
// replacing it would destroy the bytes after the NUL, so the run fails,
// naming it and the offset, and writes nothing.
TEST(NulSource, ACutSourceIsNotReplaced) {
    for (Treatment t : AllTreatments()) {
        if (tidy::Info(t).writesBesideOutput) continue;
        SCOPED_TRACE(tidy::TreatmentName(t));
        TempDir d;
        const std::string bytes("a\0b@x.com\r\nc@y.com\r\n", 18);
        const auto cut = d.Write("u16.txt", bytes);
        auto req = Req(t, d, cut);
        req.sources = {d.Write("other.txt", "o@x.com\r\n"), cut};
        if (HasTreatmentField(t, tidy::Field::Removed)) req.removedPath = d / "removed.txt";
        const auto r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::WriteFailed);
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(r.failure->path, cut);
        EXPECT_NE(r.failure->reason.find("NUL byte at offset 1"), std::string::npos) << r.failure->reason;
        EXPECT_EQ(ReadFile(cut), bytes);
        EXPECT_FALSE(Exists(d / "removed.txt"));
        EXPECT_EQ(r.filesWritten, 0u);
    }
}

TEST(SplitFailure, ALaterChunkFailingCommitsNoneOfThem) {
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(10));
    d.Write("o1.txt", "one before\r\n");
    d.Write("o2.txt", "two before\r\n");
    auto req = Request(Treatment::Split, {a}, d / "o.txt");
    req.splitSize = 3;
    tidy::RunResult r;
    {
        FaultGuard fault(3);  // the third chunk's write
        r = tidy::Run(req);
    }
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    EXPECT_EQ(r.failure->path, d / "o3.txt");
    EXPECT_EQ(ReadFile(d / "o1.txt"), "one before\r\n");
    EXPECT_EQ(ReadFile(d / "o2.txt"), "two before\r\n");
    EXPECT_FALSE(Exists(d / "o3.txt"));
    EXPECT_FALSE(Exists(d / "o4.txt"));
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_TRUE(TempLeftovers(d).empty());
}

TEST(SplitFailure, AChunkThatCannotBeCreatedCommitsNone) {
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(10));
    d.Write("o1.txt", "one before\r\n");
    d.MakeDir("o3.txt");
    auto req = Request(Treatment::Split, {a}, d / "o.txt");
    req.splitSize = 3;
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    EXPECT_EQ(r.failure->path, d / "o3.txt");
    EXPECT_EQ(ReadFile(d / "o1.txt"), "one before\r\n");
    EXPECT_FALSE(Exists(d / "o2.txt"));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

// A part whose name is a link to an earlier part would replace that part's
// lines: the run fails at its name and commits none.
TEST(SplitFailure, APartThatNamesAnEarlierPartCommitsNone) {
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(10));
    d.Write("o1.txt", "one before\r\n");
    ASSERT_EQ(::symlink("o1.txt", (d / "o3.txt").c_str()), 0);
    auto req = Request(Treatment::Split, {a}, d / "o.txt");
    req.splitSize = 3;
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->path, d / "o3.txt");
    EXPECT_EQ(r.failure->reason, "another output of this run names the same file");
    EXPECT_EQ(ReadFile(d / "o1.txt"), "one before\r\n");
    EXPECT_FALSE(Exists(d / "o2.txt"));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

TEST(WriteFailure, LargeOutputFailingLateKeepsTheTarget) {
    TempDir d;
    // Several writes, also for merge, which writes runs of lines that need
    // no change straight from its read buffer (8 MiB steps).
    const auto a = d.Write("a.txt", Numbered(1200000));
    const auto out = d.Write("out.txt", "before\r\n");
    for (Treatment t : {Treatment::Merge, Treatment::Sort, Treatment::Group, Treatment::Dedupe}) {
        tidy::RunResult r;
        {
            FaultGuard fault(3);
            r = tidy::Run(Request(t, {a}, out));
        }
        EXPECT_EQ(r.status, RunStatus::WriteFailed);
        EXPECT_EQ(ReadFile(out), "before\r\n");
        EXPECT_TRUE(TempLeftovers(d).empty());
    }
}

// A long list's first sorted pieces are written while the others are still
// being sorted on a second thread: a cancel then stops both and writes
// nothing. The cancel comes with the output's second write.
std::atomic<bool> gCancel{false};
int gWrites = 0;
int CancelOnSecondWrite(std::size_t) {
    if (++gWrites == 2) gCancel = true;
    return 0;
}

TEST(WriteFailure, ACancelWhileSortedPiecesAreWrittenWritesNothing) {
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(1200000));
    const auto out = d.Write("out.txt", "before\r\n");
    for (Treatment t : {Treatment::Sort, Treatment::Group, Treatment::Dedupe}) {
        SCOPED_TRACE(std::string(tidy::TreatmentName(t)));
        gCancel = false;
        gWrites = 0;
        auto req = Request(t, {a}, out);
        req.cancel = &gCancel;
        core::seams::Get().fileWriteFault = &CancelOnSecondWrite;
        const tidy::RunResult r = tidy::Run(req);
        core::seams::Get().fileWriteFault = nullptr;
        EXPECT_GE(gWrites, 2);
        EXPECT_EQ(r.status, RunStatus::Cancelled) << StatusName(r.status);
        EXPECT_EQ(ReadFile(out), "before\r\n");
        EXPECT_TRUE(TempLeftovers(d).empty());
    }
}

}  // namespace
