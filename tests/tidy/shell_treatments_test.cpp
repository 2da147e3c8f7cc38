// The engine's ways of running that the window's buttons do not offer,
// against lists built the plain way: dedupe keeping input order, the
// removed lines of the filters, split by domain (also when its buffers
// spill); and strict sources, line ends, cancel.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"
#include "LineSet.h"
#include "quillon/core/Compare.h"
#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/Seams.h"
#include "quillon/tidy/Seams.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
    Lines r;
    ForEachLine(text, [&](std::string_view l) { r.emplace_back(l); });
    return r;
}

std::string Folded(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = static_cast<char>(cmp::Fold(static_cast<unsigned char>(c)));
    return r;
}

std::string Joined(const Lines& lines, const std::string& end) {
    std::string r;
    for (const auto& l : lines) r += l + end;
    return r;
}

// Lines with repeats in other letter cases, mixed line ends and blanks.
std::string Generated(std::size_t n, std::size_t distinct, unsigned seed, Lines* lines) {
    std::mt19937 rnd(seed);
    std::string text;
    const char* ends[] = {"\r\n", "\n", "\r", "\r\n"};
    for (std::size_t i = 0; i < n; ++i) {
        std::string l = "u" + std::to_string(rnd() % distinct) + "@d" + std::to_string(rnd() % 37) + ".Com";
        if (rnd() % 5 == 0) std::transform(l.begin(), l.end(), l.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
        if (rnd() % 50 == 0) l = " " + l;
        if (rnd() % 97 == 0) l.clear();
        lines->push_back(l);
        // An empty line after a lone CR must not end in LF: the two would
        // make one CR LF.
        text += l + (l.empty() ? "\r\n" : ends[rnd() % 4]);
    }
    return text;
}

// ---- dedupe --keep-order ----

class KeepOrder : public ::testing::TestWithParam<LineEnd> {};

TEST_P(KeepOrder, FirstOccurrencesInInputOrderAndTheRestRemoved) {
    const LineEnd end = GetParam();
    const std::string eol = end == LineEnd::CrLf ? "\r\n" : "\n";
    TempDir d;
    Lines a, b;
    // Enough distinct lines that the set grows past its first guess.
    const auto fa = d.Write("a.txt", Generated(300000, 250000, 1, &a));
    const auto fb = d.Write("b.txt", Generated(20000, 250000, 2, &b));
    Lines all = a;
    all.insert(all.end(), b.begin(), b.end());
    Lines kept, removed;
    std::unordered_set<std::string> seen;
    for (const auto& l : all) (seen.insert(Folded(l)).second ? kept : removed).push_back(l);

    auto req = Request(Treatment::Dedupe, {fa, fb}, d / "out.txt");
    req.keepOrder = true;
    req.removedPath = d / "removed.txt";
    req.lineEnd = end;
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.linesRead, all.size());
    EXPECT_EQ(r.linesWritten, kept.size());
    EXPECT_EQ(r.linesRemoved, removed.size());
    EXPECT_EQ(r.filesWritten, 2u);
    EXPECT_EQ(ReadFile(d / "out.txt"), Joined(kept, eol));
    EXPECT_EQ(ReadFile(d / "removed.txt"), Joined(removed, eol));
}

INSTANTIATE_TEST_SUITE_P(Both, KeepOrder, ::testing::Values(LineEnd::CrLf, LineEnd::Lf));

