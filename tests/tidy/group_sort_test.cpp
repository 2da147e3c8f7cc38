// Group by domain, sort and sort without duplicates.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"
#include "quillon/core/Compare.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/TextUtil.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

// Copies each line into its own string, so the result may outlive the text it was cut from.
// Callers rely on this when they pass a temporary, as in Lines(*ReadFile(out)).
std::vector<std::string> Lines(const std::string& crlfText) {
    std::vector<std::string> r;
    ForEachLine(crlfText, [&](std::string_view l) { r.emplace_back(l); });
    return r;
}

// Group's sort key as the tests see it: the text after the first at-sign, with ASCII letters
// upper-cased so that QQ.com and qq.com give the same key.
std::string Key(const std::string& line) { return UpperCaseAscii(TPubText::TextAfterView(line, "@")); }

// Runs one treatment and returns the lines it wrote. The target is out.txt in the test's folder
// each time, so a second call with the same folder writes over the first result; the returned
// lines are copies and stay valid.
std::vector<std::string> RunLines(Treatment t, const TempDir& d, const std::vector<std::string>& sources) {
    const auto out = d / "out.txt";
    const auto r = tidy::Run(Request(t, sources, out));
    EXPECT_EQ(r.status, RunStatus::Done);
    const auto text = ReadFile(out);
    EXPECT_TRUE(text.has_value());
    // Every line written ends with CR LF, and nothing else is there.
    std::string again;
    // The rebuilt text has CR LF after each line, so an output whose last line is left open cannot
    // equal it. An empty output rebuilds to empty text and passes.
    for (const auto& l : Lines(*text)) again += l + "\r\n";
    EXPECT_EQ(again, *text);
    return Lines(*text);
}

// ---- Group by domain ----

TEST(Group, DomainsInKeyOrderLinesUnchanged) {
    TempDir d;
    // Sorting whole lines would give x, y, z here; by domain the order is a.net, b.org, c.com, so
    // the expected local parts run y, z, x.
    const auto a = d.Write("a.txt", "z@b.org\r\ny@a.net\r\nx@c.com\r\n");
    EXPECT_EQ(RunLines(Treatment::Group, d, {a}), (std::vector<std::string>{"y@a.net", "z@b.org", "x@c.com"}));
}

TEST(Group, DomainsThatDifferInCaseStandTogetherEachAsRead) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@QQ.COM\r\nb@163.com\r\nc@qq.com\r\nd@Qq.Com\r\n");
    const auto out = RunLines(Treatment::Group, d, {a});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "b@163.com");
    // The three spellings of qq.com have equal keys, and this test leaves their order among
    // themselves open, so they are sorted by bytes before the comparison. GroupWays checks the
    // exact order.
    std::vector<std::string> group(out.begin() + 1, out.end());
    std::sort(group.begin(), group.end());
    EXPECT_EQ(group, (std::vector<std::string>{"a@QQ.COM", "c@qq.com", "d@Qq.Com"}));
}

TEST(Group, KeyEdgeCases) {
    TempDir d;
    // No at-sign: the whole line is its key. Two at-signs: the text after
    // the first. Blank lines and a final at-sign: empty keys, first. A
    // trailing space belongs to the key. A sub-domain is its own group.
    const auto a = d.Write("a.txt",
                           "nomail\r\n"
                           "u@mail.corp.com\r\n"
                           "v@corp.com \r\n"
                           "w@corp.com\r\n"
                           "\r\n"
                           "end@\r\n"
                           "two@x.com@y.com\r\n"
                           "m@nomail\r\n");
    const auto out = RunLines(Treatment::Group, d, {a});
    ASSERT_EQ(out.size(), 8u);
    // The blank line and "end@" both have the empty key, so either may come first.
    std::vector<std::string> first(out.begin(), out.begin() + 2);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"", "end@"}));
    // "corp.com" is the beginning of "corp.com " and so sorts before it: the trailing space makes
    // a second group straight after the first.
    EXPECT_EQ(out[2], "w@corp.com");
    EXPECT_EQ(out[3], "v@corp.com ");
    EXPECT_EQ(out[4], "u@mail.corp.com");
    // "nomail" is its own key and "m@nomail" has the same text after the at-sign, so the two lines
    // form one group in either order.
    std::vector<std::string> nomail(out.begin() + 5, out.begin() + 7);
    std::sort(nomail.begin(), nomail.end());
    EXPECT_EQ(nomail, (std::vector<std::string>{"m@nomail", "nomail"}));
    EXPECT_EQ(out[7], "two@x.com@y.com");
}

