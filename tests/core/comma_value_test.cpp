// The comma form of a list, written and read, and name=value access.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ListLines.h"
#include "quillon/core/StringList.h"

using namespace std::string_literals;
using V = std::vector<std::string>;

namespace {

// The lines go in and the text must match byte for byte, so a different but equally readable
// quoting fails.
struct CommaWritten {
    V lines;
    std::string text;
};
class CommaTextTest : public ::testing::TestWithParam<CommaWritten> {};

TEST_P(CommaTextTest, QuotesOnlyItemsThatNeedIt) { EXPECT_EQ(ListOf(GetParam().lines).CommaText(), GetParam().text); }

// One empty line is written as a pair of quotes, because the empty text already stands for a list
// with no lines. With two or more lines the commas show the empty ones, so "a" and "" give a, with
// nothing after the comma. Inner quotes are doubled: a line of two quotes becomes four, plus the
// enclosing pair, six in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommaTextTest,
    ::testing::Values(CommaWritten{{}, ""}, CommaWritten{{""}, "\"\""}, CommaWritten{{"a", "b c"}, "a,\"b c\""},
                      CommaWritten{{"x\"y"}, "\"x\"\"y\""}, CommaWritten{{"a", ""}, "a,"},
                      CommaWritten{{"", "a"}, ",a"}, CommaWritten{{"", ""}, ","},
                      CommaWritten{{"a,b"}, "\"a,b\""}, CommaWritten{{"tab\there"}, "\"tab\there\""},
                      CommaWritten{{"\x01"}, "\"\x01\""}, CommaWritten{{"c:\\x.txt", "d"}, "c:\\x.txt,d"},
                      // A NUL byte is not among the bytes that need quotes; GBK text never does.
                      CommaWritten{{"a\0b"s}, "a\0b"s}, CommaWritten{{"\xC4\xE3\xBA\xC3"}, "\xC4\xE3\xBA\xC3"},
                      CommaWritten{{"\"\""}, "\"\"\"\"\"\""}));

// Kept apart from CommaWritten because reading accepts forms that writing does not produce, such
// as blanks as separators or a missing closing quote.
struct CommaRead {
    std::string text;
    V lines;
};
class SetCommaTextTest : public ::testing::TestWithParam<CommaRead> {};

TEST_P(SetCommaTextTest, SplitsAtCommasAndBlanksOutsideQuotes) {
    // The old line must be gone in every case, also where the text yields no items.
    TStringList list = ListOf({"old"});
    list.SetCommaText(GetParam().text);
    EXPECT_EQ(Lines(list), GetParam().lines);
}

// A closing quote ends its item, so "a"b reads as a and b, while an unclosed quote runs to the end
// of the text. A comma at the very end adds an empty item, but a comma followed by a blank does
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetCommaTextTest,
    ::testing::Values(CommaRead{"a b,c", {"a", "b", "c"}}, CommaRead{"\"a b\" , c", {"a b", "c"}},
                      CommaRead{"a,,b", {"a", "", "b"}}, CommaRead{"a,", {"a", ""}}, CommaRead{",", {"", ""}},
                      CommaRead{"", {}}, CommaRead{" \t\r\n ", {}}, CommaRead{"\"\"", {""}},
                      CommaRead{"\"ab", {"ab"}}, CommaRead{"\"a\"b", {"a", "b"}},
                      CommaRead{"\"x\"\"y\"", {"x\"y"}}, CommaRead{"\"a,b\",c", {"a,b", "c"}},
                      CommaRead{"  a  ,  b  ", {"a", "b"}}, CommaRead{"a, ", {"a"}},
                      CommaRead{",a", {"", "a"}}, CommaRead{"\"\"\"\"\"\"", {"\"\""}},
                      CommaRead{"\"open \"\" quote", {"open \" quote"}}, CommaRead{"a\0b,c"s, {"a\0b"s, "c"}}));