// The set of lines seen starts small and doubles many times.
TEST(KeepOrderEdges, TheSetOfLinesSeenGrowsAndKeepsEveryLine) {
    tidy::RunRequest request;
    tidy::RunResult result;
    tidy::detail::RunContext ctx(request, result);
    tidy::detail::LineSet set(ctx);
    std::vector<std::string> lines, upper;
    for (int i = 0; i < 100000; ++i) {
        lines.push_back("line" + std::to_string(i) + "@x");
        upper.push_back(Folded(lines.back()));
        std::transform(upper.back().begin(), upper.back().end(), upper.back().begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
    }
    for (const auto& l : lines) EXPECT_TRUE(set.Insert(l)) << l;
    for (const auto& l : upper) EXPECT_FALSE(set.Insert(l)) << l;
    for (const auto& l : upper) EXPECT_TRUE(set.Contains(l)) << l;
    EXPECT_FALSE(set.Contains("line100000@x"));
    EXPECT_FALSE(set.Contains("line1@x "));
}

// An exclusion's set looks into its filter first: every line in the set
// (in any letter case) passes it, few others do, and a line added after
// the filter was built is found too.
TEST(ExclusionSet, TheFilterLetsEveryLineOfTheSetThrough) {
    tidy::RunRequest request;
    tidy::RunResult result;
    tidy::detail::RunContext ctx(request, result);
    tidy::detail::LineSet set(ctx);
    std::vector<std::string> lines;
    for (int i = 0; i < 50000; ++i) lines.push_back("Line" + std::to_string(i * 7) + "@x.COM");
    for (const auto& l : lines) set.Insert(l);
    set.BuildFilter();
    for (const auto& l : lines) {
        std::string lower = l;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        ASSERT_TRUE(set.Contains(l)) << l;
        ASSERT_TRUE(set.Contains(lower)) << lower;
    }
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(set.Contains("line" + std::to_string(i * 7 + 1) + "@x.com"));
    EXPECT_TRUE(set.Insert("late@x.com"));
    EXPECT_TRUE(set.Contains("LATE@X.COM"));
}

// The compact set of dedupe --keep-order: slots that pack address, length
// and hash bits, and a set of their own for long lines. Views of one buffer
// share their address and differ in length only; lines of 254, 255 and
// more bytes lie on both sides of the packed length.
TEST(KeepOrderEdges, TheCompactSetTellsLinesApartByLengthAndKeepsLongOnes) {
    tidy::RunRequest request;
    tidy::RunResult result;
    tidy::detail::RunContext ctx(request, result);
    tidy::detail::CompactLineSet set(ctx);
    std::string bytes;
    for (int i = 0; i < 400; ++i) bytes += static_cast<char>('a' + i % 26);
    const auto upperOf = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
        return s;
    };
    const std::string upper = upperOf(bytes);
    const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 253, 254, 255, 256, 300, 400};
    for (std::size_t n : lengths) EXPECT_TRUE(set.Insert(std::string_view(bytes).substr(0, n))) << n;
    for (std::size_t n : lengths) EXPECT_FALSE(set.Insert(std::string_view(upper).substr(0, n))) << n;
    EXPECT_TRUE(set.Insert(std::string_view(bytes).substr(0, 10)));
    EXPECT_TRUE(set.Insert(std::string_view(bytes).substr(1, 300)));
    // Grown many times, every line still found.
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i) lines.push_back("line" + std::to_string(i) + "@x");
    for (const auto& l : lines) EXPECT_TRUE(set.Insert(l)) << l;
    for (const auto& l : lines) EXPECT_FALSE(set.Insert(upperOf(l))) << l;
    for (std::size_t n : lengths) EXPECT_FALSE(set.Insert(std::string_view(bytes).substr(0, n))) << n;
}

TEST(KeepOrderEdges, BlanksCountAndCaseDoesNot) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x\r\n a@x\r\nA@X\r\n\r\n\r\nb@y\rB@Y");
    auto req = Request(Treatment::Dedupe, {a}, d / "out.txt");
    req.keepOrder = true;
    EXPECT_EQ(tidy::Run(req).status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"a@x", " a@x", "", "b@y"}));
}

// ---- --removed of the sorting dedupe, exclude and delete ----

TEST(Removed, SortedDedupeWritesEveryLineOfARunButTheOneKept) {
    TempDir d;
    Lines in;
    const auto a = d.Write("a.txt", Generated(30000, 2000, 3, &in));
    auto req = Request(Treatment::Dedupe, {a}, d / "out.txt");
    req.removedPath = d / "removed.txt";
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    const Lines out = SplitLines(*ReadFile(d / "out.txt"));
    const Lines removed = SplitLines(*ReadFile(d / "removed.txt"));
    EXPECT_EQ(removed.size(), r.linesRemoved);
    EXPECT_EQ(out.size() + removed.size(), in.size());
    // In the output's order: ascending, each an equal of a line kept.
    EXPECT_TRUE(std::is_sorted(removed.begin(), removed.end(),
                               [](const std::string& x, const std::string& y) { return cmp::CompareText(x, y) < 0; }));
    std::set<std::string> keptKeys;
    for (const auto& l : out) keptKeys.insert(Folded(l));
    EXPECT_EQ(keptKeys.size(), out.size());
    std::multiset<std::string> all, back;
    for (const auto& l : in) all.insert(l);
    for (const auto& l : out) back.insert(l);
    for (const auto& l : removed) {
        EXPECT_EQ(keptKeys.count(Folded(l)), 1u) << l;
        back.insert(l);
    }
    EXPECT_EQ(all, back) << "every line read is kept or removed";
}

