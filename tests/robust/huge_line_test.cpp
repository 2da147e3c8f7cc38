// A line of 100 MB between two addresses: the streaming treatments read it
// through a growing buffer, the holding ones through the mapped file, the
// exclusion holds it in its table. Each writes it back whole.
#include <gtest/gtest.h>

#include "RobustTestUtil.h"

using namespace robust;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

TEST(HugeLine, EveryKindOfTreatmentWritesItWhole) {
    TempDir d;
    const std::string huge(std::size_t{100} << 20, 'x');
    const std::string source = d.Write("a.txt", "b@y.com\r\n" + huge + "\nA@x.com");
    struct Case {
        Treatment treatment;
        std::string exclusion, keyword;
        std::string expected;
    };
    const Case cases[] = {
        {Treatment::Merge, "", "", "b@y.com\r\n" + huge + "\r\nA@x.com\r\n"},
        {Treatment::Dedupe, "", "", "A@x.com\r\nb@y.com\r\n" + huge + "\r\n"},
        {Treatment::Delete, "", "@Y", huge + "\r\nA@x.com\r\n"},
        // The exclusion file is the source itself: nothing stays.
        {Treatment::Exclude, source, "", ""},
        {Treatment::Split, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Named(c.treatment));
        auto req = testsupport::Request(c.treatment, {source}, d / "out.txt");
        req.exclusionPath = c.exclusion;
        req.keyword = c.keyword;
        req.splitSize = 1;
        const tidy::RunResult r = tidy::Run(req);
        ASSERT_EQ(r.status, RunStatus::Done) << testsupport::StatusName(r.status);
        EXPECT_EQ(r.linesRead, 3u);
        if (c.treatment == Treatment::Split) {
            EXPECT_EQ(ReadFile(d / "out2.txt"), huge + "\r\n");
            EXPECT_EQ(ReadFile(d / "out3.txt"), "A@x.com\r\n");
        } else {
            // Compared without a failure message of 100 MB.
            EXPECT_TRUE(ReadFile(req.output) == c.expected);
        }
    }
    EXPECT_TRUE(testsupport::TempLeftovers(d).empty());
}

}  // namespace