TEST(Group, LargeListIsAPermutationInKeyOrder) {
    TempDir d;
    // The seed is fixed, so every run builds the same list and a failure can be repeated.
    std::mt19937 rng(5);
    const char* domains[] = {"qq.com", "QQ.com", "163.com", "a.b.cn", "", "x_y.org", "Z.net", "z.net "};
    std::string text;
    std::vector<std::string> in;
    for (int i = 0; i < 9000; ++i) {
        std::string line = "u" + std::to_string(rng() % 3000);
        // About one line in ten gets no at-sign and is grouped by its whole text.
        if (rng() % 10) line += "@" + std::string(domains[rng() % 8]);
        in.push_back(line);
        text += line + (i % 3 ? "\r\n" : "\n");
    }
    const auto a = d.Write("a.txt", text);
    auto out = RunLines(Treatment::Group, d, {a});
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 1; i < out.size(); ++i) ASSERT_LE(cmp::CompareText(Key(out[i - 1]), Key(out[i])), 0) << i;
    // Keys in order do not prove that the right lines came out: one could have been written twice
    // in place of another. Sorting both lists by bytes and comparing them shows that each line is
    // there as often as it was read.
    std::sort(out.begin(), out.end());
    std::sort(in.begin(), in.end());
    EXPECT_EQ(out, in);
}

// Group places lines by a table of the list's domains and leaves a list
// with too many domains to the sort, also when the table fills up midway
// through either half of a long list. Every way must give what a stable
// sort by domain gives, byte for byte.
struct DomainMix {
    // Also becomes the last part of the test's name, where GoogleTest allows no spaces or
    // punctuation.
    const char* name;
    std::size_t lines;
    // Line indexes counted from 0, with manyTo itself outside the range; 0, 0 gives no such lines.
    std::size_t manyFrom, manyTo;  // lines with a domain of their own
};

// GoogleTest finds this by argument lookup and prints the name in its messages; without it, it
// would dump the struct's bytes.
void PrintTo(const DomainMix& mix, std::ostream* os) { *os << mix.name; }

class GroupWays : public ::testing::TestWithParam<DomainMix> {};