struct FilterCase {
    const char* name;
    Treatment treatment;
    Lines kept, removed;
};
const FilterCase kFilters[] = {
    {"Exclude", Treatment::Exclude, {"A@x.com", "", "z@qq.com"}, {"b@y.com", "c@QQ.com", "B@Y.COM"}},
    {"Delete", Treatment::Delete, {"b@y.com", "A@x.com", "", "B@Y.COM"}, {"c@QQ.com", "z@qq.com"}},
};

class RemovedOfAFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(RemovedOfAFilter, InInputOrderWithTheWrittenLineEnd) {
    const FilterCase& c = GetParam();
    TempDir d;
    const auto a = d.Write("a.txt", "b@y.com\r\nA@x.com\nc@QQ.com\r\r\nz@qq.com\r\nB@Y.COM");
    auto req = Request(c.treatment, {a}, d / "out.txt");
    req.exclusionPath = d.Write("ex.txt", "B@y.com\r\nc@qq.com\r\n");
    req.keyword = "qq";
    req.removedPath = d / "removed.txt";
    req.lineEnd = LineEnd::Lf;
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), Joined(c.kept, "\n"));
    EXPECT_EQ(ReadFile(d / "removed.txt"), Joined(c.removed, "\n"));
    EXPECT_EQ(r.linesRemoved, c.removed.size());
    EXPECT_EQ(r.linesWritten, c.kept.size());
}

std::string FilterName(const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(All, RemovedOfAFilter, ::testing::ValuesIn(kFilters), FilterName);

TEST(Removed, AFailedRunChangesNeitherFile) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x\r\na@x\r\n");
    const auto out = d.Write("out.txt", "old\r\n");
    const auto removed = d.Write("removed.txt", "old\r\n");
    for (bool keepOrder : {false, true}) {
        auto req = Request(Treatment::Dedupe, {a, d / "missing.txt"}, out);
        req.keepOrder = keepOrder;
        req.removedPath = removed;
        req.strictSources = true;
        const auto r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::ReadFailed);
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(r.failure->path, d / "missing.txt");
        EXPECT_EQ(r.failure->reason, "No such file or directory");
        EXPECT_EQ(ReadFile(out), "old\r\n");
        EXPECT_EQ(ReadFile(removed), "old\r\n");
    }
    EXPECT_TRUE(TempLeftovers(d).empty());
}

// ---- split --by-domain ----

std::string FileKey(const std::string& line) {
    const auto at = line.find('@');
    if (at == std::string::npos || at + 1 == line.size()) return "@nodomain";
    std::string k;
    for (unsigned char c : line.substr(at + 1)) {
        c = cmp::Fold(c);
        k += (std::isalnum(c) && !std::isupper(c)) || c == '.' || c == '-' ? static_cast<char>(c) : '_';
    }
    return k;
}

class SplitByDomain : public ::testing::TestWithParam<std::size_t> {
protected:
    void TearDown() override { tidy::seams::Get().domainBuffers = 0; }
};

TEST_P(SplitByDomain, OneFilePerDomainLinesInInputOrder) {
    tidy::seams::Get().domainBuffers = GetParam();
    TempDir d;
    d.MakeDir("out");
    Lines in;
    std::string text = Generated(20000, 5000, 4, &in);
    for (const char* odd : {"x@", "noat", "a@@B.c", "p@Sub.Ex mple.DE", "q@sub.ex/mple.de"}) {
        in.push_back(odd);
        text += std::string(odd) + "\r\n";
    }
    const auto a = d.Write("a.txt", text);
    auto req = Request(Treatment::Split, {a}, d / "out/list.csv");
    req.byDomain = true;
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    std::map<std::string, Lines> expected;
    for (const auto& l : in) expected["list-" + FileKey(l) + ".txt"].push_back(l);
    EXPECT_EQ(r.filesWritten, expected.size());
    EXPECT_EQ(r.linesWritten, in.size());
    Lines names;
    for (const auto& [name, lines] : expected) {
        names.push_back(name);
        EXPECT_EQ(ReadFile(d / ("out/" + name)), Crlf(lines)) << name;
    }
    EXPECT_EQ(d.Entries("out"), names) << "no other file, no temporary one";
    EXPECT_EQ(expected.count("list-sub.ex_mple.de.txt"), 1u);
    EXPECT_EQ(expected["list-sub.ex_mple.de.txt"].size(), 2u);
}

// The real allowance, and buffers so small that they spill all the time.
INSTANTIATE_TEST_SUITE_P(Buffers, SplitByDomain, ::testing::Values(std::size_t{0}, std::size_t{4096}));

