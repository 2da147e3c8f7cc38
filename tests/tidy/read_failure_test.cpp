// A source whose reading fails after it was opened ends every treatment's
// run: the failure names the source and its reason, and nothing is written.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "TidyTestUtil.h"
#include "quillon/core/Seams.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

// Fails every read of "second.txt" after its first bytes with EIO.
int FailSecondSourcePartway(const std::string& path, std::uint64_t offset) {
    const bool second = path.size() >= 10 && path.compare(path.size() - 10, 10, "second.txt") == 0;
    return second && offset > 0 ? EIO : 0;
}

class ReadFailure : public ::testing::TestWithParam<Treatment> {
protected:
    void TearDown() override { core::seams::Get().readFault = nullptr; }
};

TEST_P(ReadFailure, EndsTheRunAndWritesNothing) {
    TempDir d;
    const std::string out = d.Write("out.txt", "earlier output\r\n");
    const std::string out1 = d.Write("out1.txt", "earlier part\r\n");
    auto req = Request(GetParam(), {d.Write("first.txt", Numbered(10)), d.Write("second.txt", Numbered(10))}, out);
    req.exclusionPath = d.Write("ex.txt", "zz\r\n");
    req.keyword = "zz";
    req.splitSize = 3;
    core::seams::Get().readFault = &FailSecondSourcePartway;

    const tidy::RunResult r = tidy::Run(req);

    EXPECT_EQ(r.status, RunStatus::ReadFailed) << StatusName(r.status);
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->path, d / "second.txt");
    EXPECT_EQ(r.failure->reason, "Input/output error");
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_EQ(ReadFile(out), "earlier output\r\n");
    EXPECT_EQ(ReadFile(out1), "earlier part\r\n");
    EXPECT_FALSE(Exists(d / "out2.txt"));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryTreatment, ReadFailure, ::testing::ValuesIn(AllTreatments()),
                         [](const ::testing::TestParamInfo<Treatment>& p) { return std::string(tidy::TreatmentName(p.param)); });

}  // namespace
