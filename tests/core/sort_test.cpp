// The multi-level key sort against a plain comparison sort, on many random
// lists built to hit its tie handling: equal lines, case variants, prefixes
// of each other, long shared prefixes and NUL bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ListLines.h"
#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/StringList.h"

using namespace std::string_literals;

namespace {

using Entry = std::pair<std::string, std::int32_t>;

std::string_view AfterAt(std::string_view line) {
    const std::size_t at = line.find('@');
    return at == std::string_view::npos ? line : line.substr(at + 1);
}
std::string_view LastThree(std::string_view line) { return line.substr(line.size() < 3 ? 0 : line.size() - 3); }

std::vector<std::string> RandomLines(std::mt19937& rng, std::size_t n) {
    static const std::string prefixes[] = {
        "", "a", "A", "ab", "user.name.", "USER.NAME.", "a-very-long-shared-prefix-that-spans-blocks@",
        "A-VERY-LONG-SHARED-PREFIX-THAT-SPANS-BLOCKS@", "x@qq.com", "\xB0\xA1", "\0\0"s};
    // Letters at both ends of A..Z and a..z and the bytes just outside them.
    const std::string alphabet = "aAbBzZ@[`{.\0 \xFF"s;
    std::vector<std::string> lines;
    lines.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!lines.empty() && rng() % 5 == 0) {  // an earlier line, maybe in another case
            std::string s = lines[rng() % lines.size()];
            if (rng() % 2) std::transform(s.begin(), s.end(), s.begin(), [](char c) {
                    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
                });
            lines.push_back(s);
            continue;
        }
        std::string s = prefixes[rng() % std::size(prefixes)];
        const std::size_t tail = rng() % 7;
        for (std::size_t k = 0; k < tail; ++k) s += alphabet[rng() % alphabet.size()];
        lines.push_back(s);
    }
    return lines;
}

// Sorts with TStringList (by `key`, or whole lines when null) and with
// std::sort: position by position the keys must compare equal, and the
// list must still hold every line with its own tag.
void CrossCheck(const std::vector<std::string>& lines, TStringList::KeyFn key) {
    TStringList list;
    std::vector<Entry> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        list.AddWithTag(lines[i], static_cast<std::int32_t>(i));
        expected.emplace_back(lines[i], static_cast<std::int32_t>(i));
    }
    const TStringList::KeyFn k = key ? key : +[](std::string_view s) { return s; };
    std::sort(expected.begin(), expected.end(),
              [&](const Entry& a, const Entry& b) { return cmp::CompareText(k(a.first), k(b.first)) < 0; });
    if (key)
        list.SortByKey(key);
    else
        list.Sort();
    ASSERT_EQ(list.Count(), expected.size());
    std::vector<Entry> got;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(cmp::CompareText(k(list[i]), k(expected[i].first)), 0)
            << "at " << i << " of " << expected.size() << ": '" << list[i] << "' where '" << expected[i].first << "'";
        got.emplace_back(list[i], list.Record(i).tag);
        ASSERT_EQ(lines[static_cast<std::size_t>(got.back().second)], got.back().first) << "tag left its line at " << i;
    }
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(got, expected);
}

class SortCrossCheck : public ::testing::TestWithParam<TStringList::KeyFn> {};

TEST_P(SortCrossCheck, ManySmallLists) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; ++round) CrossCheck(RandomLines(rng, rng() % 300), GetParam());
}

// Sizes around the points where fewer key bytes fit beside the index.
TEST_P(SortCrossCheck, ListsAcrossIndexWidths) {
    std::mt19937 rng(99);
    for (std::size_t n : {2u, 17u, 129u, 257u, 4097u, 65537u}) CrossCheck(RandomLines(rng, n), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Keys, SortCrossCheck, ::testing::Values(nullptr, &AfterAt, &LastThree));

// Sorting with equal keys ordered by tag, each line tagged with its place,
// is a stable sort: line for line what std::stable_sort gives.
void StableCrossCheck(const std::vector<std::string>& lines, TStringList::KeyFn key) {
    TStringList list;
    for (std::size_t i = 0; i < lines.size(); ++i) list.AddWithTag(lines[i], static_cast<std::int32_t>(i));
    std::vector<std::size_t> expected(lines.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
        return cmp::CompareText(key(lines[a]), key(lines[b])) < 0;
    });
    list.SortRange(0, list.Count(), key, nullptr, TEqualOrder::ByTag);
    ASSERT_EQ(list.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(static_cast<std::size_t>(list.Record(i).tag), expected[i]) << "at " << i << ": '" << list[i] << "'";
}

class StableSort : public ::testing::TestWithParam<TStringList::KeyFn> {};

TEST_P(StableSort, EqualKeysKeepTheOrderOfTheirTags) {
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) StableCrossCheck(RandomLines(rng, rng() % 300), GetParam());
    for (std::size_t n : {4097u, 65537u}) StableCrossCheck(RandomLines(rng, n), GetParam());
}

