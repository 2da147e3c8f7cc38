// The line list: lines and tags, index errors, sorted mode with its
// duplicate policies and search, sorting, the whole text, copies and the
// bulk operations.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ListLines.h"
#include "SplitCases.h"
#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/StringList.h"

using namespace std::string_literals;
using V = std::vector<std::string>;

namespace {

// Each test drives a line list through its public calls, then compares the whole contents, with
// lines read by Lines and tags by Tags, so a lost, moved or mistagged entry shows up as well as
// the one under test. Refused calls go through ListError, which turns the exception into its
// message, and the list is then compared again to see what the refusal left behind. The policy for
// duplicates acts on lines added in sorted mode, while switching that mode on keeps equal lines
// already present. The search and the removal of duplicates are also run on random lists and held
// against a simpler way to the same result.
std::vector<std::int32_t> Tags(const TStringList& list) {
    std::vector<std::int32_t> r;
    for (std::size_t i = 0; i < list.Count(); ++i) r.push_back(list.Tag(static_cast<std::ptrdiff_t>(i)));
    return r;
}

// Runs `op` and returns the message of the EStringListError it raises.
template <class F>
std::string ListError(F&& op) {
    // Only EStringListError is caught here; an exception of another type leaves the helper and
    // fails the test by itself.
    try {
        op();
    } catch (const EStringListError& e) {
        return e.what();
    }
    // This text equals none of the expected messages, so a call that should have been refused but
    // went through fails the comparison.
    return "(no error)";
}

TEST(StringList, StartsEmptyUnsortedIgnoringDuplicates) {
    TStringList list;
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.Sorted());
    EXPECT_EQ(list.Duplicates(), TDuplicates::dupIgnore);
    EXPECT_EQ(list.Text(), "");
}

TEST(StringList, AddAppendsWithTagsAndReturnsTheIndex) {
    TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.AddWithTag("a", 42), 1);
    // An empty line is a real entry: it takes index 2 and counts like the others. Add without a
    // tag stores tag 0.
    EXPECT_EQ(list.Add(""), 2);
    EXPECT_EQ(list.AddWithTag("b", -7), 3);  // unsorted: duplicates are simply appended
    EXPECT_EQ(Lines(list), (V{"b", "a", "", "b"}));
    EXPECT_EQ(Tags(list), (std::vector<std::int32_t>{0, 42, 0, -7}));
    EXPECT_EQ(list.Get(1), "a");
    // A line is kept byte for byte, NUL and line-break bytes included.
    list.Add("x\0y\r\n"s);
    // The s suffix gives the literal its full five bytes; as a plain C string it would end at the
    // NUL and the check would see only "x".
    EXPECT_EQ(list.Get(4), "x\0y\r\n"s);
}

TEST(StringList, PutReplacesTheTextAndKeepsTheTag) {
    TStringList list;
    list.AddWithTag("old", 5);
    list.Add("other");
    // The new text is longer than the old one and the next is empty, so a replacement can't rely
    // on fitting the old length, and the neighbour must stay intact.
    list.Put(0, "a much longer replacement text");
    EXPECT_EQ(list.Get(0), "a much longer replacement text");
    EXPECT_EQ(list.Tag(0), 5);
    list.Put(1, "");
    EXPECT_EQ(Lines(list), (V{"a much longer replacement text", ""}));
}

TEST(StringList, DeleteMovesLaterLinesUpAndClearKeepsModeAndPolicy) {
    TStringList list = ListOf({"a", "b", "c"});
    list.Delete(1);
    EXPECT_EQ(Lines(list), (V{"a", "c"}));
    // "c" has moved from index 2 to index 1, so the same index now removes it, leaving "a" for the
    // last call.
    list.Delete(1);
    list.Delete(0);
    EXPECT_TRUE(list.Empty());

    TStringList sorted = ListOf({"x", "y"});
    sorted.SetDuplicates(TDuplicates::dupAccept);
    sorted.SetSorted(true);
    // Clear drops the lines only; code that refills the list afterwards still gets sorted
    // placement and the accept policy.
    sorted.Clear();
    EXPECT_EQ(sorted.Count(), 0u);
    EXPECT_TRUE(sorted.Sorted());
    EXPECT_EQ(sorted.Duplicates(), TDuplicates::dupAccept);
}