// So many domains that the files' bookkeeping is freed on a thread of its
// own: every file is there after the run, and none after a cancel.
TEST(SplitByDomainMany, EveryFileOrNoneOnACancel) {
    constexpr std::size_t kDomains = 10050;
    RaiseDescriptorLimit();
    if (FreeDescriptors() < kDomains + 100) GTEST_SKIP() << "the limit of open files is below " << kDomains + 100;
    TempDir d;
    d.MakeDir("out");
    d.MakeDir("gone");
    std::string text;
    for (std::size_t i = 0; i < kDomains; ++i) text += "u@d" + std::to_string(i) + ".com\r\n";
    const auto a = d.Write("a.txt", text);
    auto req = Request(Treatment::Split, {a}, d / "out/l.txt");
    req.byDomain = true;
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.filesWritten, kDomains);
    EXPECT_EQ(d.Entries("out").size(), kDomains);
    EXPECT_EQ(ReadFile(d / "out/l-d0.com.txt"), "u@d0.com\r\n");
    EXPECT_EQ(ReadFile(d / "out/l-d10049.com.txt"), "u@d10049.com\r\n");

    auto cancelled = Request(Treatment::Split, {a}, d / "gone/l.txt");
    cancelled.byDomain = true;
    cancelled.pump = [](tidy::Phase, std::uint64_t index, std::uint64_t) { return index < 10000; };
    EXPECT_EQ(tidy::Run(cancelled).status, RunStatus::Cancelled);
    EXPECT_TRUE(d.Entries("gone").empty());
}

// ---- file names of domains ----

// Lines without a domain have a file that no domain can take: a real
// domain "nodomain" gets its own.
TEST(SplitByDomainNames, TheNoDomainFileIsNoDomainsName) {
    TempDir d;
    auto req = Request(Treatment::Split, {d.Write("a.txt", Crlf({"x@nodomain", "noat", "y@NoDomain", "z@"}))}, d / "o.txt");
    req.byDomain = true;
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "o-nodomain.txt"), Crlf({"x@nodomain", "y@NoDomain"}));
    EXPECT_EQ(ReadFile(d / "o-@nodomain.txt"), Crlf({"noat", "z@"}));
    EXPECT_EQ(r.namesShortened, 0u);
}

// A domain whose file name would pass the folder's longest name (255 here)
// gets a name cut to fit: a readable start, "+" and a hash of the whole
// domain, the same in every run. Domains that share the start keep apart;
// the same domain in another letter case shares its file.
struct LongDomainCase {
    const char* name;
    Lines lines;
    std::vector<Lines> files;  // the lines of each file, by the name's order
    std::uint64_t shortened;
};

const std::string kLong(260, 'l');
const std::string kFits(249, 'f');  // "o-" + 249 + ".txt": 255 bytes

const LongDomainCase kLongDomains[] = {
    {"OneTooLong", {"a@" + kLong, "b@x.com"}, {{"a@" + kLong}, {"b@x.com"}}, 1},
    {"TheLongestThatFits", {"a@" + kFits}, {{"a@" + kFits}}, 0},
    {"OneByteTooLong", {"a@" + kFits + "f"}, {{"a@" + kFits + "f"}}, 1},
    {"TwoThatShareTheirStart",
     {"a@" + kLong + ".com", "b@" + kLong + ".net"},
     {{"a@" + kLong + ".com"}, {"b@" + kLong + ".net"}},
     2},
    {"OneInTwoLetterCases", {"a@" + kLong, "b@" + std::string(260, 'L')}, {{"a@" + kLong, "b@" + std::string(260, 'L')}}, 1},
};

class SplitByLongDomain : public ::testing::TestWithParam<LongDomainCase> {};

