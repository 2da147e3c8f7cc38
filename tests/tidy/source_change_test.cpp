// Sources whose text is not what their size says: one that another
// process shortens during the run ends it with a clear error and nothing
// written; one whose text ends at a NUL byte is read up to it and named.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "TidyTestUtil.h"

extern char** environ;

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

// Shortens a file from another process, as another program would.
void TruncateFromAnotherProcess(const std::string& path, const char* size) {
    std::string p = path;
    char* argv[] = {const_cast<char*>("truncate"), const_cast<char*>("-s"), const_cast<char*>(size), p.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "truncate", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class ShrinkingSource : public ::testing::TestWithParam<Treatment> {};

TEST_P(ShrinkingSource, EndsTheRunWithAClearErrorAndWritesNothing) {
    TempDir d;
    // Larger than one read step, so the file is cut while it is read.
    const std::string source = d.Write("big.txt", Numbered(1200000));
    const std::string out = d.Write("out.txt", "before\r\n");
    auto req = Request(GetParam(), {source}, out);
    req.exclusionPath = d.Write("ex.txt", "zz\r\n");
    req.keyword = "zz";
    req.splitSize = 500000;
    bool cut = false;
    req.pump = [&](tidy::Phase, std::uint64_t, std::uint64_t) {
        if (!cut) TruncateFromAnotherProcess(source, "1000");
        cut = true;
        return true;
    };
    const tidy::RunResult r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::ReadFailed) << StatusName(r.status);
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->path, source);
    EXPECT_EQ(r.failure->reason, "changed while it was being read");
    EXPECT_EQ(ReadFile(out), "before\r\n");
    EXPECT_FALSE(Exists(d / "out1.txt"));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryTreatment, ShrinkingSource, ::testing::ValuesIn(AllTreatments()),
                         [](const ::testing::TestParamInfo<Treatment>& p) { return std::string(tidy::TreatmentName(p.param)); });

TEST(NulInSource, TheTextEndsThereAndTheRunNamesTheSource) {
    TempDir d;
    const std::string text("b@x.com\r\na@x.com\0junk\r\nlost@x.com\r\n", 35);
    const std::string a = d.Write("a.txt", text);
    const std::string c = d.Write("c.txt", "c@x.com\r\n");
    for (Treatment t : {Treatment::Merge, Treatment::Sort}) {
        const tidy::RunResult r = tidy::Run(Request(t, {a, c}, d / "out.txt"));
        ASSERT_EQ(r.status, RunStatus::Done);
        EXPECT_EQ(ReadFile(d / "out.txt"), t == Treatment::Merge ? "b@x.com\r\na@x.com\r\nc@x.com\r\n"
                                                                 : "a@x.com\r\nb@x.com\r\nc@x.com\r\n");
        ASSERT_EQ(r.nulSources.size(), 1u);
        EXPECT_EQ(r.nulSources[0].path, a);
        EXPECT_EQ(r.nulSources[0].offset, 16u);
        EXPECT_EQ(r.nulSources[0].ignored, 18u);
    }
}

}  // namespace
