// Faults found by fuzzing and by the robustness tests, each kept with the
// case that showed it.
#include <sys/resource.h>

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "RobustTestUtil.h"

using namespace robust;

namespace {

[[noreturn]] void SplitWithinOneGiB(const tidy::RunRequest& req) {
    const rlimit cap{rlim_t{1} << 30, rlim_t{1} << 30};
    if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
    try {
        const tidy::RunResult r = tidy::Run(req);
        std::_Exit(r.status == tidy::RunStatus::Done && r.filesWritten == 20000 ? 0 : 1);
    } catch (const std::bad_alloc&) {
        std::_Exit(2);
    }
}

// A split keeps every finished file until the last one is written. Each
// kept its write buffer of 256 KiB, so 20,000 files of one line asked for
// 5 GB. Run in a child process whose address space is capped at 1 GiB.
TEST(SplitIntoManyFiles, HoldsNoBufferPerFinishedFile) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
    TempDir d;
    const std::string a = d.Write("a.txt", Numbered(20000));
    auto req = testsupport::Request(tidy::Treatment::Split, {a}, d / "out.txt");
    req.splitSize = 1;
    EXPECT_EXIT(SplitWithinOneGiB(req), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(d / "out20000.txt"), "a19999@d0.com\r\n");
}

}  // namespace
