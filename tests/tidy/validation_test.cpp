// The checks before a run and the keyword's normal form.
#include <gtest/gtest.h>

#include "quillon/tidy/Tidy.h"
#include "quillon/tidy/TreatmentTable.h"

namespace {

using tidy::FieldProblem;
using Problems = std::vector<FieldProblem>;

// One row of the table below: the texts of the two fields and the problems they must give, where
// an empty list means that both fields are filled.
struct PathsCase {
    const char* source;
    const char* output;
    Problems expected;
};

class CheckPathsCases : public ::testing::TestWithParam<PathsCase> {};

// Vectors compare element by element, so order counts as well as content: with both fields blank,
// OutputBlank before SourceBlank would fail.
TEST_P(CheckPathsCases, FindsTheBlankFieldsSourceFirst) {
    EXPECT_EQ(tidy::CheckPaths(GetParam().source, GetParam().output), GetParam().expected);
}

// Spaces, tabs and empty lines alone count as blank.
INSTANTIATE_TEST_SUITE_P(Fields, CheckPathsCases,
                         ::testing::Values(PathsCase{"a.txt", "out.txt", {}},
                                           PathsCase{"\r\n  a.txt\r\n", " out.txt ", {}},
                                           PathsCase{"", "out.txt", {FieldProblem::SourceBlank}},
                                           PathsCase{"   \r\n\r\n \t", "out.txt", {FieldProblem::SourceBlank}},
                                           PathsCase{"a.txt", "", {FieldProblem::OutputBlank}},
                                           PathsCase{"a.txt", "  \t", {FieldProblem::OutputBlank}},
                                           PathsCase{" ", "", {FieldProblem::SourceBlank, FieldProblem::OutputBlank}}));

// A single field can have at most one problem, so the result is an optional instead of a list, and
// std::nullopt stands for a filled field.
TEST(CheckExclusion, BlankAndFilled) {
    EXPECT_EQ(tidy::CheckExclusion(""), FieldProblem::ExclusionBlank);
    EXPECT_EQ(tidy::CheckExclusion(" \t "), FieldProblem::ExclusionBlank);
    EXPECT_EQ(tidy::CheckExclusion("ex.txt"), std::nullopt);
}

// Walks the table itself, so a row added there is checked without a change here.
TEST(TreatmentNames, EveryTreatmentParsesBackFromItsName) {
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        const tidy::Treatment t = row.treatment;
        EXPECT_EQ(tidy::ParseTreatment(tidy::TreatmentName(t)), t);
        EXPECT_EQ(tidy::TreatmentName(t), row.name);
        // Compares addresses, not contents: Info must return the table's own row. If two rows
        // shared a treatment, Info(t) could match only one of them and the other would fail here.
        EXPECT_EQ(&tidy::Info(t), &row) << row.name;  // one row a treatment
    }
    EXPECT_EQ(tidy::ParseTreatment("Sort"), std::nullopt);  // names are lower case
    EXPECT_EQ(tidy::ParseTreatment(""), std::nullopt);
}

TEST(NormaliseKeyword, TrimmedAndAsciiUpperCased) {
    EXPECT_EQ(tidy::NormaliseKeyword("  qq.Com \t"), "QQ.COM");
    EXPECT_EQ(tidy::NormaliseKeyword("a b,c"), "A B,C");  // one keyword, not split
    // A keyword of blanks alone is trimmed to an empty string, with no error reported.
    EXPECT_EQ(tidy::NormaliseKeyword("   "), "");
    // Only a..z change: other bytes (here UTF-8 "é") stay as they are.
    EXPECT_EQ(tidy::NormaliseKeyword("\xC3\xA9x"), "\xC3\xA9X");
}

}  // namespace