// Thousands of lines that differ only in case, among a few others: the
// long runs of equal lines, both those that end together and those told
// apart only by comparing, come out in input order.
TEST_P(StableSort, LongRunsOfEqualLines) {
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i) {
        lines.push_back(i % 3 ? "Same@Example.com" : "same@example.COM");
        if (i % 7 == 0) lines.push_back(i % 2 ? "" : "a-much-longer-line@example.com");
        if (i % 11 == 0) lines.push_back("other" + std::to_string(i % 4) + "@example.com");
    }
    StableCrossCheck(lines, GetParam());
}

// Tags that repeat leave equal lines in some order among themselves, and
// the list is sorted all the same.
TEST_P(StableSort, RepeatedTagsStillSort) {
    std::mt19937 rng(3);
    const std::vector<std::string> lines = RandomLines(rng, 5000);
    TStringList list;
    for (std::size_t i = 0; i < lines.size(); ++i) list.AddWithTag(lines[i], static_cast<std::int32_t>(i % 3) - 1);
    list.SortRange(0, list.Count(), GetParam(), nullptr, TEqualOrder::ByTag);
    ASSERT_EQ(list.Count(), lines.size());
    for (std::size_t i = 1; i < list.Count(); ++i) {
        const int c = cmp::CompareText(GetParam()(list[i - 1]), GetParam()(list[i]));
        ASSERT_LE(c, 0) << i;
        if (c == 0) {
            ASSERT_LE(static_cast<std::uint32_t>(list.Record(i - 1).tag), static_cast<std::uint32_t>(list.Record(i).tag)) << i;
        }
    }
}

// Distribute moves every line into the range of its piece, keeping every
// line with its tag; empty pieces and lines already in place included.
TEST(ListDistribute, EveryLineLandsInItsPiece) {
    std::mt19937 rng(21);
    for (const std::size_t pieces : {1u, 2u, 5u, 16u}) {
        TStringList list;
        std::vector<std::uint8_t> pieceOf;
        std::vector<std::size_t> counts(pieces, 0);
        for (int i = 0; i < 3000; ++i) {
            // Piece 1 stays empty when there are more than two.
            std::uint8_t p = static_cast<std::uint8_t>(rng() % pieces);
            if (pieces > 2 && p == 1) p = 0;
            list.AddWithTag("line" + std::to_string(i), i);
            pieceOf.push_back(p);
            ++counts[p];
        }
        const std::vector<std::uint8_t> original = pieceOf;
        std::vector<std::size_t> ends(pieces);
        std::size_t sum = 0;
        for (std::size_t p = 0; p < pieces; ++p) ends[p] = sum += counts[p];
        list.Distribute(pieceOf, ends);
        std::vector<bool> seen(list.Count(), false);
        for (std::size_t p = 0, i = 0; p < pieces; ++p)
            for (; i < ends[p]; ++i) {
                const auto tag = static_cast<std::size_t>(list.Record(i).tag);
                ASSERT_EQ(list[i], "line" + std::to_string(tag));
                ASSERT_EQ(original[tag], p) << "line " << tag << " at " << i;
                ASSERT_EQ(pieceOf[i], p);
                ASSERT_FALSE(seen[tag]);
                seen[tag] = true;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, StableSort,
                         ::testing::Values(&TStringList::WholeLine, &AfterAt, &LastThree));

TEST(ListSort, KeysThatEndInsideATieStillOrderByLength) {
    // 'a' and 'a' NUL agree on their first bytes read as zero-padded; they
    // differ only by length, and 'a' comes first.
    std::vector<std::string> lines{"a\0"s, "a", "a\0\0\0\0\0\0\0x"s};
    for (int i = 0; i < 20; ++i) lines.push_back(std::string(1, static_cast<char>('k' + i % 10)) + "filler");
    CrossCheck(lines, nullptr);
}

TEST(ListSort, LinesThatArePrefixesPaddedWithNulBytes) {
    // Many lines that agree on every byte but differ in how many NUL bytes
    // they end with: the shorter always comes first.
    std::mt19937 rng(5);
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        std::string s = "mail" + std::string(rng() % 12, '\0');
        if (rng() % 4 == 0) s += "x";
        lines.push_back(s);
    }
    CrossCheck(lines, nullptr);
    CrossCheck(lines, &LastThree);
}

TEST(ListSort, ManyEqualLinesAndAnAlreadySortedList) {
    std::vector<std::string> same(3000, "Same@Example.com");
    for (std::size_t i = 0; i < same.size(); i += 3) same[i] = "same@example.COM";
    CrossCheck(same, nullptr);
    std::vector<std::string> ascending;
    for (int i = 0; i < 3000; ++i) ascending.push_back("line" + std::to_string(100000 + i));
    CrossCheck(ascending, nullptr);
    std::reverse(ascending.begin(), ascending.end());
    CrossCheck(ascending, nullptr);
}

TEST(ListSort, DoesNothingInSortedModeOrWithFewerThanTwoLines) {
    TStringList one = ListOf({"z"});
    one.Sort();
    EXPECT_EQ(Lines(one), (std::vector<std::string>{"z"}));
    TStringList sorted = ListOf({"b@1", "a@2"});
    sorted.SetSorted(true);
    sorted.SortByKey(&AfterAt);  // would put "b@1" first
    EXPECT_EQ(Lines(sorted), (std::vector<std::string>{"a@2", "b@1"}));
}

}  // namespace

