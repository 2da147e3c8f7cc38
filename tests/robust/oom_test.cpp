// Memory running out in the middle of a run, in quillon-cli with its
// address space capped.
#include <gtest/gtest.h>

#include "RobustTestUtil.h"

using namespace robust;

namespace {

// Memory running out during a run. quillon-cli ended through
// std::terminate (no message, exit 134) and left the output's temporary
// file behind; and a source that could not be held in memory was skipped
// like an unreadable one, so a sort whose output was that source replaced
// it with an empty file and reported success. Now the run stops, nothing
// is written, and the command says why. The process may have 20 MB here.
struct OutOfMemoryCase {
    const char* name;
    const char* treatment;
    // Bytes of the one source, which is also the output. Made when the case
    // runs: every test process registers every case, and copying tens of
    // megabytes there cost each of this binary's tests a second.
    std::string (*source)();
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

TEST_P(OutOfMemory, CliSaysSoAndChangesNoFile) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
    const OutOfMemoryCase& c = GetParam();
    TempDir d;
    const std::string a = d.Write("a.txt", c.source());
    const Snapshot before = Snap(d.Path());
    const CliRun r = CliProcess({c.treatment, "-o", a, a}, rlim_t{20} << 20);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "quillon-cli: error: out of memory; no file was changed\n");
    EXPECT_EQ(Changed(before, Snap(d.Path())), std::vector<std::string>{});
}

std::string Repeat(const std::string& s, std::size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
}

// A line of 24 MB needs a read buffer of 32 MB; 2,000,000 lines need
// 32 MB of line records.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfMemory,
    ::testing::Values(
        OutOfMemoryCase{"MergeOfALongLine", "merge", [] { return "a@x\r\n" + std::string(std::size_t{24} << 20, 'x'); }},
        OutOfMemoryCase{"SortOfManyLines", "sort", [] { return Repeat("a\r\n", 2000000); }}),
    [](const ::testing::TestParamInfo<OutOfMemoryCase>& param) { return std::string(param.param.name); });

}  // namespace
