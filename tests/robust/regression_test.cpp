// Faults found by fuzzing and by the robustness tests, each kept with the
// case that showed it.
#include <sys/resource.h>

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "RobustTestUtil.h"
#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/FileWriter.h"

using namespace robust;

namespace {

// 8,000 files: at 256 KiB each, twice the cap; each finished file holds
// a descriptor until the commit, and 8,000 fit under common hard limits.
constexpr std::size_t kFiles = 8000;

[[noreturn]] void SplitWithinOneGiB(const tidy::RunRequest& req) {
    const rlimit cap{rlim_t{1} << 30, rlim_t{1} << 30};
    if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
    try {
        const tidy::RunResult r = tidy::Run(req);
        std::_Exit(r.status == tidy::RunStatus::Done && r.filesWritten == kFiles ? 0 : 1);
    } catch (const std::bad_alloc&) {
        std::_Exit(2);
    }
}

// A split keeps every finished file until the last one is written. Each
// kept its write buffer of 256 KiB, so 20,000 files of one line asked for
// 5 GB. Run in a child process whose address space is capped at 1 GiB.
TEST(SplitIntoManyFiles, HoldsNoBufferPerFinishedFile) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
    // As the programs do at their start.
    RaiseDescriptorLimit();
    if (FreeDescriptors() < kFiles + kDescriptorReserve)
        GTEST_SKIP() << kFiles << " files need as many descriptors; the hard limit of open files is lower";
    TempDir d;
    const std::string a = d.Write("a.txt", Numbered(kFiles));
    auto req = testsupport::Request(tidy::Treatment::Split, {a}, d / "out.txt");
    req.splitSize = 1;
    EXPECT_EXIT(SplitWithinOneGiB(req), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(d / ("out" + std::to_string(kFiles) + ".txt")), Numbered(1, "\r\n", kFiles - 1));
}

}  // namespace