TEST_P(GroupWays, SameAsAStableSortByDomain) {
    const DomainMix mix = GetParam();
    std::mt19937 rng(17);
    // Case variants must share a group, while the trailing space in "gmail.com " counts. The long
    // names differ only in case or in their last letters, so comparing just their beginnings would
    // join .org and .net.
    const char* few[] = {"qq.com", "QQ.COM", "Qq.com", "163.com", "", "gmail.com ", "a-rather-long-domain-name.example.org",
                         "A-RATHER-LONG-DOMAIN-NAME.example.org", "a-rather-long-domain-name.example.net"};
    std::vector<std::string> in;
    std::string text;
    for (std::size_t i = 0; i < mix.lines; ++i) {
        std::string line = "u" + std::to_string(rng() % 100000);
        if (i >= mix.manyFrom && i < mix.manyTo)
            line += "@d" + std::to_string(i) + ".net";
        else if (rng() % 50 == 0)
            line += "-no-at-sign";
        else
            line += "@" + std::string(few[rng() % std::size(few)]);
        // The text must be extended before the line is moved into the list, since the move leaves
        // the string without a known value.
        text += line + "\r\n";
        in.push_back(std::move(line));
    }
    // Finds the key without the library's own helper, so the reference does not depend on it. The
    // views point into the strings being compared and must not outlive them.
    const auto domain = [](const std::string& l) {
        const std::size_t at = l.find('@');
        return at == std::string::npos ? std::string_view(l) : std::string_view(l).substr(at + 1);
    };
    // Stability fixes the order of lines with equal domains as the order read, so exactly one
    // output is right and it can be compared byte for byte.
    std::stable_sort(in.begin(), in.end(), [&](const std::string& a, const std::string& b) {
        return cmp::CompareText(domain(a), domain(b)) < 0;
    });
    std::string want;
    for (const auto& l : in) want += l + "\r\n";

    TempDir d;
    const auto out = d / "out.txt";
    const auto r = tidy::Run(Request(Treatment::Group, {d.Write("a.txt", text)}, out));
    ASSERT_EQ(r.status, RunStatus::Done);
    const auto got = ReadFile(out);
    ASSERT_TRUE(got.has_value());
    // Comparing the whole texts and reporting only a position keeps megabytes of lines out of the
    // failure message. The number counts the line ends before the first difference, so 0 means the
    // first line.
    if (*got != want) {
        const auto differs = std::mismatch(got->begin(), got->end(), want.begin(), want.end()).first;
        FAIL() << "outputs differ from line " << std::count(got->cbegin(), differs, '\n');
    }
}

// In a list of 150000 lines the first half ends at 75000. The range 50000 to 75000 therefore
// brings its many domains in the last third of that half, after many lines with few domains, and
// 120000 to 150000 does the same at the end of the second half.
INSTANTIATE_TEST_SUITE_P(
    Lists, GroupWays,
    ::testing::Values(DomainMix{"ShortFewDomains", 5000, 0, 0}, DomainMix{"ShortADomainALine", 10000, 0, 10000},
                      DomainMix{"LongFewDomains", 150000, 0, 0}, DomainMix{"LongADomainALine", 150000, 0, 150000},
                      DomainMix{"ManyDomainsLateInTheFirstHalf", 150000, 50000, 75000},
                      DomainMix{"ManyDomainsLateInTheSecondHalf", 150000, 120000, 150000}),
    [](const ::testing::TestParamInfo<DomainMix>& p) { return std::string(p.param.name); });

TEST(Group, RepeatedLinesRemainAndEmptyListGivesEmptyFile) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\nb@y.com\r\na@x.com\r\n");
    EXPECT_EQ(RunLines(Treatment::Group, d, {a}), (std::vector<std::string>{"a@x.com", "a@x.com", "b@y.com"}));
    const auto e = d.Write("e.txt", "");
    EXPECT_TRUE(RunLines(Treatment::Group, d, {e}).empty());
}

// ---- Sort ----

TEST(Sort, IgnoresLetterCase) {
    TempDir d;
    const auto a = d.Write("a.txt", "cherry\r\nBanana\r\napple\r\n");
    // By bytes "Banana" would come first, as capitals precede small letters.
    EXPECT_EQ(RunLines(Treatment::Sort, d, {a}), (std::vector<std::string>{"apple", "Banana", "cherry"}));
}

TEST(Sort, CaseVariantsNextToEachOtherWhiteSpaceVariantsDistinct) {
    TempDir d;
    const auto a = d.Write("a.txt", "b@x.com\r\nA@x.com\r\n a@x.com\r\na@x.com \r\na@X.COM\r\n");
    const auto out = RunLines(Treatment::Sort, d, {a});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], " a@x.com");
    std::vector<std::string> same(out.begin() + 1, out.begin() + 3);
    std::sort(same.begin(), same.end());
    EXPECT_EQ(same, (std::vector<std::string>{"A@x.com", "a@X.COM"}));
    EXPECT_EQ(out[3], "a@x.com ");
    EXPECT_EQ(out[4], "b@x.com");
}