TEST(CommaText, ReadingTheWrittenFormGivesTheSameLines) {
    // The fixed seed repeats the same lists on each run, so a failure can be reproduced.
    std::mt19937 rng(3);
    const std::string alphabet = "a \",\t\xB0\x5C\r";
    for (int round = 0; round < 500; ++round) {
        // Zero to four lines of zero to four bytes, small enough that empty lists and single empty
        // lines come up often.
        V lines(rng() % 5);
        for (auto& l : lines) {
            l.resize(rng() % 5);
            for (char& c : l) c = alphabet[rng() % alphabet.size()];
        }
        TStringList back;
        back.SetCommaText(ListOf(lines).CommaText());
        ASSERT_EQ(Lines(back), lines) << ListOf(lines).CommaText();
    }
}

TEST(CommaText, ReadIntoASortedListPlacesTheItems) {
    TStringList list;
    list.SetSorted(true);
    list.SetCommaText("c,A,b,a");
    // Four items leave three lines: a compares equal to A, which was placed first and keeps its
    // spelling.
    EXPECT_EQ(Lines(list), (V{"A", "b", "c"}));
    // The text may be the list's own bytes.
    TStringList self;
    self.Add("x,\"y z\"");
    // The argument comes from the line being replaced, so its bytes must stay readable until the
    // items are taken.
    self.SetCommaText(self.Get(0));
    EXPECT_EQ(Lines(self), (V{"x", "y z"}));
}

TEST(Value, FirstLineWhoseNameComparesEqual) {
    // Count=5 stands before count=7 and wins, and a=1=2 is split at its first equals sign.
    const TStringList list = ListOf({"x=1", "Count=5", "count=7", "a=1=2", "x", "count =9", "=empty", "b="});
    EXPECT_EQ(list.Value("count"), "5");
    EXPECT_EQ(list.Value("COUNT"), "5");
    EXPECT_EQ(list.Value("a"), "1=2");
    EXPECT_EQ(list.Value("x"), "1");
    EXPECT_EQ(list.Value("count "), "9");  // no blanks are trimmed
    EXPECT_EQ(list.Value(""), "empty");
    EXPECT_EQ(list.Value("b"), "");
    // A missing name and an empty value both read as "", so the result cannot tell them apart.
    EXPECT_EQ(list.Value("missing"), "");
    EXPECT_EQ(ListOf({"x"}).Value("x"), "");  // a line without "=" never qualifies
    EXPECT_EQ(ListOf({"count =5"}).Value("count"), "");
    EXPECT_EQ(ListOf({"COUNT=5"}).Value("count"), "5");
}

TEST(Value, LookupIsLinearAlsoInSortedMode) {
    TStringList list = ListOf({"b=2", "a=1", "ab=3"});
    list.SetSorted(true);
    EXPECT_EQ(list.Value("ab"), "3");
    EXPECT_EQ(list.Value("b"), "2");
}

TEST(SetValue, ReplacesAppendsOrDeletes) {
    TStringList list = ListOf({"a=1"});
    list.SetValue("k", "v");
    EXPECT_EQ(Lines(list), (V{"a=1", "k=v"}));
    // With a line after k=v, the next check shows that replacing keeps the position instead of
    // moving the line to the end.
    list.Add("z=0");
    list.SetValue("K", "w");  // the name as spelled in this call
    EXPECT_EQ(Lines(list), (V{"a=1", "K=w", "z=0"}));
    // An empty value deletes the line, so SetValue cannot store a name with nothing after the
    // equals sign.
    list.SetValue("k", "");
    EXPECT_EQ(Lines(list), (V{"a=1", "z=0"}));
    list.SetValue("missing", "");  // nothing to delete
    EXPECT_EQ(Lines(list), (V{"a=1", "z=0"}));
    list.SetValue("a", "x=y");
    EXPECT_EQ(list.Value("a"), "x=y");
}

TEST(SetValue, KeepsTheTagOfTheReplacedLine) {
    TStringList list;
    list.AddWithTag("soutaddr=old", 12);
    // The name matches despite its case; the text is rewritten while tag 12 stays.
    list.SetValue("SOUTADDR", "new");
    EXPECT_EQ(list.Get(0), "SOUTADDR=new");
    EXPECT_EQ(list.Tag(0), 12);
}

}  // namespace