namespace {

// A long sort and the duplicate rebuild stop when asked to, and sort as
// usual when the flag stays down.
TEST(SortAbort, LongOperationsStopWhenTheFlagIsSet) {
    TStringList list;
    std::string text;
    for (std::uint64_t i = 0; i < 300000; ++i) text += std::to_string((i * 7919) % 300000) + "\n";
    list.SetText(text);
    std::atomic<bool> abort{true};
    EXPECT_THROW(list.Sort(&abort), EAbort);
    EXPECT_THROW(list.RemoveAdjacentDuplicates(&abort), EAbort);
    std::vector<std::uint8_t> pieceOf(list.Count());
    for (std::size_t i = 0; i < pieceOf.size(); ++i) pieceOf[i] = static_cast<std::uint8_t>(list[i].back() % 2);
    const auto odd = static_cast<std::size_t>(std::count(pieceOf.begin(), pieceOf.end(), 1));
    EXPECT_THROW(list.Distribute(pieceOf, {list.Count() - odd, list.Count()}, &abort), EAbort);
    EXPECT_EQ(list.Count(), 300000u);
    abort = false;
    list.Sort(&abort);
    for (std::size_t i = 1; i < list.Count(); ++i) ASSERT_LE(cmp::CompareText(list[i - 1], list[i]), 0);
}

}  // namespace

namespace {

// The count of lines in place, as the key function sees it while the sort
// runs: each value once, in the order seen.
std::atomic<std::uint64_t>* gPlaced = nullptr;
std::vector<std::uint64_t> gSeen;

std::string_view WatchingKey(std::string_view line) {
    const std::uint64_t now = gPlaced->load();
    if (gSeen.empty() || gSeen.back() != now) gSeen.push_back(now);
    return line;
}

struct PlacedCase {
    const char* name;
    TEqualOrder equal;
    std::size_t ranges;  // sorted one after the other, sharing the count
};

void PrintTo(const PlacedCase& c, std::ostream* os) { *os << c.name; }

class SortPlaced : public ::testing::TestWithParam<PlacedCase> {};

// A long sort tells how many lines reached their place while it goes on
// (a progress bar moves), never counts one back, and counts each line
// once: equal lines, lines that end together and short ranges included.
TEST_P(SortPlaced, GrowsWhileSortingAndEndsAtEveryLine) {
    std::mt19937 rng(5);
    TStringList list;
    std::int32_t tag = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string line = "user" + std::to_string(rng() % 200000) + "@domain" + std::to_string(rng() % 50) + ".com";
        if (i % 9 == 0) line = "same@example.com";
        if (i % 13 == 0) line = "a-very-long-shared-prefix-of-many-bytes@example.com";
        list.AddWithTag(line, tag++);
    }
    std::atomic<std::uint64_t> placed{0};
    gPlaced = &placed;
    gSeen.clear();
    const std::size_t n = list.Count(), step = n / GetParam().ranges;
    for (std::size_t first = 0; first < n; first += step)
        list.SortRange(first, std::min(n, first + step), &WatchingKey, nullptr, GetParam().equal, nullptr, &placed);
    gPlaced = nullptr;
    EXPECT_EQ(placed.load(), n);
    EXPECT_TRUE(std::is_sorted(gSeen.begin(), gSeen.end()));
    const auto between = std::count_if(gSeen.begin(), gSeen.end(), [n](std::uint64_t v) { return v > 0 && v < n; });
    EXPECT_GE(between, 3) << "the count moved " << between << " times during the sort";
    for (std::size_t first = 0; first < n; first += step)
        for (std::size_t i = first + 1; i < std::min(n, first + step); ++i)
            ASSERT_LE(cmp::CompareText(list[i - 1], list[i]), 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Sorts, SortPlaced,
                         ::testing::Values(PlacedCase{"Any", TEqualOrder::Any, 1},
                                           PlacedCase{"ByTag", TEqualOrder::ByTag, 1},
                                           PlacedCase{"TwoRangesByTag", TEqualOrder::ByTag, 2}),
                         [](const ::testing::TestParamInfo<PlacedCase>& p) { return std::string(p.param.name); });

}  // namespace