TEST(Sort, EmptyLinesOnTopRepeatsKeptAcrossFiles) {
    TempDir d;
    const auto a = d.Write("a.txt", "b\r\n\r\nB\r\n");
    const auto b = d.Write("b.txt", "\r\nb\r\na\r\n");
    const auto out = RunLines(Treatment::Sort, d, {a, b});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "a");
    // Three lines remain, two "b" and one "B", equal to the sort and so accepted in any order.
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(out[i] == "b" || out[i] == "B");
}

TEST(Sort, CapitalsFirstInputIsReordered) {
    TempDir d;
    const auto a = d.Write("a.txt", "Apple\r\nZebra\r\nbanana\r\n");  // byte order
    EXPECT_EQ(RunLines(Treatment::Sort, d, {a}), (std::vector<std::string>{"Apple", "banana", "Zebra"}));
}

TEST(Sort, EmptyListGivesEmptyFile) {
    TempDir d;
    // The old content shows that an empty result still replaces the target instead of leaving it
    // alone.
    const auto out = d.Write("out.txt", "old\r\n");
    const auto r = tidy::Run(Request(Treatment::Sort, {d.Write("empty.txt", "")}, out));
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(out), "");
}

// ---- Sort without duplicates ----

TEST(Dedupe, CaseVariantsAreDuplicatesOneSurvives) {
    TempDir d;
    const auto a = d.Write("a.txt", "b@x.com\r\nB@X.com\r\na@x.com\r\n");
    const auto out = RunLines(Treatment::Dedupe, d, {a});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "a@x.com");
    EXPECT_TRUE(out[1] == "b@x.com" || out[1] == "B@X.com");
}

TEST(Dedupe, WhiteSpaceVariantsRemainEmptyLinesBecomeOneFirst) {
    TempDir d;
    const auto a = d.Write("a.txt", "\r\na\r\n\r\n a\r\na \r\n\r\n");
    // Six lines are read and four remain: the three empty ones become one, while " a", "a" and "a
    // " differ by their spaces.
    EXPECT_EQ(RunLines(Treatment::Dedupe, d, {a}), (std::vector<std::string>{"", " a", "a", "a "}));
}

TEST(Dedupe, RepeatedAcrossFilesWrittenOnce) {
    TempDir d;
    const auto a = d.Write("a.txt", "x@y.com\r\nc@d.com\r\n");
    const auto b = d.Write("b.txt", "X@Y.COM\nx@y.com\r");
    const auto out = d / "out.txt";
    const auto r = tidy::Run(Request(Treatment::Dedupe, {a, b}, out));
    const auto lines = Lines(*ReadFile(out));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "c@d.com");
    EXPECT_TRUE(cmp::SameText(lines[1], "x@y.com"));
    EXPECT_EQ(r.linesRead, 4u);
    EXPECT_EQ(r.linesWritten, 2u);
}

TEST(Dedupe, MatchesAReferenceOnALargeList) {
    TempDir d;
    std::mt19937 rng(11);
    std::string text;
    std::vector<std::string> in;
    // 20000 draws from 5000 names repeat each about four times, and about half the lines are
    // upper-cased, so most duplicates also differ in case.
    for (int i = 0; i < 20000; ++i) {
        std::string line = "u" + std::to_string(rng() % 5000) + "@x.com";
        if (rng() % 2) line = UpperCaseAscii(line);
        in.push_back(line);
        text += line + "\r\n";
    }
    const auto a = d.Write("a.txt", text);
    const auto out = RunLines(Treatment::Dedupe, d, {a});
    // Reference: one line per case-insensitive class, in ascending order.
    std::vector<std::string> ref;
    // std::unique drops only neighbours that are exactly equal, so case is folded first. The
    // output keeps a spelling from the input, which is why the lines are compared with SameText
    // below.
    for (auto l : in) ref.push_back(UpperCaseAscii(l));
    std::sort(ref.begin(), ref.end(), [](const std::string& x, const std::string& y) { return cmp::CompareText(x, y) < 0; });
    ref.erase(std::unique(ref.begin(), ref.end()), ref.end());
    ASSERT_EQ(out.size(), ref.size());
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(cmp::SameText(out[i], ref[i])) << i;
}

}  // namespace