TEST(StringList, IndexOutsideTheListIsAnErrorAndChangesNothing) {
    TStringList list = ListOf({"a", "b"});
    // The three values are just below the range, equal to the count of 2 (the first index past the
    // end), and far beyond it.
    for (std::ptrdiff_t bad : {std::ptrdiff_t{-1}, std::ptrdiff_t{2}, std::ptrdiff_t{100}}) {
        const std::string expected = "List index out of bounds (" + std::to_string(bad) + ")";
        EXPECT_EQ(ListError([&] { (void)list.Get(bad); }), expected);
        EXPECT_EQ(ListError([&] { (void)list.Tag(bad); }), expected);
        EXPECT_EQ(ListError([&] { list.Put(bad, "z"); }), expected);
        EXPECT_EQ(ListError([&] { list.Delete(bad); }), expected);
    }
    // On an empty list even index 0 is out of range.
    EXPECT_EQ(ListError([&] { (void)TStringList().Get(0); }), "List index out of bounds (0)");
    EXPECT_EQ(Lines(list), (V{"a", "b"}));
}

TEST(StringList, ReplacingInSortedModeIsRefused) {
    TStringList list = ListOf({"b", "a"});
    list.SetSorted(true);
    // Putting "c" in front of "b" would break the order that the sorted search depends on, so the
    // call is refused before the text changes.
    EXPECT_EQ(ListError([&] { list.Put(0, "c"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(Lines(list), (V{"a", "b"}));
    list.SetSorted(false);
    list.Put(0, "c");  // allowed again once the mode is off
    EXPECT_EQ(Lines(list), (V{"c", "b"}));
}

TEST(Compare, FoldsAsciiLettersThenOrdersByLength) {
    EXPECT_LT(cmp::CompareText("apple", "Banana"), 0);
    EXPECT_LT(cmp::CompareText("Banana", "cherry"), 0);
    EXPECT_EQ(cmp::CompareText("MiXeD@Case.COM", "mixed@case.com"), 0);
    EXPECT_LT(cmp::CompareText("ab", "ab "), 0);
    EXPECT_FALSE(cmp::SameText("ab", "ab "));
    EXPECT_LT(cmp::CompareText("", "a"), 0);
    // The second text is two bytes long, "a" and a NUL. The NUL counts as a byte, so the shorter
    // text comes first.
    EXPECT_LT(cmp::CompareText("a", "a\0"s), 0);
    // Capitals compare as small letters, so '_' (between 'Z' and 'a') comes before both.
    EXPECT_LT(cmp::CompareText("_", "A"), 0);
    EXPECT_LT(cmp::CompareText("_", "a"), 0);
    // The equal high bytes decide nothing; the second bytes do, with 'A' folded to 0x61 against
    // 0x62.
    EXPECT_LT(cmp::CompareText("\xB0\x41", "\xB0\x62"), 0);
    // Long texts that differ only after several 8-byte blocks, and only in case there.
    EXPECT_EQ(cmp::CompareText("0123456789abcdefXYZ", "0123456789ABCDEFxyz"), 0);
    // Both texts have 19 bytes: two blocks of 8 that are equal after folding, then a tail of 3
    // where 'z' against 'a' decides.
    EXPECT_GT(cmp::CompareText("0123456789abcdefXYZ", "0123456789ABCDEFxya"), 0);
    // The only difference is the last byte of the second block, so a block found unequal must
    // still be ordered by its first differing byte.
    EXPECT_LT(cmp::CompareText("0123456789abcdef", "0123456789abcdeg"), 0);
}

TEST(ListSort, OrdersWithoutRegardToCaseAndTagsTravel) {
    TStringList list;
    list.AddWithTag("cherry", 1);
    list.AddWithTag("Banana", 2);
    list.AddWithTag("apple", 3);
    list.Sort();
    EXPECT_EQ(Lines(list), (V{"apple", "Banana", "cherry"}));
    EXPECT_EQ(Tags(list), (std::vector<std::int32_t>{3, 2, 1}));
    EXPECT_FALSE(list.Sorted());  // sorting does not switch the mode on

    TStringList bab = ListOf({"b", "a", "B"});
    bab.Sort();
    // "b" and "B" compare equal and their order after the sort is not promised, so the next two
    // checks accept either spelling.
    EXPECT_EQ(bab.Get(0), "a");
    EXPECT_TRUE(cmp::SameText(bab.Get(1), "b"));
    EXPECT_TRUE(cmp::SameText(bab.Get(2), "b"));
    EXPECT_EQ(bab.Count(), 3u);  // nothing removed
}

TEST(SortedMode, TurningItOnSortsAndKeepsDuplicatesOffKeepsTheOrder) {
    TStringList list = ListOf({"b", "a", "b"});
    list.SetSorted(true);
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(Lines(list), (V{"a", "b", "b"}));
    list.SetSorted(true);  // same state: nothing happens
    EXPECT_EQ(Lines(list), (V{"a", "b", "b"}));
    list.SetSorted(false);
    list.Add("0");
    EXPECT_EQ(Lines(list), (V{"a", "b", "b", "0"}));  // appended, order kept
    list.SetSorted(false);
    EXPECT_EQ(Lines(list), (V{"a", "b", "b", "0"}));
}

TEST(SortedMode, AddPlacesLinesByTheComparison) {
    TStringList list;
    list.SetSorted(true);
    for (const char* s : {"m", "C", "x", "a", "", "Mm", "b"}) list.Add(s);
    // "C" stands between "b" and "m" because case is folded, and "Mm" follows "m" because it is
    // longer.
    EXPECT_EQ(Lines(list), (V{"", "a", "b", "C", "m", "Mm", "x"}));
    EXPECT_EQ(list.Add("c0"), 4);  // the position the search ends on
    // "c0" has made the count 8, so "zz" goes at the end, index 8; the single space then sorts
    // right after the empty line, index 1.
    EXPECT_EQ(list.Add("zz"), 8);
    EXPECT_EQ(list.Add(" "), 1);
}

TEST(SortedMode, DuplicatePolicies) {
    // ignore: the equal line stays with its text and tag; its index comes back.
    TStringList ignore;
    // No policy is set, so the default dupIgnore applies.
    ignore.SetSorted(true);
    ignore.AddWithTag("b", 1);
    ignore.AddWithTag("Name", 7);
    ignore.AddWithTag("a", 2);
    // The list holds "a", "b", "Name" by now, so the equal line is at index 2, and neither "NAME"
    // nor tag 99 is stored.
    EXPECT_EQ(ignore.AddWithTag("NAME", 99), 2);
    EXPECT_EQ(Lines(ignore), (V{"a", "b", "Name"}));
    EXPECT_EQ(ignore.Tag(2), 7);

    // accept: inserted before the first of the equal lines.
    TStringList accept;
    accept.SetDuplicates(TDuplicates::dupAccept);
    accept.SetSorted(true);
    accept.AddWithTag("a", 1);
    accept.AddWithTag("x", 2);
    accept.AddWithTag("x", 3);
    // Each new equal line goes in front of its run, so the run reads newest first: tag 3 went
    // before 2, and 4 now goes before 3, at index 1.
    EXPECT_EQ(accept.AddWithTag("X", 4), 1);
    EXPECT_EQ(Lines(accept), (V{"a", "X", "x", "x"}));
    EXPECT_EQ(Tags(accept), (std::vector<std::int32_t>{1, 4, 3, 2}));

    // error: refused with its message, nothing added.
    TStringList error;
    error.SetDuplicates(TDuplicates::dupError);
    error.SetSorted(true);
    error.Add("a");
    error.Add("b");
    EXPECT_EQ(ListError([&] { error.Add("B"); }), "String list does not allow duplicates");
    EXPECT_EQ(Lines(error), (V{"a", "b"}));

    // The policy only matters in sorted mode.
    TStringList unsorted;
    unsorted.SetDuplicates(TDuplicates::dupError);
    unsorted.Add("a");
    // "A" equals "a" by the comparison and would be refused in sorted mode; here it is appended at
    // index 1.
    EXPECT_EQ(unsorted.Add("A"), 1);
}

TEST(IndexOf, UnsortedIsALinearScanForTheFirstEqualLine) {
    TStringList list = ListOf({"x", "abc", "ABC"});
    // The scan uses the same comparison without regard to case, so it stops at "abc" and never
    // gets to the exact spelling at index 2.
    EXPECT_EQ(list.IndexOf("ABC"), 1);
    EXPECT_EQ(list.IndexOf("abc "), -1);
    EXPECT_EQ(list.IndexOf("x"), 0);
    EXPECT_EQ(list.IndexOf(""), -1);
    EXPECT_EQ(TStringList().IndexOf("a"), -1);
}

// The binary search over lists with runs of equal lines, for each policy:
// a match exactly when an equal line exists; with accept the first of
// them; otherwise the place where the order would take the text.
TEST(IndexOf, SortedSearchAgreesWithTheOrder) {
    // The fixed seed repeats the same lists on each run, so a failing round can be reproduced.
    std::mt19937 rng(7);
    const std::string alphabet = "aAbB";
    for (int round = 0; round < 300; ++round) {
        TStringList list;
        // The count runs from 0 to 39, so empty lists are possible too.
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            // Texts of at most two letters from a and b in either case give only 7 distinct values
            // by the comparison, which makes long runs of equal lines common.
            std::string s(rng() % 3, ' ');
            for (char& c : s) c = alphabet[rng() % alphabet.size()];
            list.Add(s);
        }
        const TDuplicates policy = static_cast<TDuplicates>(round % 3);
        // The lines were added while unsorted and sorting keeps duplicates, so runs are present
        // even under the ignore and error policies.
        list.SetDuplicates(policy);
        list.SetSorted(true);
        // "bbb" is longer than any generated line and "c" uses a letter none has; both sort after
        // everything and test a place equal to the count. The empty probe tests the front.
        for (const char* probe : {"", "a", "B", "ab", "bA", "bbb", "c"}) {
            std::ptrdiff_t lower = 0;  // first line not less than the probe
            while (lower < static_cast<std::ptrdiff_t>(list.Count()) &&
                   cmp::CompareText(list[static_cast<std::size_t>(lower)], probe) < 0)
                ++lower;
            const bool exists =
                lower < static_cast<std::ptrdiff_t>(list.Count()) && cmp::SameText(list[static_cast<std::size_t>(lower)], probe);
            // No search can yield -5, so an index that Find fails to set is noticed.
            std::ptrdiff_t index = -5;
            ASSERT_EQ(list.Find(probe, index), exists) << probe;
            const std::ptrdiff_t found = list.IndexOf(probe);
            if (!exists) {
                EXPECT_EQ(index, lower) << probe;
                EXPECT_EQ(found, -1);
            } else {
                // Without dupAccept the search may end on any line of a run, so only equality with
                // the probe is required.
                EXPECT_TRUE(cmp::SameText(list[static_cast<std::size_t>(index)], probe)) << probe;
                EXPECT_EQ(found, index);
                if (policy == TDuplicates::dupAccept) {
                    EXPECT_EQ(index, lower) << probe;
                }
            }
        }
    }
}

TEST(Text, EveryLineFollowedByCrLf) {
    EXPECT_EQ(TStringList().Text(), "");
    // The line end closes each line instead of separating two, which keeps a list of one empty
    // line distinct from an empty list.
    EXPECT_EQ(ListOf({""}).Text(), "\r\n");
    EXPECT_EQ(ListOf({"a", ""}).Text(), "a\r\n\r\n");
    EXPECT_EQ(ListOf({"a", "b c", "\xC4\xE3"}).Text(), "a\r\nb c\r\n\xC4\xE3\r\n");
}

// The fixture adds nothing of its own; each split case supplies a text and the lines expected from
// it.
class SetTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SetTextTest, SplitsAtCrLfAndStopsAtNul) {
    // The list starts with a line so that the comparison also proves the old contents are
    // replaced.
    TStringList list = ListOf({"old"});
    list.SetText(GetParam().text);
    EXPECT_EQ(Lines(list), GetParam().lines);
    for (std::size_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Record(i).tag, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetTextTest, ::testing::ValuesIn(kSplitCases));

TEST(SetText, InSortedModeEachLineIsAddedByThePolicy) {
    TStringList ignore;
    ignore.SetSorted(true);
    ignore.SetText("b\r\nA\r\na");
    // "A" arrives before "a", so its spelling is the one that stays.
    EXPECT_EQ(Lines(ignore), (V{"A", "b"}));

    TStringList accept;
    accept.SetDuplicates(TDuplicates::dupAccept);
    accept.SetSorted(true);
    accept.SetText("b\r\na\r\nA\r\nB\r\nc");
    // Each line goes before its equals: "A" before "a", then "B" before "b", which reverses the
    // order of each pair in the text.
    EXPECT_EQ(Lines(accept), (V{"A", "a", "B", "b", "c"}));

    // error: the lines before the duplicate stay, the rest is not read.
    TStringList error;
    error.SetDuplicates(TDuplicates::dupError);
    error.SetSorted(true);
    EXPECT_EQ(ListError([&] { error.SetText("c\r\na\r\nC\r\nb"); }), "String list does not allow duplicates");
    EXPECT_EQ(Lines(error), (V{"a", "c"}));
}

TEST(SetText, RebuildingASortedListFromItsOwnTextDropsDuplicates) {
    TStringList list = ListOf({"b", "a", "A", "b"});
    list.SetSorted(true);
    // The sort may put either "a" or "A" first. The spelling is copied before SetText replaces the
    // lines, and the rebuild must keep it, since the first of equal lines wins.
    const std::string first(list.Get(0));
    list.SetText(list.Text());
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Get(0), first);
    EXPECT_TRUE(first == "a" || first == "A");
    EXPECT_EQ(list.Get(1), "b");
}

// The bulk rebuild must give exactly what the literal one gives.
TEST(SetText, RemoveAdjacentDuplicatesMatchesTheRebuild) {
    std::mt19937 rng(11);
    const std::string alphabet = "aAbB ";
    for (int round = 0; round < 200; ++round) {
        TStringList a;
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            std::string s(rng() % 4, ' ');
            for (char& c : s) c = alphabet[rng() % alphabet.size()];
            a.Add(s);
        }
        a.SetSorted(true);
        // The copy is taken after sorting, so both lists hold equal lines in the same order and
        // must keep the same spelling from each run.
        TStringList b = a;
        a.SetText(a.Text());
        b.RemoveAdjacentDuplicates();
        ASSERT_EQ(Lines(a), Lines(b));
        // Strictly ascending neighbours prove that no equal pair is left.
        for (std::size_t i = 1; i < b.Count(); ++i) ASSERT_LT(cmp::CompareText(b[i - 1], b[i]), 0);
    }
}

TEST(SetText, MayBeGivenTheListsOwnBytes) {
    TStringList list;
    list.Add("p\r\nq\rr");
    // The argument points at bytes the list itself holds, so they must stay readable until the
    // split is done. Add kept the breaks inside one line; SetText now splits at CR LF and at the
    // lone CR.
    list.SetText(list.Get(0));
    EXPECT_EQ(Lines(list), (V{"p", "q", "r"}));
    list.SetText(list.Get(2));
    EXPECT_EQ(Lines(list), (V{"r"}));
}

TEST(Copies, AssignClearsThenAddsEveryLineWithItsTag) {
    TStringList source;
    source.AddWithTag("b", 1);
    source.AddWithTag("a", 2);
    source.AddWithTag("B", 3);
    TStringList dest = ListOf({"old", "lines"});
    dest.Assign(source);
    EXPECT_EQ(Lines(dest), (V{"b", "a", "B"}));
    EXPECT_EQ(Tags(dest), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_FALSE(dest.Sorted());

    // Into a sorted list the lines are placed and the policy applies.
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.Assign(source);
    // "B" equals "b", which was placed before it, so it is dropped together with its tag 3.
    EXPECT_EQ(Lines(sorted), (V{"a", "b"}));
    EXPECT_EQ(Tags(sorted), (std::vector<std::int32_t>{2, 1}));

    // Clearing first would empty the source as well, so assigning a list to itself has to leave it
    // as it was.
    dest.Assign(dest);
    EXPECT_EQ(Lines(dest), (V{"b", "a", "B"}));
}

TEST(Copies, AreIndependentOfTheirSource) {
    // The source lives on the heap so that it can be destroyed while the three copies are still in
    // use.
    auto source = std::make_unique<TStringList>(ListOf({"one", "two"}));
    TStringList assigned;
    assigned.Assign(*source);
    TStringList copied(*source);
    TStringList copyAssigned;
    copyAssigned = *source;
    source->Put(0, "changed");
    source->Add("three");
    // Changes are made on both sides, first in the source and then in each copy, so that a leak in
    // either direction shows.
    for (TStringList* l : {&assigned, &copied, &copyAssigned}) {
        l->Add("own");
        l->Put(1, "TWO");
    }
    EXPECT_EQ(Lines(*source), (V{"changed", "two", "three"}));
    source.reset();  // the copies share bytes, never depend on the source's life
    for (TStringList* l : {&assigned, &copied, &copyAssigned}) EXPECT_EQ(Lines(*l), (V{"one", "TWO", "own"}));
}

TEST(Copies, AMovedFromListCanBeUsedAgainWithoutTouchingTheOther) {
    TStringList a;
    a.Add("first");
    TStringList b(std::move(a));
    // The list moved from must behave as an empty one: "second" becomes its only line and does not
    // reach b.
    a.Add("second");
    b.Add("third");
    EXPECT_EQ(Lines(a), (V{"second"}));
    EXPECT_EQ(Lines(b), (V{"first", "third"}));

    TStringList c;
    c = std::move(b);
    b.Add("fourth");
    c.Add("fifth");
    EXPECT_EQ(Lines(b), (V{"fourth"}));
    EXPECT_EQ(Lines(c), (V{"first", "third", "fifth"}));
}

TEST(Bulk, RemoveIfAndAppend) {
    TStringList mails = ListOf({"x@qq.com", "spam@a.cn", "y@qq.com", "SPAM@b.cn"});
    EXPECT_EQ(mails.RemoveIf([](std::string_view s) { return s.substr(0, 4) == "spam"; }), 1u);
    EXPECT_EQ(Lines(mails), (V{"x@qq.com", "y@qq.com", "SPAM@b.cn"}));

    TStringList other = ListOf({"1", "2"});
    mails.AppendList(other);
    // Clearing the source afterwards shows that the appended lines do not depend on it.
    other.Clear();
    EXPECT_EQ(Lines(mails), (V{"x@qq.com", "y@qq.com", "SPAM@b.cn", "1", "2"}));
    other = ListOf({"p", "q"});
    // The number of lines to append has to be settled before the list grows; otherwise it would go
    // on reading the lines it has just added.
    other.AppendList(other);
    EXPECT_EQ(Lines(other), (V{"p", "q", "p", "q"}));

    TStringList sorted = ListOf({"m", "c"});
    sorted.SetSorted(true);
    sorted.AppendList(ListOf({"x", "C", "a"}));
    EXPECT_EQ(Lines(sorted), (V{"a", "c", "m", "x"}));  // "C" dropped as equal to "c"
    // Each line meets its own equal under the ignore policy, so nothing is added.
    sorted.AppendList(sorted);
    EXPECT_EQ(Lines(sorted), (V{"a", "c", "m", "x"}));

    TStringList views;
    auto block = std::make_shared<std::string>("kept alive");
    views.KeepAlive(block);
    views.AppendView(std::string_view(*block).substr(0, 4), 9);
    // The view points into the block, and after this reset only the owner handed to KeepAlive
    // holds the block, so the reads below depend on it.
    block.reset();
    EXPECT_EQ(views.Get(0), "kept");
    EXPECT_EQ(views.Tag(0), 9);
}

TEST(Bulk, RemoveAdjacentDuplicatesKeepsTheFirstOfEachRun) {
    TStringList list;
    list.AddWithTag("", 1);
    list.AddWithTag("", 2);
    list.AddWithTag("A", 3);
    list.AddWithTag("a", 4);
    list.AddWithTag("a ", 5);
    list.AddWithTag("b", 6);
    // The list is not in sorted mode: only neighbours are compared. "a " is longer than "a" and so
    // starts a run of its own, and the tags 1, 3, 5, 6 show which entry of each run survived.
    list.RemoveAdjacentDuplicates();
    EXPECT_EQ(Lines(list), (V{"", "A", "a ", "b"}));
    EXPECT_EQ(Tags(list), (std::vector<std::int32_t>{1, 3, 5, 6}));
}

}  // namespace