TEST_P(SplitByLongDomain, GetsANameThatFits) {
    const LongDomainCase& c = GetParam();
    static const std::regex kShortened(R"(o-[a-z0-9._-]+\+[0-9a-f]{16}\.txt)");
    TempDir d;
    d.MakeDir("in");
    auto req = Request(Treatment::Split, {d.Write("in/a.txt", Crlf(c.lines))}, d / "o.txt");
    req.byDomain = true;
    std::vector<std::string> firstNames;
    for (int run = 0; run < 2; ++run) {
        const auto r = tidy::Run(req);
        ASSERT_EQ(r.status, RunStatus::Done) << (r.failure ? r.failure->message : "");
        EXPECT_EQ(r.namesShortened, c.shortened);
        std::vector<std::string> names = d.Entries();
        names.erase(std::remove(names.begin(), names.end(), "in"), names.end());
        ASSERT_EQ(names.size(), c.files.size());
        std::size_t shortened = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_LE(names[i].size(), 255u) << names[i];
            if (std::regex_match(names[i], kShortened)) {
                ++shortened;
                EXPECT_EQ(names[i].size(), 255u) << "as much of the domain as fits: " << names[i];
            }
        }
        EXPECT_EQ(shortened, c.shortened);
        // Each file holds one group of lines, whatever its name.
        std::multiset<std::string> contents, expected;
        for (const std::string& n : names) contents.insert(ReadFile(d / n).value_or("<missing>"));
        for (const Lines& f : c.files) expected.insert(Crlf(f));
        EXPECT_EQ(contents, expected);
        if (run == 0)
            firstNames = names;
        else
            EXPECT_EQ(names, firstNames) << "the second run replaces the files of the first";
    }
}

INSTANTIATE_TEST_SUITE_P(Domains, SplitByLongDomain, ::testing::ValuesIn(kLongDomains),
                         [](const ::testing::TestParamInfo<LongDomainCase>& p) { return std::string(p.param.name); });

TEST(SplitByDomainStops, ACancelLeavesEveryFileAsItWas) {
    tidy::seams::Get().domainBuffers = 4096;
    TempDir d;
    Lines in;
    const auto a = d.Write("a.txt", Generated(20000, 5000, 5, &in));
    const auto old = d.Write("o-d3.com.txt", "old\r\n");
    std::atomic<bool> cancel{false};
    auto req = Request(Treatment::Split, {a}, d / "o.txt");
    req.byDomain = true;
    req.cancel = &cancel;
    // Stopped at a pump late in the run, after buffers were spilled.
    req.pump = [&](tidy::Phase, std::uint64_t index, std::uint64_t) {
        if (index >= 18000) cancel = true;
        return true;
    };
    EXPECT_EQ(tidy::Run(req).status, RunStatus::Cancelled);
    EXPECT_EQ(d.Entries(), (std::vector<std::string>{"a.txt", "o-d3.com.txt"}));
    EXPECT_EQ(ReadFile(old), "old\r\n");
    tidy::seams::Get().domainBuffers = 0;
}

// A spill file that cannot be written (a full folder) fails the run naming
// the folder, and no file changes.
TEST(SplitByDomainStops, AFullSpillFolderLeavesEveryFileAsItWas) {
    tidy::seams::Get().domainBuffers = 4096;
    core::seams::Get().spillWriteFault = [](std::size_t) { return ENOSPC; };
    TempDir d;
    Lines in;
    const auto a = d.Write("a.txt", Generated(20000, 5000, 6, &in));
    const auto old = d.Write("o-d3.com.txt", "old\r\n");
    auto req = Request(Treatment::Split, {a}, d / "o.txt");
    req.byDomain = true;
    const auto r = tidy::Run(req);
    core::seams::Get().spillWriteFault = nullptr;
    tidy::seams::Get().domainBuffers = 0;
    EXPECT_EQ(r.status, RunStatus::WriteFailed);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->reason, "No space left on device");
    EXPECT_EQ(d.Entries(), (std::vector<std::string>{"a.txt", "o-d3.com.txt"}));
    EXPECT_EQ(ReadFile(old), "old\r\n");
}

// ---- the window's rules stay where streams are not allowed ----

TEST(Streams, WithoutThemAFifoAndDashAreNoSources) {
    TempDir d;
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    auto req = Request(Treatment::Merge, {d / "fifo", "-", d.Write("a.txt", "a\r\n")}, d / "out.txt");
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    ASSERT_EQ(r.skipped.size(), 2u);
    EXPECT_EQ(r.skipped[0].reason, "not a regular file");
    EXPECT_EQ(r.skipped[1].reason, "No such file or directory");
    EXPECT_EQ(ReadFile(d / "out.txt"), "a\r\n");
}

TEST(Streams, AnOutputThatIsADeviceIsRefusedWithoutThemAndWrittenWithThem) {
    TempDir d;
    auto req = Request(Treatment::Merge, {d.Write("a.txt", "a\r\n")}, "/dev/null");
    EXPECT_EQ(tidy::Run(req).status, RunStatus::WriteFailed);
    req.allowStreams = true;
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.streamsWritten, 1u);
    EXPECT_EQ(r.filesWritten, 0u);
}

}  // namespace