namespace {

// From 100,000 lines on, the list is sorted in two parts at the same time;
// the result must be that of one sort of the whole list.
std::vector<std::string> BigList(unsigned seed, std::size_t n, bool samePrefix) {
    // Builds the same list for the same arguments. With samePrefix, every line that is not blanked
    // starts with "qq", so its first two bytes do not help to order it.
    std::mt19937 rng(seed);
    const char* domains[] = {"qq.com", "QQ.COM", "q.cn", "163.com", "", "Zz.org", "zz.org ", "a@b.c", "\xC3\xA9t\xC3\xA9.fr"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < n; ++i) {
        std::string local = samePrefix ? "qq" : "";
        const std::size_t len = rng() % 9;
        // Picks from 14 bytes, among them an at-sign, a space and a lone \xC3, which is not valid
        // UTF-8 by itself. Lines can thus hold several at-signs, and bytes outside ASCII must pass
        // through unchanged.
        for (std::size_t k = 0; k < len; ++k) local += "aAbBqQzZ09_@ \xC3"[rng() % 14];
        std::string line = rng() % 20 == 0 ? local : local + "@" + domains[rng() % 9];
        if (rng() % 50 == 0) line.clear();
        lines.push_back(line);
    }
    return lines;
}

// Takes both lists by value because it sorts them; the caller's lists keep their order. The final
// check compares with == so that a failure does not print the whole lists.
void ExpectPermutation(std::vector<std::string> out, std::vector<std::string> in) {
    ASSERT_EQ(out.size(), in.size());
    std::sort(out.begin(), out.end());
    std::sort(in.begin(), in.end());
    EXPECT_TRUE(out == in);
}

class TwoParts : public ::testing::TestWithParam<bool> {};

TEST_P(TwoParts, SortDedupeAndGroupAsOneList) {
    TempDir d;
    const auto in = BigList(7, 150000, GetParam());
    // The files hold 90000 and 60000 lines, each below 100,000, so only the list made from both is
    // long enough to be sorted in two parts.
    const auto a = d.Write("a.txt", Crlf(std::vector<std::string>(in.begin(), in.begin() + 90000)));
    const auto b = d.Write("b.txt", Crlf(std::vector<std::string>(in.begin() + 90000, in.end())));

    const auto sorted = RunLines(Treatment::Sort, d, {a, b});
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(cmp::CompareText(sorted[i - 1], sorted[i]), 0) << i;
    ExpectPermutation(sorted, in);

    const auto grouped = RunLines(Treatment::Group, d, {a, b});
    for (std::size_t i = 1; i < grouped.size(); ++i)
        ASSERT_LE(cmp::CompareText(TPubText::TextAfterView(grouped[i - 1], "@"), TPubText::TextAfterView(grouped[i], "@")), 0) << i;
    ExpectPermutation(grouped, in);

    const auto unique = RunLines(Treatment::Dedupe, d, {a, b});
    // Strictly rising, unlike the checks above: two neighbours that are equal but for case would
    // be a duplicate left in.
    for (std::size_t i = 1; i < unique.size(); ++i) ASSERT_LT(cmp::CompareText(unique[i - 1], unique[i]), 0) << i;
    std::vector<std::string> folded;
    for (const auto& l : in) folded.push_back(UpperCaseAscii(l));
    std::sort(folded.begin(), folded.end());
    folded.erase(std::unique(folded.begin(), folded.end()), folded.end());
    std::vector<std::string> got;
    // The output is folded but not passed through std::unique, so a duplicate that survived would
    // make it longer than the reference. Both lists are sorted by bytes, so this check does not
    // rest on CompareText.
    for (const auto& l : unique) got.push_back(UpperCaseAscii(l));
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(got == folded);
}

INSTANTIATE_TEST_SUITE_P(SpreadOrOnePrefix, TwoParts, ::testing::Values(false, true));

}  // namespace
